#include "resources/resources.h"

void RegisterResources() {
    // A second registration of an id replaces the first, so repeating this
    // is harmless.
    WinRegisterIconResource(NULLHANDLE, ICON_MAIN, &iconMainTemplate);
    WinRegisterMenuResource(NULLHANDLE, MENU_POPUP, &popupMenuTemplate);
    WinRegisterDialogResource(NULLHANDLE, DLG_MAIN, &mainDialogTemplate);
    WinRegisterDialogResource(NULLHANDLE, DLG_ABOUT, &aboutDialogTemplate);
    WinRegisterDialogResource(NULLHANDLE, DLG_SETUP, &setupDialogTemplate);
    WinRegisterDialogResource(NULLHANDLE, DLG_SOURCES, &sourcesDialogTemplate);
}
