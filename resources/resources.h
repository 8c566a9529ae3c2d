// The program's user-interface resources as constant data: the icon, the
// popup menu and the three dialog templates, and their registration with the
// window system under the program file (module NULLHANDLE).
#pragma once

#include <string>
#include <string_view>

#include "platform/pm/pm.h"
#include "resources/resource_ids.h"

// ICON_MAIN: 32x32 and 40x40 images, hotspot in the centre.
extern const ICONTEMPLATE iconMainTemplate;
// MENU_POPUP and its "Views" submenu.
extern const MENUTEMPLATE popupMenuTemplate;
extern const MENUTEMPLATE viewsMenuTemplate;
// DLG_MAIN, DLG_ABOUT, DLG_SETUP, DLG_SOURCES.
extern const DLGTEMPLATE mainDialogTemplate;
extern const DLGTEMPLATE aboutDialogTemplate;
extern const DLGTEMPLATE setupDialogTemplate;
extern const DLGTEMPLATE sourcesDialogTemplate;

// The three lines of the About box, joined by line feeds, as the template
// holds them (no display named).
extern const char aboutText[];
// The same, crediting the library the windows are shown with (none when
// displayLibrary is empty).
std::string AboutText(std::string_view displayLibrary);

// Makes every resource above findable by id (WinLoadDlg, WinDlgBox,
// WinLoadMenu, FCF_ICON, SS_ICON). Called once at start-up, before the frame
// is created; calling it again changes nothing.
void RegisterResources();
