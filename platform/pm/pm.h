// The window system's public services: handles, messages, windows, queues,
// timers, dialogs, menus, message boxes, presentation parameters, errors, and
// the dialog and menu templates as constant data.
//
// Conventions the callers rely on:
// - Positions are pixels from the lower-left corner of the parent, y upwards.
// - A stale or unknown handle makes every call fail without effect (FALSE,
//   NULLHANDLE or 0) and sets the last error of the calling thread.
// - Every window belongs to the thread that created it. WinPostMsg appends to
//   that thread's queue; WinSendMsg runs the procedure directly on the owner
//   thread and, from another thread, hands the message over and blocks until
//   it is processed, serving sends made to its own thread meanwhile.
// - Window texts are 8-bit strings in code page 437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/os/os_types.h"

#ifndef EXPENTRY
#define EXPENTRY
#endif

// ---------------------------------------------------------------------------
// Handles and basic types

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

struct QMSG {
  HWND hwnd = 0;
  ULONG msg = 0;
  MPARAM mp1 = 0;
  MPARAM mp2 = 0;
  ULONG time = 0;  // milliseconds since start-up
  POINTL ptl;      // pointer position (screen) when the message was queued
  ULONG reserved = 0;
};

// The record WinGetErrorInfo returns. It is followed in the same allocation
// by an array of cDetailLevel 16-bit offsets at offaoffszMsg, each counted
// from the start of the record, locating NUL-terminated message texts.
struct ERRINFO {
  ULONG cbFixedErrInfo = 0;  // sizeof(ERRINFO)
  ERRORID idError = 0;
  ULONG cDetailLevel = 0;    // number of message texts
  ULONG offaoffszMsg = 0;    // offset of the USHORT offset array
  ULONG offBinaryData = 0;   // offset of binary data (none: 0)
};

// Control data of buttons: the initial check and highlight states.
struct BTNCDATA {
  USHORT cb = 6;
  USHORT fsCheckState = 0;
  USHORT fsHiliteState = 0;
};
static_assert(sizeof(BTNCDATA) == 6);

// Control data of frames created with WinCreateWindow(WC_FRAME).
struct FRAMECDATA {
  USHORT cb = sizeof(FRAMECDATA);
  ULONG flCreateFlags = 0;
  HMODULE hmodResources = 0;
  USHORT idResources = 0;
};

// Control data of scroll bars.
struct SBCDATA {
  USHORT cb = sizeof(SBCDATA);
  USHORT sHilite = 0;
  SHORT posFirst = 0;
  SHORT posLast = 0;
  SHORT posThumb = 0;
  SHORT cVisible = 0;
  SHORT cTotal = 0;
};

// A presentation parameter: its id and its value bytes. Texts are given
// without the terminating NUL; colours as three bytes blue, green, red.
struct PRESPARAM {
  ULONG id = 0;
  std::string_view value;
};

struct PRESPARAMS {
  std::span<const PRESPARAM> items;
};

// ---------------------------------------------------------------------------
// Dialog and menu templates, as constant data

// One item of a dialog template. Positions and sizes are in dialog units,
// the position the lower-left corner relative to the dialog (for the frame
// item: relative to the dialog's parent).
struct DLGTITEM {
  PCSZ className = nullptr;  // WC_BUTTON, WC_STATIC, ..., or a registered name
  ULONG style = 0;
  USHORT id = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  PCSZ text = "";            // SS_ICON: "#<resource id>", e.g. "#1000"
  std::span<const PRESPARAM> presParams = {};
  const void* ctlData = nullptr;  // e.g. a BTNCDATA, or a FRAMECDATA
};

struct DLGTEMPLATE {
  DLGTITEM frame;               // className WC_FRAME
  ULONG flCreateFlags = 0;      // FCF_ flags of the dialog frame
  std::span<const DLGTITEM> children;
  USHORT focusItem = 0xFFFF;    // index of the child that takes the focus; 0xFFFF none
};

struct MENUTEMPLATE;

struct MTITEM {
  USHORT id = 0;
  ULONG style = 0;      // MIS_ flags
  ULONG attribute = 0;  // MIA_ flags
  PCSZ text = "";       // "~" marks the mnemonic
  const MENUTEMPLATE* submenu = nullptr;  // with MIS_SUBMENU
};

struct MENUTEMPLATE {
  std::span<const MTITEM> items;
};

