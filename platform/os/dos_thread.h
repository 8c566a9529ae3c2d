// DosCreateThread and DosSetPrty: threads that run a procedure until it
// returns or the process ends.
#pragma once

#include "platform/os/os_types.h"

using TID = ULONG;
using PFNTHREAD = void (*)();

// Runs procedure on a new, detached thread at the process's default priority.
// stackSize is the stack the caller asks for; the thread gets at least the
// host's default stack, since the host's own calls need more than the small
// stacks asked for. The new thread's id goes to *tid when tid is not null.
// Returns 0, ERROR_INVALID_PARAMETER for a null procedure, or ERROR_NO_THREADS
// when the host cannot start a thread.
APIRET DosCreateThread(PFNTHREAD procedure, TID* tid, ULONG stackSize);

inline constexpr USHORT PRTYS_PROCESS = 0;
inline constexpr USHORT PRTYS_PROCESSTREE = 1;
inline constexpr USHORT PRTYS_THREAD = 2;
inline constexpr USHORT PRTYC_NOCHANGE = 0;

// Threads all run at the host's default priority; this accepts a request that
// keeps the class and has delta 0, and makes no change in any case.
// Returns 0, or ERROR_INVALID_PARAMETER for an unknown scope.
APIRET DosSetPrty(USHORT scope, USHORT priorityClass, SHORT delta, TID id);

inline constexpr APIRET ERROR_NO_THREADS = 164;  // the host refused a new thread
