// The window messages, the system commands and the sources of WM_COMMAND.
#pragma once

#include "platform/pm/pm_types.h"

inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;  // mp1 control data, mp2 0
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;  // mp1 TRUE enabled
inline constexpr ULONG WM_SHOW = 0x0005;    // mp1 TRUE shown
inline constexpr ULONG WM_MOVE = 0x0006;
inline constexpr ULONG WM_SIZE = 0x0007;  // mp1 old cx|cy, mp2 new cx|cy
inline constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0008;
inline constexpr ULONG WM_SETWINDOWPARAMS = 0x000B;  // the window text changed (mp1 0)
inline constexpr ULONG WM_ACTIVATE = 0x000D;         // mp1 low word 1/0, mp2 the window
inline constexpr ULONG WM_SETFOCUS = 0x000F;         // mp1 other window, mp2 TRUE gaining
inline constexpr ULONG WM_COMMAND = 0x0020;          // mp1 id, mp2 CMDSRC_ | (pointer << 16)
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;       // mp1 SC_ command, mp2 CMDSRC_
inline constexpr ULONG WM_HELP = 0x0022;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_TIMER = 0x0024;  // mp1 timer id
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_CONTROL = 0x0030;  // mp1 id | (notify code << 16), mp2 control
inline constexpr ULONG WM_VSCROLL = 0x0031;
inline constexpr ULONG WM_HSCROLL = 0x0032;           // mp1 id, mp2 pos | (SB_ command << 16)
inline constexpr ULONG WM_INITMENU = 0x0033;          // mp1 menu id, mp2 menu window
inline constexpr ULONG WM_MENUSELECT = 0x0034;        // mp1 item id | (selected << 16), mp2 menu
inline constexpr ULONG WM_MENUEND = 0x0035;           // mp1 menu id, mp2 menu window
inline constexpr ULONG WM_QUERYDLGCODE = 0x003A;      // result DLGC_ flags
inline constexpr ULONG WM_INITDLG = 0x003B;           // mp1 focus window, mp2 create params
inline constexpr ULONG WM_MINMAXFRAME = 0x0046;       // mp1 PSWP (SWP_MINIMIZE or SWP_RESTORE)
inline constexpr ULONG WM_TRACKFRAME = 0x0047;        // mp1 TF_ flags
inline constexpr ULONG WM_ERASEBACKGROUND = 0x004F;   // mp2 PRECTL; TRUE: the frame erases
inline constexpr ULONG WM_PRESPARAMCHANGED = 0x005E;  // mp1 the PP_ id
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;         // mouse: mp1 x | (y << 16) window coords,
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;       //   mp2 hit test | (KC_ flags << 16)
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0074;
inline constexpr ULONG WM_BUTTON2UP = 0x0075;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
inline constexpr ULONG WM_CHAR = 0x007A;  // mp1 KC_ | (repeat << 16) | (scan << 24),
                                          // mp2 char | (VK_ << 16)
inline constexpr ULONG WM_USER = 0x1000;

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