// An icon image in the resource form: an AND/XOR mask pair (1 bit per pixel,
// rows bottom-up padded to 4 bytes, XOR rows first, then AND rows) and a
// 24-bit colour image (blue, green, red; rows bottom-up padded to 4 bytes).
struct ICONIMAGE {
  SHORT cx = 0;
  SHORT cy = 0;
  SHORT xHotspot = 0;
  SHORT yHotspot = 0;
  std::span<const uint8_t> masks;
  std::span<const uint8_t> colour;
};

struct ICONTEMPLATE {
  std::span<const ICONIMAGE> images;
};

// Resources are registered once at start-up under a module handle
// (NULLHANDLE: the program file) and found by WinLoadDlg, WinDlgBox,
// WinLoadMenu, FCF_ICON and SS_ICON. A second registration of the same id
// replaces the first. The templates must outlive their use.
void WinRegisterDialogResource(HMODULE hmod, ULONG id, const DLGTEMPLATE* tmpl);
void WinRegisterMenuResource(HMODULE hmod, ULONG id, const MENUTEMPLATE* tmpl);
void WinRegisterIconResource(HMODULE hmod, ULONG id, const ICONTEMPLATE* tmpl);

// ---------------------------------------------------------------------------
// Special windows

inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;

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

// Frame control ids.
inline constexpr USHORT FID_SYSMENU = 0x8002;
inline constexpr USHORT FID_TITLEBAR = 0x8003;
inline constexpr USHORT FID_MINMAX = 0x8004;
inline constexpr USHORT FID_MENU = 0x8005;
inline constexpr USHORT FID_CLIENT = 0x8008;

// Dialog result and item ids.
inline constexpr USHORT DID_OK = 1;
inline constexpr USHORT DID_CANCEL = 2;
inline constexpr USHORT DID_ERROR = 0xFFFF;

// ---------------------------------------------------------------------------
// Messages

inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;          // mp1 control data, mp2 0
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;          // mp1 TRUE enabled
inline constexpr ULONG WM_SHOW = 0x0005;            // mp1 TRUE shown
inline constexpr ULONG WM_MOVE = 0x0006;
inline constexpr ULONG WM_SIZE = 0x0007;            // mp1 old cx|cy, mp2 new cx|cy
inline constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0008;
inline constexpr ULONG WM_SETWINDOWPARAMS = 0x000B; // the window text changed (mp1 0)
inline constexpr ULONG WM_ACTIVATE = 0x000D;        // mp1 low word 1/0, mp2 the window
inline constexpr ULONG WM_SETFOCUS = 0x000F;        // mp1 other window, mp2 TRUE gaining
inline constexpr ULONG WM_COMMAND = 0x0020;         // mp1 id, mp2 CMDSRC_ | (pointer << 16)
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;      // mp1 SC_ command, mp2 CMDSRC_
inline constexpr ULONG WM_HELP = 0x0022;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_TIMER = 0x0024;           // mp1 timer id
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_CONTROL = 0x0030;         // mp1 id | (notify code << 16), mp2 control
inline constexpr ULONG WM_VSCROLL = 0x0031;
inline constexpr ULONG WM_HSCROLL = 0x0032;         // mp1 id, mp2 pos | (SB_ command << 16)
inline constexpr ULONG WM_INITMENU = 0x0033;        // mp1 menu id, mp2 menu window
inline constexpr ULONG WM_MENUSELECT = 0x0034;      // mp1 item id | (selected << 16), mp2 menu
inline constexpr ULONG WM_MENUEND = 0x0035;         // mp1 menu id, mp2 menu window
inline constexpr ULONG WM_QUERYDLGCODE = 0x003A;    // result DLGC_ flags
inline constexpr ULONG WM_INITDLG = 0x003B;         // mp1 focus window, mp2 create params
inline constexpr ULONG WM_MINMAXFRAME = 0x0046;     // mp1 PSWP (SWP_MINIMIZE or SWP_RESTORE)
inline constexpr ULONG WM_TRACKFRAME = 0x0047;      // mp1 TF_ flags
inline constexpr ULONG WM_ERASEBACKGROUND = 0x004F; // mp2 PRECTL; TRUE: the frame erases
inline constexpr ULONG WM_PRESPARAMCHANGED = 0x005E;// mp1 the PP_ id
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;       // mouse: mp1 x | (y << 16) window coords,
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;     //   mp2 hit test | (KC_ flags << 16)
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0074;
inline constexpr ULONG WM_BUTTON2UP = 0x0075;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
inline constexpr ULONG WM_CHAR = 0x007A;            // mp1 KC_ | (repeat << 16) | (scan << 24),
                                                    // mp2 char | (VK_ << 16)
