#include "platform/os/dos_exit.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>

#include "platform/os/child_process.h"

void DosExit(ULONG action, ULONG code) {
    if (action == EXIT_THREAD) pthread_exit(nullptr);
    // The C++ standard streams write through stdio (they are synchronised
    // with it), so flushing stdio flushes them too. Not including <iostream>
    // here spares every program the streams' and locales' set-up at start.
    std::fflush(nullptr);
    // Commands the program started do not outlive it.
    EndChildProcesses(CHILD_END_GRACE_MS);
    _exit(static_cast<int>(code & 0xFF));
}
