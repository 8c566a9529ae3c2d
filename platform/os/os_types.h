// Fixed-width names the system's own code is written in, shared by the
// kernel-service and window-system stand-ins.
#pragma once

#include <cstdint>

using BYTE = uint8_t;
using USHORT = uint16_t;
using ULONG = uint32_t;
using LONG = int32_t;
using SHORT = int16_t;
using BOOL = uint32_t;    // 0 false, anything else true on input; 0 or 1 on output
using APIRET = uint32_t;  // 0 for success
using HFILE = uint32_t;
using HMODULE = uint16_t;

inline constexpr uint32_t NULLHANDLE = 0;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
