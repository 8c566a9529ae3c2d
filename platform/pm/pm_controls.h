// The built-in controls: buttons, statics (and the text drawing flags they
// share), scroll bars: their control data, messages and styles.
#pragma once

#include "platform/pm/pm_types.h"

// Control data of buttons: the initial check and highlight states.
struct BTNCDATA {
    USHORT cb = 6;
    USHORT fsCheckState = 0;
    USHORT fsHiliteState = 0;
};
static_assert(sizeof(BTNCDATA) == 6);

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

// Button messages and notifications.
inline constexpr ULONG BM_CLICK = 0x0120;  // mp1 TRUE: up-click only
inline constexpr ULONG BM_QUERYHILITE = 0x0121;
inline constexpr ULONG BM_SETHILITE = 0x0122;
inline constexpr ULONG BM_QUERYCHECKINDEX = 0x0123;
inline constexpr ULONG BM_QUERYCHECK = 0x0124;  // result 0, 1 or 2
inline constexpr ULONG BM_SETCHECK = 0x0125;    // mp1 state; result the old state
inline constexpr ULONG BM_SETDEFAULT = 0x0126;  // mp1 TRUE: default push button
inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;
inline constexpr USHORT BN_PAINT = 3;

// Scroll bar messages and commands.
inline constexpr ULONG SBM_SETSCROLLBAR = 0x01A0;  // mp1 position, mp2 first | (last << 16)
inline constexpr ULONG SBM_SETPOS = 0x01A1;        // mp1 position
inline constexpr ULONG SBM_QUERYPOS = 0x01A2;
inline constexpr ULONG SBM_QUERYRANGE = 0x01A3;  // result first | (last << 16)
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
