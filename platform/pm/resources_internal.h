// Lookup of registered templates inside the window system.
#pragma once

#include "platform/pm/pm.h"

namespace pm::core {

const DLGTEMPLATE* FindDialogResource(HMODULE hmod, ULONG id);
const MENUTEMPLATE* FindMenuResource(HMODULE hmod, ULONG id);

}  // namespace pm::core
