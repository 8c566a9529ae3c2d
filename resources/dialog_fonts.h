// Presentation parameters shared by the dialog templates.
#pragma once

#include "platform/pm/pm.h"

// Every dialog frame carries this one.
inline constexpr PRESPARAM dialogFramePresParams[] = {
    {PP_USER, "10.System Proportional Non-ISO"},
};
// A "9.WarpSans" item font.
inline constexpr PRESPARAM warpSans9[] = {
    {PP_FONTNAMESIZE, "9.WarpSans"},
};
