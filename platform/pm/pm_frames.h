// Frame windows: their control data, the ids of their controls, frame styles,
// creation flags and the WM_TRACKFRAME flags.
#pragma once

#include "platform/pm/pm_types.h"

// Control data of frames created with WinCreateWindow(WC_FRAME).
struct FRAMECDATA {
    USHORT cb = sizeof(FRAMECDATA);
    ULONG flCreateFlags = 0;
    HMODULE hmodResources = 0;
    USHORT idResources = 0;
};

// Frame control ids.
inline constexpr USHORT FID_SYSMENU = 0x8002;
inline constexpr USHORT FID_TITLEBAR = 0x8003;
inline constexpr USHORT FID_MINMAX = 0x8004;
inline constexpr USHORT FID_MENU = 0x8005;
inline constexpr USHORT FID_CLIENT = 0x8008;

// Frame styles.
inline constexpr ULONG FS_ICON = 0x00000001;
inline constexpr ULONG FS_ACCELTABLE = 0x00000002;
inline constexpr ULONG FS_SHELLPOSITION = 0x00000004;
inline constexpr ULONG FS_TASKLIST = 0x00000008;
inline constexpr ULONG FS_NOBYTEALIGN = 0x00000010;
inline constexpr ULONG FS_NOMOVEWITHOWNER = 0x00000020;
inline constexpr ULONG FS_SYSMODAL = 0x00000040;
inline constexpr ULONG FS_DLGBORDER = 0x00000080;
inline constexpr ULONG FS_BORDER = 0x00000100;
inline constexpr ULONG FS_SCREENALIGN = 0x00000200;
inline constexpr ULONG FS_MOUSEALIGN = 0x00000400;
inline constexpr ULONG FS_SIZEBORDER = 0x00000800;

// Frame creation flags.
inline constexpr ULONG FCF_TITLEBAR = 0x00000001;
inline constexpr ULONG FCF_SYSMENU = 0x00000002;
inline constexpr ULONG FCF_MENU = 0x00000004;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020;
inline constexpr ULONG FCF_MINMAX = 0x00000030;
inline constexpr ULONG FCF_VERTSCROLL = 0x00000040;
inline constexpr ULONG FCF_HORZSCROLL = 0x00000080;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100;
inline constexpr ULONG FCF_BORDER = 0x00000200;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
inline constexpr ULONG FCF_TASKLIST = 0x00000800;
inline constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
inline constexpr ULONG FCF_NOMOVEWITHOWNER = 0x00002000;
inline constexpr ULONG FCF_ICON = 0x00004000;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000;
inline constexpr ULONG FCF_SYSMODAL = 0x00010000;
inline constexpr ULONG FCF_SCREENALIGN = 0x00020000;
inline constexpr ULONG FCF_MOUSEALIGN = 0x00040000;
inline constexpr ULONG FCF_HIDEBUTTON = 0x01000000;
inline constexpr ULONG FCF_HIDEMAX = 0x01000020;
inline constexpr ULONG FCF_AUTOICON = 0x40000000;
inline constexpr ULONG FCF_DBE_APPSTAT = 0x80000000;

// WM_TRACKFRAME flags.
inline constexpr ULONG TF_LEFT = 0x0001;
inline constexpr ULONG TF_TOP = 0x0002;
inline constexpr ULONG TF_RIGHT = 0x0004;
inline constexpr ULONG TF_BOTTOM = 0x0008;
inline constexpr ULONG TF_MOVE = 0x000F;

// The rectangle of a frame's client from the frame's (fClient TRUE), or the
// frame's from its client's (FALSE), by what the frame's edge and title bar
// take now: nothing of them while the desktop decorates the frame.
BOOL WinCalcFrameRect(HWND hwndFrame, RECTL* prcl, BOOL fClient);
