// The minimise and hide buttons of a frame (WC_MINMAX, FID_MINMAX): two
// square buttons at the right end of the title bar. They ask the frame to
// minimise (or, while it is minimised, to restore) and to hide, through
// WM_SYSCOMMAND; the frame does the rest.
#pragma once

#include "platform/pm/controls/style_painter.h"
#include "platform/pm/pm.h"

namespace controls {

MRESULT EXPENTRY MinMaxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The button rectangles, minimise first, right-aligned squares.
struct MinMaxParts {
  gfx::Rect minimize;
  gfx::Rect hide;
};
MinMaxParts LayoutMinMax(const gfx::Rect& bounds);

}  // namespace controls
