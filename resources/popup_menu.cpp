// MENU_POPUP: the main sensor window's popup menu with its "Views" submenu.
// No item starts checked or disabled; the window sets the check marks each
// time it shows the menu.
#include "resources/resources.h"

namespace {

constexpr USHORT SEPARATOR_ID = 0xFFFF;

constexpr MTITEM viewsItems[] = {
    {CMD_VIEW_ALL, MIS_TEXT, 0, "All"},
    {CMD_VIEW_VOLTAGES, MIS_TEXT, 0, "Voltages"},
    {CMD_VIEW_TEMPERATURES, MIS_TEXT, 0, "Temperatures"},
    {CMD_VIEW_FANS, MIS_TEXT, 0, "Fans"},
    {CMD_VIEW_FANS_TEMP, MIS_TEXT, 0, "Fans & Temp"},
};

}  // namespace

const MENUTEMPLATE viewsMenuTemplate = {viewsItems};

namespace {

const MTITEM popupItems[] = {
    {CMD_SETUP, MIS_TEXT, 0, "~Setup..."},
    {CMD_SOURCES, MIS_TEXT, 0, "S~ources..."},
    {CMD_VIEWS, MIS_TEXT | MIS_SUBMENU, 0, "Views", &viewsMenuTemplate},
    {SEPARATOR_ID, MIS_SEPARATOR, MIA_DISABLED, ""},
    {CMD_ALWAYS_ON_TOP, MIS_TEXT, 0, "Always on to~p"},
    {CMD_TITLEBAR, MIS_TEXT, 0, "~Titlebar"},
    {CMD_HIDDEN, MIS_TEXT, 0, "~Hidden"},
    {SEPARATOR_ID, MIS_SEPARATOR, MIA_DISABLED, ""},
    {CMD_ABOUT, MIS_TEXT, 0, "~About"},
    {SEPARATOR_ID, MIS_SEPARATOR, MIA_DISABLED, ""},
    {CMD_EXIT, MIS_TEXT, 0, "E~xit"},
};

}  // namespace

const MENUTEMPLATE popupMenuTemplate = {popupItems};
