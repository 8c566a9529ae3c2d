#pragma once
// Geometry of the Wayland display, free of any connection so that it can be
// checked without a compositor. Window-system rectangles have their origin
// at the screen's lower left; Wayland's surface coordinates start at the
// surface's top left and count in logical units, factor buffer pixels each.

#include "platform/pm/gfx/geometry.h"

namespace pm::wayland {

struct ScreenPoint {
    int x = 0, y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The window-system screen position of a point at surface-local logical
// (sx, sy) of a surface the window system places at rect.
ScreenPoint SurfaceToScreen(const gfx::Rect& rect, double sx, double sy, double factor);

// Where a popup goes relative to its parent, in the parent's logical
// top-left coordinates: an anchor point inside the parent (as positioners
// want it) and the offset from there to the popup's top-left corner, with
// the popup's logical size.
struct PopupPlacement {
    int anchorX = 0, anchorY = 0;
    int offsetX = 0, offsetY = 0;
    int width = 1, height = 1;
};
PopupPlacement PlacePopup(const gfx::Rect& parent, const gfx::Rect& popup, double factor);

// A buffer side of at least pixels that a buffer scale divides (a
// compositor refuses buffers of a size their scale does not divide).
int PaddedSize(int pixels, int scale);

// How a surface's picture of width x height pixels goes to the compositor.
// With a fractional scale (scale120 > 0, in 120ths, and a viewport to
// show it through) the buffer's pixels are the screen's one to one: buffer
// scale 1, the viewport's destination the picture's size in logical units
// rounded up, and the buffer that destination at the scale (the picture
// and a clear margin of under a pixel), so that the compositor neither
// stretches nor blurs it. Otherwise the buffer carries the whole output
// scale and is padded to a size that scale divides.
struct SurfaceScaling {
    int bufferWidth = 1, bufferHeight = 1;
    int bufferScale = 1;
    bool viewport = false;  // the destination below is set on the viewport
    int logicalWidth = 1, logicalHeight = 1;
    bool operator==(const SurfaceScaling&) const = default;
};
SurfaceScaling ScaleSurface(int width, int height, int scale120, int outputScale);

// Linux input button codes (BTN_LEFT...) to the window system's buttons
// (1 left, 2 right, 3 middle); 0 for others.
int TranslateButton(unsigned code);

}  // namespace pm::wayland
