/*
 * Serves milliseconds from a steady clock, measured from the first call to ProcessStart, or a fake
 * value while the fake flag is on.
 */
#include "platform/os/info_seg.h"

#include <atomic>
#include <chrono>

namespace {
std::chrono::steady_clock::time_point ProcessStart() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
}
std::atomic<bool> fakeClock{false};
std::atomic<ULONG> fakeMsecs{0};
}  // namespace

void InfoSegInit() {
    // The segment is the process's own steady clock, counted from here.
    ProcessStart();
}

ULONG InfoSegMsecs() {
    if (fakeClock.load(std::memory_order_relaxed)) {
        return fakeMsecs.load(std::memory_order_relaxed);
    }
    auto elapsed = std::chrono::steady_clock::now() - ProcessStart();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // Keeps the low 32 bits: 4294967301 ms reads as 5.
    return static_cast<ULONG>(static_cast<uint64_t>(ms));  // wraps like the real counter
}

void InfoSegSetFakeClock(ULONG msecs) {
    fakeMsecs.store(msecs, std::memory_order_relaxed);
    fakeClock.store(true, std::memory_order_relaxed);
}

void InfoSegAdvanceFakeClock(ULONG ms) {
    // Adds to the last fake value, not to real time: after setting 1000 and returning to the real
    // clock, advancing by 50 gives 1050.
    fakeMsecs.fetch_add(ms, std::memory_order_relaxed);
    fakeClock.store(true, std::memory_order_relaxed);
}

void InfoSegUseRealClock() { fakeClock.store(false, std::memory_order_relaxed); }
