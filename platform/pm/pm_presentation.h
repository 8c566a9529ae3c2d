// Presentation parameters: colours and fonts set on a window and inherited
// by its children.
#pragma once

#include <span>
#include <string_view>

#include "platform/pm/pm_types.h"

// A presentation parameter: its id and its value bytes. Texts are given
// without the terminating NUL; colours as three bytes blue, green, red.
struct PRESPARAM {
    ULONG id = 0;
    std::string_view value;
};

struct PRESPARAMS {
    std::span<const PRESPARAM> items;
};

// Presentation parameters.
inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;  // 3 bytes: blue, green, red
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLOR = 5;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLOR = 7;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLOR = 9;
inline constexpr ULONG PP_BORDERCOLOR = 13;
inline constexpr ULONG PP_FONTNAMESIZE = 15;  // text "<points>.<face>", e.g. "9.WarpSans"
inline constexpr ULONG PP_USER = 0x8000;
inline constexpr ULONG QPF_NOINHERIT = 0x0001;  // WinQueryPresParam: this window only

// Presentation parameters; a change repaints the window (and its children,
// which inherit) at once.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, const void* pbParam);
// Looks for id1 or id2 on the window, then (unless QPF_NOINHERIT) on its
// owners' chain of parents; returns the bytes copied and the id found.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* pulId, ULONG cbBuf, void* pbBuf, ULONG fs);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);
