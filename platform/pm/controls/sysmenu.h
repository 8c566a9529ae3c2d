// The system-menu button of a frame (WC_SYSMENU, FID_SYSMENU): a press opens
// a small menu below it (Restore, Minimize, Hide, Close on a frame with
// minimise and hide buttons, Close alone on a dialog); the chosen command
// goes to the frame as WM_SYSCOMMAND.
#pragma once

#include "platform/pm/pm.h"

namespace controls {

MRESULT EXPENTRY SysMenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace controls
