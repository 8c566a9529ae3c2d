// The steps of SetWindowPosNow, in the order it takes them: minimise or
// restore, move or size, z-order, show or hide (then activation). Owner
// thread, lock NOT held; each returns false when the window went away on the
// way, which makes the whole call fail.
#pragma once

#include "platform/pm/core.h"

namespace pm::core {

bool MinimizeRestoreStep(HWND hwnd, ULONG fl, bool top, Display* d);
bool MoveSizeStep(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fl, bool top, Display* d);
bool ZOrderStep(HWND hwnd, HWND behind, bool top, Display* d);
bool ShowHideStep(HWND hwnd, ULONG fl, bool top, Display* d);

}  // namespace pm::core
