#include "monitor/counting_semaphore.h"

namespace {

// The one lock of every counting semaphore in the process.
RamSemaphore processLock;

void Lock() { DosSemRequest(&processLock, SEM_INDEFINITE_WAIT); }
void Unlock() { DosSemClear(&processLock); }

}  // namespace

void CountingSemaphore::Wait() {
    Lock();
    counter = static_cast<int16_t>(counter - 1);
    if (counter >= 0) {
        Unlock();
        return;
    }
    for (;;) {
        // Close the gate unless a release is already waiting to be taken.
        if (releases == 0) DosSemSet(&gate);
        Unlock();
        // Passes once the gate is cleared, and closes it again behind us.
        DosSemRequest(&gate, SEM_INDEFINITE_WAIT);
        Lock();
        if (releases > 0) break;
    }
    --releases;
    // More releases pending: open the gate for the next waiter.
    if (releases > 0) DosSemClear(&gate);
    Unlock();
}

void CountingSemaphore::ReleaseOneLocked() {
    ++releases;
    DosSemClear(&gate);
}

void CountingSemaphore::Signal() {
    Lock();
    if (counter < 0) ReleaseOneLocked();
    counter = static_cast<int16_t>(counter + 1);
    Unlock();
}

void CountingSemaphore::Notify() {
    Lock();
    if (counter < 0) {
        ReleaseOneLocked();
        counter = static_cast<int16_t>(counter + 1);
    }
    Unlock();
}

int16_t CountingSemaphore::Counter() const {
    Lock();
    const int16_t value = counter;
    Unlock();
    return value;
}
