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

int LogicalSize(int pixels, int scale120) {
    if (scale120 <= 0) return std::max(1, pixels);
    return std::max(1, int(std::lround(pixels * 120.0 / scale120)));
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
