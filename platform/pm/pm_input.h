// Keyboard and mouse: the WM_CHAR flags and virtual keys, the hit-test
// result, the active window, the focus, the pointer capture and position.
#pragma once

#include "platform/pm/pm_types.h"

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
inline constexpr USHORT VK_ENTER = 0x1E;  // the keypad Enter key
inline constexpr USHORT VK_F1 = 0x20;
inline constexpr USHORT VK_F10 = 0x29;
// The Menu key of PC keyboards, which asks for the context menu. The
// system's keyboards had no such key; the code is the stand-in's own.
inline constexpr USHORT VK_CONTEXTMENU = 0x42;

// Mouse hit-test result (mp2 low word of mouse messages).
inline constexpr USHORT HT_NORMAL = 0;

HWND WinQueryActiveWindow(HWND hwndDesktop);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryFocus(HWND hwndDesktop);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus);
// Pointer capture: mouse messages go to hwnd until released (NULLHANDLE).
BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND WinQueryCapture(HWND hwndDesktop);
BOOL WinQueryPointerPos(HWND hwndDesktop, POINTL* pptl);
