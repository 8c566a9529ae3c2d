// The state record of frame windows, dialogs included. Owner thread: made
// in WM_CREATE and read and changed on the frame's own thread only (other
// threads reach it through RunOnOwner); fcf, hmod and idResources are set
// before the frame is shown and never change.
#pragma once

#include "platform/pm/pm.h"
#include "platform/pm/pm_internal.h"

namespace pm::core {

struct FrameState : ControlState {
    ULONG fcf = 0;     // FCF_ flags it was created with
    HMODULE hmod = 0;  // module of its resources (icon)
    USHORT idResources = 0;
    // The desktop draws the frame's title bar and edge (a compositor's
    // server-side decorations): the frame's own controls take no room.
    bool desktopDecorated = false;
    // Dialogs.
    bool isDialog = false;
    bool dismissed = false;
    ULONG result = DID_ERROR;
    HWND lastFocus = 0;  // the item that had the focus when the dialog lost it
};

}  // namespace pm::core
