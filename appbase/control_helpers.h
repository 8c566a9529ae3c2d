// Helpers that drive a dialog's controls by identifier, a short beep, and the
// one routine that shows a window-system error to the user. They keep no state.
// Every helper taking (parent, id) looks the control up with WinWindowFromID;
// a wrong id yields NULLHANDLE and the call on it fails without effect.
#pragma once

#include <optional>
#include <string>

#include "platform/os/os_types.h"
#include "platform/pm/pm.h"

// 1000 Hz for 100 ms.
void Beep();

// BM_SETCHECK with the state (0 unchecked, 1 checked, 2 indeterminate).
void SetCheck(HWND parent, USHORT id, BYTE state);
// True only when BM_QUERYCHECK answers exactly 1 (indeterminate reads false).
// Also called from the monitor thread; the send is served by the owner.
bool IsChecked(HWND parent, USHORT id);

// Sets or clears the check mark of a menu item, searching submenus too. Takes
// the menu window itself, not a parent.
void SetMenuItemChecked(HWND menu, USHORT itemId, bool checked);

// WinEnableWindow of the control; any non-zero byte enables.
void EnableControl(HWND parent, USHORT id, BYTE enable);
bool IsControlEnabled(HWND parent, USHORT id);

// True when point (x low word, y high word, as a mouse message's mp1) lies
// inside the control's rectangle in the parent's coordinates, all four edges
// included.
bool ControlContainsPoint(HWND parent, USHORT id, MPARAM point);

// Shows the last window-system error of anchorBlock in a box titled
// "Error Returned"; shows nothing when no error is pending.
void ReportPmError();

// The text of the calling thread's last window-system error, which reading
// clears; nullopt when none is pending.
std::optional<std::string> TakePmErrorText();

// The "Error Returned" box with a text of the caller's, owned by the window
// active at that moment. For an error that another thread met.
void ReportErrorText(const char* text);