inline constexpr ULONG WM_USER = 0x1000;

// Button messages and notifications.
inline constexpr ULONG BM_CLICK = 0x0120;       // mp1 TRUE: up-click only
inline constexpr ULONG BM_QUERYHILITE = 0x0121;
inline constexpr ULONG BM_SETHILITE = 0x0122;
inline constexpr ULONG BM_QUERYCHECKINDEX = 0x0123;
inline constexpr ULONG BM_QUERYCHECK = 0x0124;  // result 0, 1 or 2
inline constexpr ULONG BM_SETCHECK = 0x0125;    // mp1 state; result the old state
inline constexpr ULONG BM_SETDEFAULT = 0x0126;  // mp1 TRUE: default push button
inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;
inline constexpr USHORT BN_PAINT = 3;

// Menu messages.
inline constexpr ULONG MM_INSERTITEM = 0x0180;
inline constexpr ULONG MM_DELETEITEM = 0x0181;
inline constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
inline constexpr ULONG MM_ENDMENUMODE = 0x0186;  // closes a popup without a command
inline constexpr ULONG MM_SELECTITEM = 0x0189;   // mp1 id | (include submenus << 16),
                                                 // mp2 high word TRUE: choose it
inline constexpr ULONG MM_SETITEMTEXT = 0x018E;  // mp1 id, mp2 PCSZ
inline constexpr ULONG MM_QUERYITEMATTR = 0x0191;// mp1 id | (include submenus << 16), mp2 mask
inline constexpr ULONG MM_SETITEMATTR = 0x0192;  // mp1 id | (include submenus << 16),
                                                 // mp2 mask | (values << 16)

// Scroll bar messages and commands.
inline constexpr ULONG SBM_SETSCROLLBAR = 0x01A0;  // mp1 position, mp2 first | (last << 16)
inline constexpr ULONG SBM_SETPOS = 0x01A1;        // mp1 position
inline constexpr ULONG SBM_QUERYPOS = 0x01A2;
inline constexpr ULONG SBM_QUERYRANGE = 0x01A3;    // result first | (last << 16)
inline constexpr ULONG SBM_SETTHUMBSIZE = 0x01A6;
inline constexpr USHORT SB_LINEUP = 1;
inline constexpr USHORT SB_LINEDOWN = 2;
inline constexpr USHORT SB_LINELEFT = 1;
inline constexpr USHORT SB_LINERIGHT = 2;
inline constexpr USHORT SB_PAGEUP = 3;
inline constexpr USHORT SB_PAGEDOWN = 4;
inline constexpr USHORT SB_PAGELEFT = 3;
inline constexpr USHORT SB_PAGERIGHT = 4;
inline constexpr USHORT SB_SLIDERTRACK = 5;
inline constexpr USHORT SB_SLIDERPOSITION = 6;
inline constexpr USHORT SB_ENDSCROLL = 7;

// System commands (WM_SYSCOMMAND mp1).
inline constexpr USHORT SC_SIZE = 0x8000;
inline constexpr USHORT SC_MOVE = 0x8001;
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_RESTORE = 0x8008;
inline constexpr USHORT SC_HIDE = 0x8011;

// Sources of WM_COMMAND and WM_SYSCOMMAND (mp2 low word).
inline constexpr USHORT CMDSRC_OTHER = 0;
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;

// WM_QUERYDLGCODE results.
inline constexpr ULONG DLGC_ENTRYFIELD = 0x0001;
inline constexpr ULONG DLGC_BUTTON = 0x0002;
inline constexpr ULONG DLGC_RADIOBUTTON = 0x0004;
inline constexpr ULONG DLGC_STATIC = 0x0008;
inline constexpr ULONG DLGC_DEFAULT = 0x0010;     // the default push button
inline constexpr ULONG DLGC_PUSHBUTTON = 0x0020;
inline constexpr ULONG DLGC_CHECKBOX = 0x0040;
inline constexpr ULONG DLGC_SCROLLBAR = 0x0080;
inline constexpr ULONG DLGC_MENU = 0x0100;
inline constexpr ULONG DLGC_TABONCLICK = 0x0200;

