#include "platform/pm/controls/titlebar.h"

#include <string>

#include "platform/pm/controls/control_base.h"
#include "platform/pm/controls/style_painter.h"

namespace controls {
namespace {

void Paint(HWND hwnd) {
    pm::PaintScope scope(hwnd);
    if (!scope.Ok()) return;
    // The frame passes its text on to its title bar; a title bar made without
    // one shows the frame's.
    std::string text = pm::WindowText(hwnd);
    if (text.empty()) text = pm::WindowText(pm::FrameOf(hwnd));
    PaintTitleBar(scope.Canvas(), scope.Bounds(), text, pm::WindowFont(hwnd), pm::IsActiveTopLevel(hwnd));
}

}  // namespace

MRESULT EXPENTRY TitleBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (IsUserInput(msg) && !WinIsWindowEnabled(hwnd)) return 0;
    switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
        // The frame follows the pointer until the button is released.
        HWND frame = pm::FrameOf(hwnd);
        if (frame != NULLHANDLE) WinSendMsg(frame, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), 0);
        return TRUE;
    }
    case WM_ACTIVATE:
    case WM_SETWINDOWPARAMS:
    case WM_PRESPARAMCHANGED: pm::Invalidate(hwnd); break;
    default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace controls
