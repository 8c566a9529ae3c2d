// Message boxes: their styles, results and WinMessageBox.
#pragma once

#include "platform/pm/pm_types.h"

// WinMessageBox styles and results.
inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_OKCANCEL = 0x0001;
inline constexpr ULONG MB_YESNO = 0x0004;
inline constexpr ULONG MB_CANCEL = 0x0006;
inline constexpr ULONG MB_ENTER = 0x0007;
inline constexpr ULONG MB_NOICON = 0x0000;
inline constexpr ULONG MB_ICONQUESTION = 0x0010;
inline constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
inline constexpr ULONG MB_ICONASTERISK = 0x0030;
inline constexpr ULONG MB_ICONHAND = 0x0040;
inline constexpr ULONG MB_ERROR = MB_ICONHAND;
inline constexpr ULONG MB_APPLMODAL = 0x0000;
inline constexpr ULONG MB_SYSTEMMODAL = 0x1000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;
inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_CANCEL = 2;
inline constexpr ULONG MBID_YES = 6;
inline constexpr ULONG MBID_NO = 7;
inline constexpr ULONG MBID_ENTER = 9;
inline constexpr ULONG MBID_ERROR = 0xFFFF;

// A modal box with the text, the caption, the icon of MB_ICONHAND and the
// buttons of the style; returns the MBID_ of the button that ended it. Works
// before any other window exists.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle);
