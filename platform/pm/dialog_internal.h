// Building dialogs inside the window system (message boxes use it too).
#pragma once

#include "platform/pm/display/display.h"
#include "platform/pm/pm.h"

namespace pm::core {

// A frame window that behaves as a dialog with the given procedure (nullptr:
// WinDefDlgProc). Position and size in pixels; created hidden.
HWND CreateDialogFrame(HWND parent, HWND owner, PFNWP proc, ULONG style, ULONG fcf, LONG x, LONG y, LONG cx, LONG cy,
                       PCSZ text, USHORT id, const PRESPARAMS* pp, SurfaceKind kind);
// Sends WM_INITDLG, gives the focus (unless the procedure did) and shows
// the dialog when show is set.
void FinishDialog(HWND dlg, HWND focusItem, PVOID params, bool show);

}  // namespace pm::core
