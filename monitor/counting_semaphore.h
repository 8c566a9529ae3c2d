// A counting semaphore whose counter says how many threads wait (when
// negative) or how many releases are banked (when positive). Built on the
// kernel's RAM semaphores: one process-wide semaphore serves as the lock
// around every counter update, and each counting semaphore has a gate on which
// its waiters block.
#pragma once

#include <cstdint>

#include "platform/os/dos_sem.h"

class CountingSemaphore {
public:
    constexpr CountingSemaphore() = default;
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
    int16_t counter = 0;
    // Releases handed to waiters that have not yet taken them.
    uint16_t releases = 0;
    // Set while no release is pending; DosSemClear lets one waiter through.
    mutable RamSemaphore gate;
};
