#include "platform/os/dos_sem.h"

#include <cerrno>
#include <ctime>

#include "platform/os/dos_device.h"

namespace {

// A deadline `ms` milliseconds from now on the clock the condition waits on.
timespec DeadlineAfter(LONG ms) {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

}  // namespace

APIRET DosSemSet(HSEM sem) {
    if (sem == nullptr) return ERROR_INVALID_HANDLE;
    pthread_mutex_lock(&sem->lock);
    sem->set = true;
    pthread_mutex_unlock(&sem->lock);
    return NO_ERROR;
}

APIRET DosSemClear(HSEM sem) {
    if (sem == nullptr) return ERROR_INVALID_HANDLE;
    pthread_mutex_lock(&sem->lock);
    sem->set = false;
    pthread_cond_broadcast(&sem->cleared);
    pthread_mutex_unlock(&sem->lock);
    return NO_ERROR;
}

APIRET DosSemRequest(HSEM sem, LONG timeout) {
    if (sem == nullptr) return ERROR_INVALID_HANDLE;
    if (timeout < SEM_INDEFINITE_WAIT) return ERROR_INVALID_PARAMETER;
    pthread_mutex_lock(&sem->lock);
    APIRET rc = NO_ERROR;
    if (timeout == SEM_INDEFINITE_WAIT) {
        while (sem->set) pthread_cond_wait(&sem->cleared, &sem->lock);
    } else {
        const timespec deadline = DeadlineAfter(timeout);
        while (sem->set) {
            if (pthread_cond_timedwait(&sem->cleared, &sem->lock, &deadline) == ETIMEDOUT) {
                if (sem->set) rc = ERROR_SEM_TIMEOUT;
                break;
            }
        }
    }
    if (rc == NO_ERROR) sem->set = true;
    pthread_mutex_unlock(&sem->lock);
    return rc;
}
