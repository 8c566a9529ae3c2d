// Menus: templates as constant data, menu messages, item styles and
// attributes, loading and popping up.
#pragma once

#include <span>

#include "platform/pm/pm_types.h"

struct MENUTEMPLATE;

struct MTITEM {
    USHORT id = 0;
    ULONG style = 0;                        // MIS_ flags
    ULONG attribute = 0;                    // MIA_ flags
    PCSZ text = "";                         // "~" marks the mnemonic
    const MENUTEMPLATE* submenu = nullptr;  // with MIS_SUBMENU
};

struct MENUTEMPLATE {
    std::span<const MTITEM> items;
};

// Menu messages.
inline constexpr ULONG MM_INSERTITEM = 0x0180;
inline constexpr ULONG MM_DELETEITEM = 0x0181;
inline constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
inline constexpr ULONG MM_ENDMENUMODE = 0x0186;    // closes a popup without a command
inline constexpr ULONG MM_SELECTITEM = 0x0189;     // mp1 id | (include submenus << 16),
                                                   // mp2 high word TRUE: choose it
inline constexpr ULONG MM_SETITEMTEXT = 0x018E;    // mp1 id, mp2 PCSZ
inline constexpr ULONG MM_QUERYITEMATTR = 0x0191;  // mp1 id | (include submenus << 16), mp2 mask
inline constexpr ULONG MM_SETITEMATTR = 0x0192;    // mp1 id | (include submenus << 16),
                                                   // mp2 mask | (values << 16)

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
inline constexpr ULONG PU_POSITIONONITEM = 0x0001;    // the item idItem lies under the point
inline constexpr ULONG PU_HCONSTRAIN = 0x0002;        // kept on the screen horizontally
inline constexpr ULONG PU_VCONSTRAIN = 0x0004;        // kept on the screen vertically
inline constexpr ULONG PU_MOUSEBUTTON1DOWN = 0x0008;  // button 1 is down as the menu opens
inline constexpr ULONG PU_MOUSEBUTTON2DOWN = 0x0010;
inline constexpr ULONG PU_SELECTITEM = 0x0020;    // idItem starts selected
inline constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;  // button 1 selects
inline constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
inline constexpr ULONG PU_MOUSEBUTTON3 = 0x0100;
inline constexpr ULONG PU_KEYBOARD = 0x0200;  // the keyboard selects

// A menu window built from a registered menu template, owned by hwndFrame.
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
HWND WinCreateMenu(HWND hwndOwner, const MENUTEMPLATE* tmpl);
// Shows the menu at (x, y) in hwndParent's coordinates and returns at once;
// the chosen item is POSTED to hwndOwner as WM_COMMAND (CMDSRC_MENU). A
// click outside or Esc closes it without a command.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs);