// Keyboard (WM_CHAR).
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT KC_PREVDOWN = 0x0080;
inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_BACKTAB = 0x07;
inline constexpr USHORT VK_NEWLINE = 0x08;  // the main Enter key
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0A;
inline constexpr USHORT VK_ALT = 0x0B;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_ENTER = 0x1E;    // the keypad Enter key
inline constexpr USHORT VK_F1 = 0x20;
inline constexpr USHORT VK_F10 = 0x29;
// The Menu key of PC keyboards, which asks for the context menu. The
// system's keyboards had no such key; the code is the stand-in's own.
inline constexpr USHORT VK_CONTEXTMENU = 0x42;

// Mouse hit-test result (mp2 low word of mouse messages).
inline constexpr USHORT HT_NORMAL = 0;

// ---------------------------------------------------------------------------
// Styles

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

// Button styles.
inline constexpr ULONG BS_PUSHBUTTON = 0x0000;
inline constexpr ULONG BS_CHECKBOX = 0x0001;
inline constexpr ULONG BS_AUTOCHECKBOX = 0x0002;
inline constexpr ULONG BS_RADIOBUTTON = 0x0003;
inline constexpr ULONG BS_AUTORADIOBUTTON = 0x0004;
inline constexpr ULONG BS_3STATE = 0x0005;
inline constexpr ULONG BS_AUTO3STATE = 0x0006;
inline constexpr ULONG BS_USERBUTTON = 0x0007;
inline constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
inline constexpr ULONG BS_HELP = 0x0100;
inline constexpr ULONG BS_SYSCOMMAND = 0x0200;
inline constexpr ULONG BS_DEFAULT = 0x0400;
inline constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
inline constexpr ULONG BS_NOBORDER = 0x1000;
inline constexpr ULONG BS_NOCURSORSELECT = 0x2000;

// Static styles (the low bits), combined with DT_ alignment for SS_TEXT.
inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_ICON = 0x0003;
inline constexpr ULONG SS_BITMAP = 0x0004;
inline constexpr ULONG SS_FGNDRECT = 0x0005;
inline constexpr ULONG SS_BKGNDRECT = 0x0007;
inline constexpr ULONG SS_FGNDFRAME = 0x0008;
inline constexpr ULONG SS_BKGNDFRAME = 0x000A;
inline constexpr ULONG SS_PRIMARYSTYLES = 0x001F;
inline constexpr ULONG SS_AUTOSIZE = 0x0040;

// Text drawing flags (also static text styles).
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_TOP = 0x0000;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_RIGHT = 0x0200;
inline constexpr ULONG DT_VCENTER = 0x0400;
inline constexpr ULONG DT_BOTTOM = 0x0800;
inline constexpr ULONG DT_HALFTONE = 0x1000;
inline constexpr ULONG DT_MNEMONIC = 0x2000;
inline constexpr ULONG DT_WORDBREAK = 0x4000;
inline constexpr ULONG DT_ERASERECT = 0x8000;

// Scroll bar styles.
inline constexpr ULONG SBS_HORZ = 0x0000;
inline constexpr ULONG SBS_VERT = 0x0001;
inline constexpr ULONG SBS_THUMBSIZE = 0x0002;
inline constexpr ULONG SBS_AUTOTRACK = 0x0004;

// Menu item styles and attributes.
inline constexpr ULONG MIS_TEXT = 0x0001;
inline constexpr ULONG MIS_BITMAP = 0x0002;
inline constexpr ULONG MIS_SEPARATOR = 0x0004;
inline constexpr ULONG MIS_OWNERDRAW = 0x0008;
inline constexpr ULONG MIS_SUBMENU = 0x0010;
inline constexpr ULONG MIS_SYSCOMMAND = 0x0040;
inline constexpr ULONG MIS_STATIC = 0x0100;
inline constexpr ULONG MIS_BREAK = 0x0400;
inline constexpr ULONG MIA_NODISMISS = 0x0020;
inline constexpr ULONG MIA_FRAMED = 0x1000;
inline constexpr ULONG MIA_CHECKED = 0x2000;
inline constexpr ULONG MIA_DISABLED = 0x4000;
inline constexpr ULONG MIA_HILITED = 0x8000;
inline constexpr USHORT MIT_NONE = 0xFFFF;
inline constexpr USHORT MIT_ERROR = 0xFFFF;

