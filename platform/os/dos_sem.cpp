/*
 * Builds semaphores from a pthread mutex and condition placed in each semaphore's raw storage,
 * with the set flag guarded by that mutex. A request sleeps on the condition while the flag is
 * set; a clear resets the flag and wakes the sleepers, which compete for it again. No call
 * initialises the pair, so the code depends on zero bytes being a valid initial state, which
 * DosSemStorageIsSound reports.
 */
#include "platform/os/dos_sem.h"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/os/dos_device.h"

namespace {

// The lock and the condition inside a semaphore's fixed storage.
struct SemParts {
    pthread_mutex_t lock;
    pthread_cond_t cleared;
};
static_assert(sizeof(SemParts) <= sizeof(RamSemaphore::impl), "RamSemaphore::impl is too small");
static_assert(alignof(SemParts) <= 8, "RamSemaphore::impl is not aligned enough");

pthread_mutex_t* LockOf(HSEM sem) { return &reinterpret_cast<SemParts*>(sem->impl)->lock; }
pthread_cond_t* CondOf(HSEM sem) { return &reinterpret_cast<SemParts*>(sem->impl)->cleared; }

// True when the platform's static initialisers are all-zero bytes, which is
// what a semaphore's storage starts as.
bool ZeroBytesAreInitial() {
    const SemParts initial{PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER};
    const unsigned char zeros[sizeof(SemParts)] = {};
    return std::memcmp(&initial, zeros, sizeof(SemParts)) == 0;
}

// A deadline `ms` milliseconds from now on the clock the condition waits on.
timespec DeadlineAfter(LONG ms) {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // pthread_cond_timedwait needs nanoseconds below one second. Waiting 2500 ms from 0.7 s past a
    // second adds 2 s and gives 1200000000 ns, carried to 3 s and 200000000 ns.
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

}  // namespace

bool DosSemStorageIsSound() { return ZeroBytesAreInitial(); }

APIRET DosSemSet(HSEM sem) {
    if (sem == nullptr) return ERROR_INVALID_HANDLE;
    pthread_mutex_lock(LockOf(sem));
    sem->set = true;
    pthread_mutex_unlock(LockOf(sem));
    return NO_ERROR;
}

APIRET DosSemClear(HSEM sem) {
    if (sem == nullptr) return ERROR_INVALID_HANDLE;
    pthread_mutex_lock(LockOf(sem));
    sem->set = false;
    pthread_cond_broadcast(CondOf(sem));
    pthread_mutex_unlock(LockOf(sem));
    return NO_ERROR;
}

APIRET DosSemRequest(HSEM sem, LONG timeout) {
    if (sem == nullptr) return ERROR_INVALID_HANDLE;
    if (timeout < SEM_INDEFINITE_WAIT) return ERROR_INVALID_PARAMETER;
    pthread_mutex_lock(LockOf(sem));
    APIRET rc = NO_ERROR;
    if (timeout == SEM_INDEFINITE_WAIT) {
        while (sem->set) pthread_cond_wait(CondOf(sem), LockOf(sem));
    } else {
        const timespec deadline = DeadlineAfter(timeout);
        while (sem->set) {
            if (pthread_cond_timedwait(CondOf(sem), LockOf(sem), &deadline) == ETIMEDOUT) {
                // The lock is held again here, so a clear that arrived as the time ran out still
                // counts and the request succeeds.
                if (sem->set) rc = ERROR_SEM_TIMEOUT;
                break;
            }
        }
    }
    // Done under the same lock hold that saw the flag clear, so other woken waiters find it set
    // and wait on.
    if (rc == NO_ERROR) sem->set = true;
    pthread_mutex_unlock(LockOf(sem));
    return rc;
}
