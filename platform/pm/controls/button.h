// The button class (WC_BUTTON): push buttons, check boxes (two- and
// three-state, plain and automatic) and radio buttons (plain and automatic,
// exclusive within their WS_GROUP group).
#pragma once

#include "platform/pm/pm.h"

namespace controls {

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace controls
