#pragma once
// Translation of X input into the window system's terms, kept free of any
// connection so that it can be checked without a server, and free of
// Xlib's headers so that its macros never meet the window system's names.

#include "platform/os/os_types.h"

namespace pm::x11 {

// The modifier bits of an X key or button event's state.
inline constexpr unsigned SHIFT_MASK = 1u << 0;
inline constexpr unsigned LOCK_MASK = 1u << 1;
inline constexpr unsigned CONTROL_MASK = 1u << 2;
inline constexpr unsigned MOD1_MASK = 1u << 3;  // Alt

// A key for pm::input::Key; deliver is false for keys the window system has
// no use for.
struct KeyInput {
    bool deliver = false;
    USHORT vk = 0;  // VK_ value, 0 for a plain character
    USHORT ch = 0;  // code page 437 character, 0 for none
    USHORT kc = 0;  // KC_ flags
};

// keysym is the key's symbol without modifiers (its first, unshifted
// symbol), state the modifiers held before the event; repeat for an
// auto-repeated press.
KeyInput TranslateKey(unsigned long keysym, unsigned state, bool down, bool repeat);

// X's button number (1 left, 2 middle, 3 right) to the window system's
// (1 left, 2 right, 3 middle), 0 for others (the wheel).
int TranslateButton(unsigned xButton);

// Counts the presses of a quick series: a press of the same button in the
// same window within the double-click time and radius of the one before
// continues the series, and every second press of a series is a double
// click. A key, a window coming or going, another button or a press in
// another window ends the series, so that a right click, a key choosing a
// menu item and a right click again are two single clicks, however quick.
class ClickSeries {
public:
    ClickSeries(int timeMs, int radius) : timeMs_(timeMs), radius_(radius) {}
    // A press at server time timeMs at screen position (x, y); the window
    // system's count (1 single, 2 double).
    int Press(int button, unsigned long window, unsigned long timeMs, int x, int y);
    void Break() { count_ = 0; }

private:
    int timeMs_, radius_;
    int count_ = 0;
    int button_ = 0;
    unsigned long window_ = 0;
    unsigned long time_ = 0;
    int x_ = 0, y_ = 0;
};

}  // namespace pm::x11