// WinPopupMenu flags.
inline constexpr ULONG PU_NONE = 0x0000;
inline constexpr ULONG PU_POSITIONONITEM = 0x0001;  // the item idItem lies under the point
inline constexpr ULONG PU_HCONSTRAIN = 0x0002;      // kept on the screen horizontally
inline constexpr ULONG PU_VCONSTRAIN = 0x0004;      // kept on the screen vertically
inline constexpr ULONG PU_MOUSEBUTTON1DOWN = 0x0008;// button 1 is down as the menu opens
inline constexpr ULONG PU_MOUSEBUTTON2DOWN = 0x0010;
inline constexpr ULONG PU_SELECTITEM = 0x0020;      // idItem starts selected
inline constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;    // button 1 selects
inline constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
inline constexpr ULONG PU_MOUSEBUTTON3 = 0x0100;
inline constexpr ULONG PU_KEYBOARD = 0x0200;        // the keyboard selects

// WM_TRACKFRAME flags.
inline constexpr ULONG TF_LEFT = 0x0001;
inline constexpr ULONG TF_TOP = 0x0002;
inline constexpr ULONG TF_RIGHT = 0x0004;
inline constexpr ULONG TF_BOTTOM = 0x0008;
inline constexpr ULONG TF_MOVE = 0x000F;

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

// Presentation parameters.
inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;    // 3 bytes: blue, green, red
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLOR = 5;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLOR = 7;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLOR = 9;
inline constexpr ULONG PP_BORDERCOLOR = 13;
inline constexpr ULONG PP_FONTNAMESIZE = 15;      // text "<points>.<face>", e.g. "9.WarpSans"
inline constexpr ULONG PP_USER = 0x8000;
inline constexpr ULONG QPF_NOINHERIT = 0x0001;    // WinQueryPresParam: this window only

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

// Error ids (WinGetLastError, ERRINFO idError).
inline constexpr ERRORID PMERR_OK = 0;
inline constexpr ERRORID PMERR_INVALID_HWND = 0x1001;
inline constexpr ERRORID PMERR_INVALID_HMQ = 0x1002;
inline constexpr ERRORID PMERR_INVALID_HAB = 0x1003;
inline constexpr ERRORID PMERR_INVALID_PARAMETER = 0x1004;
inline constexpr ERRORID PMERR_NO_MSG_QUEUE = 0x1005;        // the thread has no queue
inline constexpr ERRORID PMERR_NOT_IN_A_PM_SESSION = 0x1006; // no WinInitialize
inline constexpr ERRORID PMERR_MSG_QUEUE_ALREADY_EXISTS = 0x1007;
inline constexpr ERRORID PMERR_WRONG_THREAD = 0x1008;
inline constexpr ERRORID PMERR_CLASS_NOT_FOUND = 0x1009;
inline constexpr ERRORID PMERR_RESOURCE_NOT_FOUND = 0x100A;
inline constexpr ERRORID PMERR_QUEUE_FULL = 0x100B;
inline constexpr ERRORID PMERR_INVALID_ID = 0x100C;
inline constexpr ERRORID PMERR_TIMER_NOT_FOUND = 0x100D;
inline constexpr ERRORID PMERR_DISPLAY_FAILED = 0x100E;
inline constexpr ERRORID PMERR_NESTING_TOO_DEEP = 0x100F;

// ---------------------------------------------------------------------------
// Connection and queues

// Connects the calling thread to the window system (the first call also
// starts the display chosen by TORVIS_DISPLAY). Returns an anchor block.
HAB WinInitialize(ULONG flOptions);
// The last WinTerminate closes the display. After the display's connection
// was lost, it ends the process with status EXIT_DISPLAY_LOST (3) instead of
// returning.
//
// The session's end: SIGTERM, SIGHUP or SIGINT, while a thread has the
// display, post WM_QUIT to that thread's queue, as the desktop's shutdown
// does; so does the loss of the display. A second such signal ends the
// process at once.
BOOL WinTerminate(HAB hab);
// One queue per thread; a second call on the same thread fails. cmsg 0 means
// the default size.
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
// Destroys the calling thread's queue; windows of the thread are destroyed
// with it, and sends still waiting for the thread fail.
BOOL WinDestroyMsgQueue(HMQ hmq);

