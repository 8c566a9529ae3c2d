// The static class (WC_STATIC): text laid out by its DT_ style flags, the
// group box, and the icon of a resource. Statics take no input: the core
// routes pointer messages over them to the parent, so a click on a group box
// reaches the dialog.
#pragma once

#include "platform/pm/pm.h"

namespace controls {

MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace controls
