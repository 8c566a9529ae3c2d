// Windows: the built-in classes, window and class styles, creation and
// destruction, window words, relations, positions, visibility, enabling,
// texts, system values and repainting.
#pragma once

#include "platform/pm/pm_presentation.h"
#include "platform/pm/pm_types.h"

// Built-in window classes.
inline constexpr PCSZ WC_FRAME = "#1";
inline constexpr PCSZ WC_BUTTON = "#3";
inline constexpr PCSZ WC_MENU = "#4";
inline constexpr PCSZ WC_STATIC = "#5";
inline constexpr PCSZ WC_SCROLLBAR = "#8";
inline constexpr PCSZ WC_TITLEBAR = "#9";
inline constexpr PCSZ WC_MINMAX = "#10";      // the minimise and hide buttons
inline constexpr PCSZ WC_SYSMENU = "#11";     // the system-menu button
inline constexpr PCSZ WC_MESSAGEBOX = "#12";  // the message box dialog

// Window styles.
inline constexpr ULONG WS_VISIBLE = 0x80000000;
inline constexpr ULONG WS_DISABLED = 0x40000000;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG WS_PARENTCLIP = 0x08000000;
inline constexpr ULONG WS_SAVEBITS = 0x04000000;
inline constexpr ULONG WS_SYNCPAINT = 0x02000000;
inline constexpr ULONG WS_MINIMIZED = 0x01000000;
inline constexpr ULONG WS_MAXIMIZED = 0x00800000;
inline constexpr ULONG WS_ANIMATE = 0x00400000;
inline constexpr ULONG WS_GROUP = 0x00010000;
inline constexpr ULONG WS_TABSTOP = 0x00020000;

// Class styles.
inline constexpr ULONG CS_MOVENOTIFY = 0x00000001;
inline constexpr ULONG CS_SIZEREDRAW = 0x00000004;
inline constexpr ULONG CS_HITTEST = 0x00000008;
inline constexpr ULONG CS_PUBLIC = 0x00000010;
inline constexpr ULONG CS_FRAME = 0x00000020;
inline constexpr ULONG CS_SYNCPAINT = 0x02000000;
inline constexpr ULONG CS_SAVEBITS = 0x04000000;
inline constexpr ULONG CS_PARENTCLIP = 0x08000000;
inline constexpr ULONG CS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG CS_CLIPCHILDREN = 0x20000000;

// WinSetWindowPos flags.
inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_NOREDRAW = 0x0020;
inline constexpr ULONG SWP_NOADJUST = 0x0040;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_DEACTIVATE = 0x0100;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;

// System values.
inline constexpr LONG SV_SWAPBUTTON = 0;
inline constexpr LONG SV_DBLCLKTIME = 1;
inline constexpr LONG SV_CXDBLCLK = 2;
inline constexpr LONG SV_CYDBLCLK = 3;
inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;
inline constexpr LONG SV_CYHSCROLL = 23;
inline constexpr LONG SV_CXHSCROLLARROW = 25;
inline constexpr LONG SV_CXBORDER = 26;
inline constexpr LONG SV_CYBORDER = 27;
inline constexpr LONG SV_CXDLGFRAME = 28;
inline constexpr LONG SV_CYDLGFRAME = 29;
inline constexpr LONG SV_CYTITLEBAR = 30;
inline constexpr LONG SV_CXHSLIDER = 32;
inline constexpr LONG SV_CXMINMAXBUTTON = 33;
inline constexpr LONG SV_CYMINMAXBUTTON = 34;
inline constexpr LONG SV_CYMENU = 35;
inline constexpr LONG SV_CXICON = 38;
inline constexpr LONG SV_CYICON = 39;

// Window words and WinQueryWindow relations.
inline constexpr LONG QWL_USER = 0;
inline constexpr LONG QWS_ID = -1;
inline constexpr LONG QWL_STYLE = -2;
inline constexpr LONG QW_NEXT = 0;    // the sibling below in z-order
inline constexpr LONG QW_PREV = 1;    // the sibling above
inline constexpr LONG QW_TOP = 2;     // the topmost child
inline constexpr LONG QW_BOTTOM = 3;  // the lowest child
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, const void* pCtlData,
                     const PRESPARAMS* pPresParams);
// A frame with the FCF_ controls as separate child windows (FID_TITLEBAR,
// FID_SYSMENU, FID_MINMAX) and, when pszClientClass is given, a client
// window FID_CLIENT. *pflCreateFlags may be updated.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, ULONG* pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG styleClient, HMODULE hmod, ULONG idResources, HWND* phwndClient);
// Destroys the window and its children (children first) and the windows it
// owns. Later calls on the handle fail without effect.
BOOL WinDestroyWindow(HWND hwnd);
MRESULT EXPENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Replaces the procedure; returns the old one (nullptr on failure).
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
BOOL WinIsWindow(HAB hab, HWND hwnd);

ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);

HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
// Moves the window under a new parent (HWND_DESKTOP, HWND_OBJECT or a
// window). A window under HWND_OBJECT is invisible and keeps its state.
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, SWP* pswp);
// The window's own rectangle: (0, 0) to (cx, cy).
BOOL WinQueryWindowRect(HWND hwnd, RECTL* prcl);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
// True when the window and all its parents up to the desktop are visible.
BOOL WinIsWindowVisible(HWND hwnd);
// Converts points from one window's coordinates to another's (HWND_DESKTOP:
// the screen).
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, POINTL* prgptl, LONG cwpt);

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
// Copies up to cchBufferMax - 1 characters and a NUL; returns the length copied.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);

LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
// The parts of the screen a window is placed in: each monitor's area inside
// the desktop's work area (what panels leave free), screen coordinates.
// Fills up to cMax rectangles and returns how many there are (at least 1:
// without more knowledge, the whole screen); 0 before the window system
// starts.
ULONG WinQueryWorkAreas(HWND hwndDesktop, RECTL* prcl, ULONG cMax);
// Asks the desktop to keep a top-level window above all other windows (or
// no longer). TRUE when the desktop does so itself; FALSE when it cannot (no
// window manager, or one that does not offer it), and the caller raises the
// window now and then itself. Call on the window's own thread.
BOOL WinSetStayOnTop(HWND hwnd, BOOL fOnTop);
// The library the windows are shown with ("Xlib" or "Wayland"), for
// the program's credits; "" on the headless display or before the window
// system starts.
PCSZ WinQueryDisplayLibrary(HWND hwndDesktop);

// Marks part of a window (nullptr: all of it) for repainting; the paint
// happens when the owner thread next reads its queue.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
// Paints what is invalid in the window now (owner thread only).
BOOL WinUpdateWindow(HWND hwnd);
