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

void CountingSemaphore::Signal() {
    Lock();
    const bool release = counter < 0;
    if (release) ++releases;
    counter = static_cast<int16_t>(counter + 1);
    Unlock();
    // The gate opens after the lock is given back, so the woken waiter does
    // not block on it at once. A waiter that passes the gate without finding
    // a release simply closes it again and waits on.
    if (release) DosSemClear(&gate);
}

void CountingSemaphore::Notify() {
    Lock();
    const bool release = counter < 0;
    if (release) {
        ++releases;
        counter = static_cast<int16_t>(counter + 1);
    }
    Unlock();
    if (release) DosSemClear(&gate);
}

int16_t CountingSemaphore::Counter() const {
    Lock();
    const int16_t value = counter;
    Unlock();
    return value;
}
