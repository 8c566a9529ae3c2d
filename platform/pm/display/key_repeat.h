#pragma once
// The repeat of a held key for a display whose server leaves it to the
// client (Wayland): the compositor says the rate and the delay, the client
// times the repeats. Free of any connection and clock, so that it can be
// checked with made-up times.

#include <cstdint>

namespace pm {

class KeyRepeat {
public:
    // Repeats per second (0: keys do not repeat) and the delay before the
    // first repeat, in milliseconds, as wl_keyboard.repeat_info sends them.
    // A change stops the key held now from repeating only when repeats are
    // turned off.
    void SetInfo(int32_t rate, int32_t delay);
    // A key went down at now (milliseconds on any steady clock): it repeats
    // from now + delay when the keymap lets it repeat; any key held before
    // stops repeating, since the newest key is the one that repeats.
    void Press(uint32_t key, bool repeats, long long now);
    // A key went up: the held key stops when it is this one.
    void Release(uint32_t key);
    // Focus lost, or the keyboard gone: nothing repeats.
    void Stop() { key_ = 0; }

    // The key whose repeat is due at now, once, or 0 when none is; moves the
    // next repeat on by the rate's interval (repeats missed while the thread
    // was busy are dropped, not delivered in a burst).
    uint32_t Due(long long now);
    // Milliseconds from now to the next repeat (0 when due), or -1 when no
    // key repeats.
    long long Timeout(long long now) const;

    uint32_t Key() const { return key_; }
    int32_t Rate() const { return rate_; }
    int32_t Delay() const { return delay_; }

private:
    long long Interval() const { return rate_ >= 1000 ? 1 : 1000 / rate_; }

    int32_t rate_ = 25, delay_ = 600;  // what compositors send when they say nothing else
    uint32_t key_ = 0;                 // the key held for repeat, 0 none
    long long next_ = 0;
};

}  // namespace pm
