// RAM semaphores with DosSemSet, DosSemRequest and DosSemClear. A semaphore is
// either set (owned) or clear. DosSemRequest waits until it is clear and sets
// it in the same step, so of several waiters released by one clear exactly one
// passes; DosSemClear clears it and wakes the waiters.
#pragma once

#include "platform/os/os_types.h"

// The semaphore itself; define one with static storage or inside a record.
// It is constant-initialised, so it is usable during static initialisation.
// Its lock and condition are the platform's own, kept in storage of a fixed
// size so that no platform type shows through this header; all-zero bytes are
// their initial state (checked where they are used).
struct RamSemaphore {
    alignas(8) unsigned char impl[96] = {};
    bool set = false;

    constexpr RamSemaphore() = default;
    RamSemaphore(const RamSemaphore&) = delete;
    RamSemaphore& operator=(const RamSemaphore&) = delete;
};

using HSEM = RamSemaphore*;

inline constexpr LONG SEM_INDEFINITE_WAIT = -1;
inline constexpr LONG SEM_IMMEDIATE_RETURN = 0;
inline constexpr APIRET ERROR_SEM_TIMEOUT = 121;

// Sets the semaphore, whatever its state.
APIRET DosSemSet(HSEM sem);
// Clears it and wakes every thread waiting in DosSemRequest.
APIRET DosSemClear(HSEM sem);
// Waits until the semaphore is clear, then sets it. timeout is
// SEM_INDEFINITE_WAIT (no time-out), SEM_IMMEDIATE_RETURN (ERROR_SEM_TIMEOUT
// at once when set) or a positive number of milliseconds.
APIRET DosSemRequest(HSEM sem, LONG timeout);
// True when a semaphore's zeroed storage is the platform's initial lock and
// condition, which constant initialisation relies on.
bool DosSemStorageIsSound();
