// The main sensor window: the dialog DLG_MAIN inside the frame's client, with
// one automatic check box per channel in three group boxes. It owns the
// refresh timer, the popup menu, the views, the window options, the About
// box, the setup dialog and Exit, and the mouse gestures.
#pragma once

#include "platform/pm/pm.h"

inline constexpr ULONG REFRESH_TIMER_ID = 2000;

// Loads the dialog into client, runs it modally until Exit, stores the check
// box states into the settings and destroys the dialog.
void RunMainDialog(HWND frame, HWND client, bool startHidden);

// The two halves around the modal loop. LoadMainDialog binds the frame and
// loads the dialog (WM_INITDLG runs inside) and returns it; EndMainDialog
// stores the check states and destroys it.
HWND LoadMainDialog(HWND frame, HWND client, bool startHidden);
void EndMainDialog(HWND dialog);

MRESULT EXPENTRY MainDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// The popup menu of the last right click (loaded anew for every popup, and
// the one before destroyed then), NULLHANDLE before the first.
extern HWND popupMenuWindow;