// Waits for the next message of the calling thread (posted, timer, paint,
// input) and returns FALSE once WM_QUIT is read. Sends made to the thread are
// served while it waits. hwndFilter and the range 0..0 mean everything.
BOOL WinGetMsg(HAB hab, QMSG* pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
inline constexpr ULONG PM_REMOVE = 0x0001;
inline constexpr ULONG PM_NOREMOVE = 0x0000;
BOOL WinPeekMsg(HAB hab, QMSG* pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl);
MRESULT WinDispatchMsg(HAB hab, const QMSG* pqmsg);

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
// The procedure's result; 0 when the send fails (stale window, or the
// window's thread has no queue).
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The queue of the calling thread, or NULLHANDLE.
HMQ WinQueryQueue(HAB hab);

// ---------------------------------------------------------------------------
// Windows

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData);
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     const void* pCtlData, const PRESPARAMS* pPresParams);
// A frame with the FCF_ controls as separate child windows (FID_TITLEBAR,
// FID_SYSMENU, FID_MINMAX) and, when pszClientClass is given, a client
// window FID_CLIENT. *pflCreateFlags may be updated.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, ULONG* pflCreateFlags,
                        PCSZ pszClientClass, PCSZ pszTitle, ULONG styleClient, HMODULE hmod,
                        ULONG idResources, HWND* phwndClient);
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

HWND WinQueryActiveWindow(HWND hwndDesktop);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryFocus(HWND hwndDesktop);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus);
// Pointer capture: mouse messages go to hwnd until released (NULLHANDLE).
BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND WinQueryCapture(HWND hwndDesktop);
BOOL WinQueryPointerPos(HWND hwndDesktop, POINTL* pptl);

// Marks part of a window (nullptr: all of it) for repainting; the paint
// happens when the owner thread next reads its queue.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
// Paints what is invalid in the window now (owner thread only).
BOOL WinUpdateWindow(HWND hwnd);

// Timers: WM_TIMER with the id every timeout milliseconds, coalesced (at most
// one pending per timer). Starting a running timer restarts it with the new
// period. Returns the id, 0 on failure.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// Presentation parameters; a change repaints the window (and its children,
// which inherit) at once.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, const void* pbParam);
// Looks for id1 or id2 on the window, then (unless QPF_NOINHERIT) on its
// owners' chain of parents; returns the bytes copied and the id found.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* pulId, ULONG cbBuf, void* pbBuf,
                        ULONG fs);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

// Errors of the calling thread. WinGetErrorInfo returns a record allocated
// for the caller (free it with WinFreeErrorInfo), or nullptr when no error
// is pending; reading it clears the error.
ERRORID WinGetLastError(HAB hab);
ERRINFO* WinGetErrorInfo(HAB hab);
BOOL WinFreeErrorInfo(ERRINFO* perrinfo);

// Accelerators: no tables exist, so loading returns NULLHANDLE.
HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);

// Icons of the registered resources (FCF_ICON and SS_ICON use them).
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);

// ---------------------------------------------------------------------------
// Dialogs

// Creates the dialog of a registered template (or of tmpl), sends WM_INITDLG
// before returning, and returns its frame. The dialog's own handle is known
// to the procedure inside WM_INITDLG.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
HWND WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, const DLGTEMPLATE* tmpl,
                  PVOID pCreateParams);
// Runs the modal loop until WinDismissDlg and returns its result (DID_ERROR
// when the dialog is destroyed otherwise). While it runs the owner takes no
// input, unless the dialog lies inside the owner.
ULONG WinProcessDlg(HWND hwndDlg);
// WinLoadDlg, WinProcessDlg and WinDestroyWindow in one.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT EXPENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---------------------------------------------------------------------------
// Menus

// A menu window built from a registered menu template, owned by hwndFrame.
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
HWND WinCreateMenu(HWND hwndOwner, const MENUTEMPLATE* tmpl);
// Shows the menu at (x, y) in hwndParent's coordinates and returns at once;
// the chosen item is POSTED to hwndOwner as WM_COMMAND (CMDSRC_MENU). A
// click outside or Esc closes it without a command.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem,
                  ULONG fs);

// ---------------------------------------------------------------------------
// Message boxes

// A modal box with the text, the caption, the icon of MB_ICONHAND and the
// buttons of the style; returns the MBID_ of the button that ended it. Works
// before any other window exists.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);
