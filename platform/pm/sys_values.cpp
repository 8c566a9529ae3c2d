// System values: screen size, double-click time and the sizes of the
// controls' parts, scaled for the display.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/pm/core.h"

namespace pm::core {

// Answers from the current display, or without one from fixed values: scale 1, a screen of 0 by 0
// and 500 for the double-click time. Part sizes are multiplied by the scale and rounded, so 3 at
// scale 1.5 becomes 5. Title bar and its buttons take the larger of the scaled 18 and the dialog
// font's height plus a margin, so a tall font still fits. An unknown id gives 0.
LONG SysValue(LONG id) {
    Display* d = TheDisplay();
    float s = d ? d->Scale() : 1.0f;
    auto px = [s](int v) { return LONG(std::lround(v * s)); };
    switch (id) {
    case SV_CXSCREEN: return d ? d->ScreenWidth() : 0;
    case SV_CYSCREEN: return d ? d->ScreenHeight() : 0;
    case SV_DBLCLKTIME: return d ? d->DoubleClickTime() : 500;
    case SV_CXDBLCLK:
    case SV_CYDBLCLK: return px(4);
    case SV_CXBORDER:
    case SV_CYBORDER: return px(1);
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME: return px(3);
    case SV_CYTITLEBAR:
    case SV_CXMINMAXBUTTON:
    case SV_CYMINMAXBUTTON: return std::max<LONG>(px(18), DialogFont().CharHeight() + px(4));
    case SV_CYMENU: return DialogFont().CharHeight() + px(4);
    case SV_CYHSCROLL:
    case SV_CXHSCROLLARROW:
    case SV_CXHSLIDER: return px(16);
    case SV_CXICON:
    case SV_CYICON: return px(32);
    case SV_SWAPBUTTON: return 0;
    }
    return 0;
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

LONG WinQuerySysValue(HWND, LONG iSysValue) { return SysValue(iSysValue); }

PCSZ WinQueryDisplayLibrary(HWND) {
    Display* d = TheDisplay();
    if (!d) return "";
    std::string_view name = d->Name();
    if (name == "x11") return "Xlib";
    if (name == "wayland") return "Wayland";
    return "";
}

ULONG WinQueryWorkAreas(HWND, RECTL* prcl, ULONG cMax) {
    Display* d = TheDisplay();
    if (!d) return 0;
    std::vector<gfx::Rect> areas = d->WorkAreas();
    // A display that reports no areas counts as having one, the whole screen.
    if (areas.empty()) areas.push_back({0, 0, d->ScreenWidth(), d->ScreenHeight()});
    // Fills at most cMax entries, yet the full count is returned, so a null prcl asks for the
    // number alone. Sizes become edges: x 10 with cx 100 gives a right edge of 110.
    for (ULONG i = 0; prcl && i < cMax && i < areas.size(); ++i) {
        const gfx::Rect& r = areas[i];
        prcl[i] = {r.x, r.y, r.x + r.cx, r.y + r.cy};
    }
    return ULONG(areas.size());
}
