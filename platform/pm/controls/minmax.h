// The minimise, maximise and hide buttons of a frame (WC_MINMAX,
// FID_MINMAX): square buttons at the right end of the title bar, those its
// MMS_ style names, left to right. Each asks the frame through WM_SYSCOMMAND
// (minimise becomes restore while the frame is minimised); the frame does the
// rest.
#pragma once

#include <vector>

#include "platform/pm/controls/style_painter.h"
#include "platform/pm/pm.h"

namespace controls {

MRESULT EXPENTRY MinMaxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

enum class FrameButton { MINIMIZE, MAXIMIZE, HIDE };
struct FrameButtonPart {
    FrameButton button;
    gfx::Rect rect;
};
// The buttons a WC_MINMAX style shows, right-aligned squares in bounds.
std::vector<FrameButtonPart> LayoutMinMax(const gfx::Rect& bounds, ULONG style);

}  // namespace controls
