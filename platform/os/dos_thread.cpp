/*
 * Starts detached host threads, handing the procedure over in a heap record, and accepts priority
 * requests without acting on them.
 */
#include "platform/os/dos_thread.h"

#include <pthread.h>

#include <atomic>
#include <new>

#include "platform/os/dos_device.h"

namespace {

std::atomic<TID> nextThreadId{2};  // thread 1 is the main thread

struct ThreadStart {
    PFNTHREAD procedure;
};

void* ThreadEntry(void* arg) {
    ThreadStart start = *static_cast<ThreadStart*>(arg);
    // The record belongs to this thread, since DosCreateThread may return before it runs; it is
    // freed before the call because the procedure may never return.
    delete static_cast<ThreadStart*>(arg);
    start.procedure();
    return nullptr;
}

}  // namespace

APIRET DosCreateThread(PFNTHREAD procedure, TID* tid, ULONG stackSize) {
    if (procedure == nullptr) return ERROR_INVALID_PARAMETER;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return ERROR_NO_THREADS;
    size_t hostDefault = 0;
    pthread_attr_getstacksize(&attr, &hostDefault);
    if (stackSize > hostDefault) pthread_attr_setstacksize(&attr, stackSize);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);

    auto* start = new (std::nothrow) ThreadStart{procedure};
    if (start == nullptr) {
        pthread_attr_destroy(&attr);
        return ERROR_NO_THREADS;
    }
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, ThreadEntry, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread started, so the record still belongs here.
        delete start;
        return ERROR_NO_THREADS;
    }
    // Ids come from a counter, not the host; one is used up only when the caller asks.
    if (tid != nullptr) *tid = nextThreadId.fetch_add(1, std::memory_order_relaxed);
    return NO_ERROR;
}

APIRET DosSetPrty(USHORT scope, USHORT, SHORT, TID) {
    if (scope > PRTYS_THREAD) return ERROR_INVALID_PARAMETER;
    return NO_ERROR;
}
