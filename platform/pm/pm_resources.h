// Resources: icons as constant data, the registration of dialog, menu and
// icon resources, icons and (absent) accelerator tables.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pm/pm_dialogs.h"
#include "platform/pm/pm_menus.h"
#include "platform/pm/pm_types.h"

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

// Accelerators: no tables exist, so loading returns NULLHANDLE.
HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);

// Icons of the registered resources (FCF_ICON and SS_ICON use them).
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
