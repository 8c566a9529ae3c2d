// A counting semaphore whose counter says how many threads wait (when
// negative) or how many releases are banked (when positive).
#pragma once

#include <condition_variable>
#include <cstdint>

class CountingSemaphore {
public:
    CountingSemaphore() = default;
    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;

    // counter -= 1; blocks while the result is negative until released.
    void Wait();
    // Releases one waiter if there is one; counter += 1 in every case, so a
    // signal that finds nobody waiting lets the next Wait pass at once.
    void Signal();
    // Releases one waiter if there is one; otherwise nothing: the notify is lost.
    void Notify();

    // The counter as it stands (for inspection; it may change at once).
    int16_t Counter() const;

private:
    // Called with the process-wide lock held.
    void ReleaseOneLocked();

    int16_t counter = 0;
    // Releases handed out to waiters that have not yet woken up.
    uint16_t releases = 0;
    std::condition_variable released;
};
