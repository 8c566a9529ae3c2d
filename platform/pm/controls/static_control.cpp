/*
 * Paints text, a group box or an icon according to the primary style bits of the window, reading
 * text, style and colours afresh each time, so a change needs no more than an invalidation.
 */
#include "platform/pm/controls/static_control.h"

#include <algorithm>
#include <string>

#include "platform/pm/controls/control_base.h"
#include "platform/pm/controls/style_painter.h"

namespace controls {
namespace {

void Paint(HWND hwnd) {
    pm::PaintScope scope(hwnd);
    if (!scope.Ok()) return;
    ULONG style = pm::WindowStyle(hwnd);
    std::string text = pm::WindowText(hwnd);
    gfx::Canvas& canvas = scope.Canvas();
    switch (style & SS_PRIMARYSTYLES) {
    case SS_TEXT: PaintStaticText(canvas, scope.Bounds(), text, TextStyleOf(hwnd), style); break;
    case SS_GROUPBOX: PaintGroupBox(canvas, scope.Bounds(), text, TextStyleOf(hwnd)); break;
    case SS_ICON: {
        // Pixel art grows by whole steps: at twice the size, the 32-pixel
        // image drawn with pixels of 2 x 2.
        const int size = int(WinQuerySysValue(HWND_DESKTOP, SV_CXICON));
        // A system size of 40 gives step 1 and a 40-pixel image; sizes below 32 would divide to 0
        // and are held at step 1.
        const int step = std::max(1, size / 32);
        // The window text names the icon resource. When no bitmap is found, nothing is drawn.
        if (std::shared_ptr<const gfx::Bitmap> icon = pm::IconBitmap(0, pm::ResourceIdFromText(text), size / step)) {
            PaintIcon(canvas, scope.Bounds(), *icon, step);
        }
        break;
    }
    default: break;
    }
}

}  // namespace

MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_QUERYDLGCODE: return DLGC_STATIC;
    // These messages still go on to the default procedure after the repaint has been requested.
    case WM_ENABLE:
    case WM_SETWINDOWPARAMS:
    case WM_PRESPARAMCHANGED: pm::Invalidate(hwnd); break;
    default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace controls
