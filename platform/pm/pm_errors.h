// Errors of the calling thread: the error ids and the error record.
#pragma once

#include "platform/pm/pm_types.h"

// The record WinGetErrorInfo returns. It is followed in the same allocation
// by an array of cDetailLevel 16-bit offsets at offaoffszMsg, each counted
// from the start of the record, locating NUL-terminated message texts.
struct ERRINFO {
    ULONG cbFixedErrInfo = 0;  // sizeof(ERRINFO)
    ERRORID idError = 0;
    ULONG cDetailLevel = 0;   // number of message texts
    ULONG offaoffszMsg = 0;   // offset of the USHORT offset array
    ULONG offBinaryData = 0;  // offset of binary data (none: 0)
};

// Error ids (WinGetLastError, ERRINFO idError).
inline constexpr ERRORID PMERR_OK = 0;
inline constexpr ERRORID PMERR_INVALID_HWND = 0x1001;
inline constexpr ERRORID PMERR_INVALID_HMQ = 0x1002;
inline constexpr ERRORID PMERR_INVALID_HAB = 0x1003;
inline constexpr ERRORID PMERR_INVALID_PARAMETER = 0x1004;
inline constexpr ERRORID PMERR_NO_MSG_QUEUE = 0x1005;         // the thread has no queue
inline constexpr ERRORID PMERR_NOT_IN_A_PM_SESSION = 0x1006;  // no WinInitialize
inline constexpr ERRORID PMERR_MSG_QUEUE_ALREADY_EXISTS = 0x1007;
inline constexpr ERRORID PMERR_WRONG_THREAD = 0x1008;
inline constexpr ERRORID PMERR_CLASS_NOT_FOUND = 0x1009;
inline constexpr ERRORID PMERR_RESOURCE_NOT_FOUND = 0x100A;
inline constexpr ERRORID PMERR_QUEUE_FULL = 0x100B;
inline constexpr ERRORID PMERR_INVALID_ID = 0x100C;
inline constexpr ERRORID PMERR_TIMER_NOT_FOUND = 0x100D;
inline constexpr ERRORID PMERR_DISPLAY_FAILED = 0x100E;
inline constexpr ERRORID PMERR_NESTING_TOO_DEEP = 0x100F;

// Errors of the calling thread. WinGetErrorInfo returns a record allocated
// for the caller (free it with WinFreeErrorInfo), or nullptr when no error
// is pending; reading it clears the error.
ERRORID WinGetLastError(HAB hab);
ERRINFO* WinGetErrorInfo(HAB hab);
BOOL WinFreeErrorInfo(ERRINFO* perrinfo);
