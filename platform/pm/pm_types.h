// Handles, message parameters and their packing, points, rectangles, window
// positions and the special windows: what every other part of the interface uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/os_types.h"

#ifndef EXPENTRY
#define EXPENTRY
#endif

using HAB = ULONG;       // anchor block: one per thread that calls WinInitialize
using HMQ = ULONG;       // message queue
using HWND = ULONG;      // window
using HACCEL = ULONG;    // accelerator table (none exist)
using HPOINTER = ULONG;  // icon or pointer
using ERRORID = ULONG;
using PVOID = void*;
using PSZ = char*;
using PCSZ = const char*;

// Message parameters and results are pointer-sized so that a pointer fits;
// the 16-bit halves are those of the low 32 bits.
using MPARAM = uintptr_t;
using MRESULT = uintptr_t;

using PFNWP = MRESULT(EXPENTRY*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

inline constexpr MPARAM MPVOID = 0;
constexpr MPARAM MPFROMLONG(ULONG l) { return MPARAM(l); }
constexpr MPARAM MPFROMSHORT(USHORT s) { return MPARAM(s); }
constexpr MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) { return MPARAM(ULONG(lo) | (ULONG(hi) << 16)); }
constexpr MPARAM MPFROMSH2CH(USHORT s, BYTE c1, BYTE c2) {
    return MPARAM(ULONG(s) | (ULONG(c1) << 16) | (ULONG(c2) << 24));
}
constexpr MPARAM MPFROMHWND(HWND h) { return MPARAM(h); }
inline MPARAM MPFROMP(const void* p) { return reinterpret_cast<MPARAM>(p); }
constexpr ULONG LONGFROMMP(MPARAM mp) { return ULONG(mp); }
constexpr USHORT SHORT1FROMMP(MPARAM mp) { return USHORT(mp & 0xFFFF); }
constexpr USHORT SHORT2FROMMP(MPARAM mp) { return USHORT((mp >> 16) & 0xFFFF); }
constexpr BYTE CHAR3FROMMP(MPARAM mp) { return BYTE((mp >> 16) & 0xFF); }
constexpr BYTE CHAR4FROMMP(MPARAM mp) { return BYTE((mp >> 24) & 0xFF); }
constexpr HWND HWNDFROMMP(MPARAM mp) { return HWND(mp); }
inline void* PVOIDFROMMP(MPARAM mp) { return reinterpret_cast<void*>(mp); }
constexpr MRESULT MRFROMLONG(ULONG l) { return MRESULT(l); }
constexpr MRESULT MRFROMSHORT(USHORT s) { return MRESULT(s); }
constexpr MRESULT MRFROM2SHORT(USHORT lo, USHORT hi) { return MRESULT(ULONG(lo) | (ULONG(hi) << 16)); }
inline MRESULT MRFROMP(const void* p) { return reinterpret_cast<MRESULT>(p); }
constexpr ULONG LONGFROMMR(MRESULT mr) { return ULONG(mr); }
constexpr USHORT SHORT1FROMMR(MRESULT mr) { return USHORT(mr & 0xFFFF); }
constexpr USHORT SHORT2FROMMR(MRESULT mr) { return USHORT((mr >> 16) & 0xFFFF); }
inline void* PVOIDFROMMR(MRESULT mr) { return reinterpret_cast<void*>(mr); }

struct POINTL {
    LONG x = 0;
    LONG y = 0;
};

// Inclusive-exclusive: xLeft..xRight-1, yBottom..yTop-1.
struct RECTL {
    LONG xLeft = 0;
    LONG yBottom = 0;
    LONG xRight = 0;
    LONG yTop = 0;
};

// A window's position (relative to its parent), size, z-order neighbour and
// the flags of a change.
struct SWP {
    ULONG fl = 0;
    LONG cy = 0;
    LONG cx = 0;
    LONG y = 0;
    LONG x = 0;
    HWND hwndInsertBehind = 0;
    HWND hwnd = 0;
    ULONG ulReserved1 = 0;
    ULONG ulReserved2 = 0;
};

inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;
