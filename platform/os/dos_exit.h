// DosExit: ends the calling thread or the whole process.
#pragma once

#include "platform/os/os_types.h"

inline constexpr ULONG EXIT_THREAD = 0;
inline constexpr ULONG EXIT_PROCESS = 1;
inline constexpr ULONG CHILD_END_GRACE_MS = 2000;

// EXIT_PROCESS: flushes the standard streams, ends the commands the program
// started (SIGTERM, and SIGKILL for what is left CHILD_END_GRACE_MS later;
// no wait when none runs) and ends the process with the low byte of code as
// its status; every thread ends wherever it stands and no static destructor
// runs. EXIT_THREAD: ends the calling thread only.
[[noreturn]] void DosExit(ULONG action, ULONG code);
