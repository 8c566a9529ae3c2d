#include "platform/os/dos_exit.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

void DosExit(ULONG action, ULONG code) {
    if (action == EXIT_THREAD) pthread_exit(nullptr);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(static_cast<int>(code & 0xFF));
}
