// The title bar class (WC_TITLEBAR): shows its frame's text, in the active
// colours while the frame is active; pressing button 1 on it drags the frame.
#pragma once

#include "platform/pm/pm.h"

namespace controls {

MRESULT EXPENTRY TitleBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace controls
