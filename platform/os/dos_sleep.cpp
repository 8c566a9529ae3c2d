/*
 * Sleeps on the host, or calls a replaceable hook instead when one is set.
 */
#include "platform/os/dos_sleep.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {
std::mutex hookMutex;
std::function<void(ULONG)> sleepHook;
}  // namespace

void DosSleep(ULONG ms) {
    std::function<void(ULONG)> hook;
    {
        std::lock_guard lock(hookMutex);
        // Copied so the hook runs without the lock and may itself call DosSleep or
        // SetDosSleepHook.
        hook = sleepHook;
    }
    if (hook) {
        hook(ms);
        return;
    }
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetDosSleepHook(std::function<void(ULONG ms)> hook) {
    std::lock_guard lock(hookMutex);
    sleepHook = std::move(hook);
}
