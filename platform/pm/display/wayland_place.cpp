#include "platform/pm/display/wayland_place.h"

#include <algorithm>
#include <cmath>

namespace pm::wayland {

ScreenPoint SurfaceToScreen(const gfx::Rect& rect, double sx, double sy, double factor) {
    // Rows of the surface run down from its top row, which is the window
    // system's row rect.Top() - 1.
    int px = int(std::floor(sx * factor));
    int py = int(std::floor(sy * factor));
    return {rect.x + px, rect.Top() - 1 - py};
}

PopupPlacement PlacePopup(const gfx::Rect& parent, const gfx::Rect& popup, double factor) {
    if (!(factor > 0)) factor = 1;
    PopupPlacement p;
    // The popup's top-left corner in the parent's top-left pixels.
    int dx = popup.x - parent.x;
    int dy = parent.Top() - popup.Top();
    int lx = int(std::lround(dx / factor));
    int ly = int(std::lround(dy / factor));
    int pw = std::max(1, int(std::lround(parent.cx / factor)));
    int ph = std::max(1, int(std::lround(parent.cy / factor)));
    p.anchorX = std::clamp(lx, 0, pw - 1);
    p.anchorY = std::clamp(ly, 0, ph - 1);
    p.offsetX = lx - p.anchorX;
    p.offsetY = ly - p.anchorY;
    p.width = std::max(1, int(std::lround(popup.cx / factor)));
    p.height = std::max(1, int(std::lround(popup.cy / factor)));
    return p;
}

int PaddedSize(int pixels, int scale) {
    if (scale <= 1) return pixels;
    return (pixels + scale - 1) / scale * scale;
}

SurfaceScaling ScaleSurface(int width, int height, int scale120, int outputScale) {
    SurfaceScaling out;
    width = std::max(1, width);
    height = std::max(1, height);
    if (scale120 > 0) {
        // Logical units rounded up; the compositor's device size of them is
        // round(units * scale), which the buffer matches exactly.
        auto units = [scale120](int pixels) { return int((pixels * 120LL + scale120 - 1) / scale120); };
        auto device = [scale120](int logical) { return int((logical * (long long)scale120 + 60) / 120); };
        out.viewport = true;
        out.bufferScale = 1;
        out.logicalWidth = units(width);
        out.logicalHeight = units(height);
        out.bufferWidth = std::max(width, device(out.logicalWidth));
        out.bufferHeight = std::max(height, device(out.logicalHeight));
        return out;
    }
    out.bufferScale = std::max(1, outputScale);
    out.bufferWidth = PaddedSize(width, out.bufferScale);
    out.bufferHeight = PaddedSize(height, out.bufferScale);
    out.logicalWidth = out.bufferWidth / out.bufferScale;
    out.logicalHeight = out.bufferHeight / out.bufferScale;
    return out;
}

int TranslateButton(unsigned code) {
    switch (code) {
    case 0x110: return 1;  // BTN_LEFT
    case 0x111: return 2;  // BTN_RIGHT
    case 0x112: return 3;  // BTN_MIDDLE
    default: return 0;
    }
}

}  // namespace pm::wayland
