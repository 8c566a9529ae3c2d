#include "monitor/counting_semaphore.h"

#include <mutex>

namespace {
// One lock for every semaphore of the process: counter updates and the
// decision to release are made under it.
std::mutex& ProcessLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace

void CountingSemaphore::Wait() {
    std::unique_lock<std::mutex> hold(ProcessLock());
    counter = static_cast<int16_t>(counter - 1);
    if (counter >= 0) return;
    released.wait(hold, [this] { return releases > 0; });
    --releases;
}

void CountingSemaphore::ReleaseOneLocked() {
    ++releases;
    released.notify_one();
}

void CountingSemaphore::Signal() {
    std::lock_guard<std::mutex> hold(ProcessLock());
    if (counter < 0) ReleaseOneLocked();
    counter = static_cast<int16_t>(counter + 1);
}

void CountingSemaphore::Notify() {
    std::lock_guard<std::mutex> hold(ProcessLock());
    if (counter >= 0) return;
    ReleaseOneLocked();
    counter = static_cast<int16_t>(counter + 1);
}

int16_t CountingSemaphore::Counter() const {
    std::lock_guard<std::mutex> hold(ProcessLock());
    return counter;
}
