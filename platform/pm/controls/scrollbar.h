// The scroll bar class (WC_SCROLLBAR), horizontal: arrows, trough and thumb,
// reporting to its owner with WM_HSCROLL. At the end of a thumb drag the bar
// keeps the thumb where it was released: it takes that position itself
// before it reports SB_SLIDERPOSITION, so an owner that only reads the
// position back sees the value the user chose.
#pragma once

#include "platform/pm/controls/style_painter.h"
#include "platform/pm/pm.h"

namespace controls {

MRESULT EXPENTRY ScrollBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The parts of a scroll bar of this size with the thumb at pos of first..last.
ScrollBarParts LayoutScrollBar(const gfx::Rect& bounds, int first, int last, int pos);

}  // namespace controls
