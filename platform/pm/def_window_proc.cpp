// The default window procedure: background painting, WM_CLOSE, and the
// mouse button 2, keys and system commands that a control hands to its owner.

#include "platform/pm/controls/style_painter.h"
#include "platform/pm/core.h"

using namespace pm;
using namespace pm::core;

MRESULT EXPENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: {
        pm::PaintScope p(hwnd);
        if (!p.Ok()) return 0;
        // A frame's client is asked first; TRUE lets the frame's background
        // colour be painted under it, FALSE leaves what the frame painted.
        bool isClient;
        {
            Guard lk(Lock());
            Window* w = Find(hwnd);
            Window* parent = w ? Find(w->parent) : nullptr;
            isClient = w && w->id == FID_CLIENT && parent && parent->cls && parent->cls->name == WC_FRAME;
        }
        RECTL rcl{p.Dirty().x, p.Dirty().y, p.Dirty().Right(), p.Dirty().Top()};
        if (!isClient || WinSendMsg(hwnd, WM_ERASEBACKGROUND, 0, MPFROMP(&rcl)))
            controls::PaintWindowBackground(p.Canvas(), p.Bounds(), pm::BackgroundColor(hwnd));
        return 0;
    }
    case WM_ERASEBACKGROUND: return FALSE;
    case WM_CLOSE: WinPostMsg(hwnd, WM_QUIT, 0, 0); return 0;
    case WM_SETWINDOWPARAMS: pm::Invalidate(hwnd); return TRUE;
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
    case WM_BUTTON2DBLCLK: {
        // A control that has no use for button 2 hands it to its owner, in the
        // owner's coordinates (a right click on a check box opens the dialog's
        // menu).
        HWND owner = 0;
        {
            Guard lk(Lock());
            Window* w = Find(hwnd);
            if (w && w->parent != HWND_DESKTOP && w->owner > HWND_BOTTOM && w->owner == w->parent) owner = w->owner;
        }
        if (!owner) return 0;
        POINTL p{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
        WinMapWindowPoints(hwnd, owner, &p, 1);
        return WinSendMsg(owner, msg, MPFROM2SHORT(USHORT(SHORT(p.x)), USHORT(SHORT(p.y))), mp2);
    }
    case WM_CHAR:
    case WM_SYSCOMMAND: {
        // Unhandled keys and system commands go up to the owner (a dialog, a frame).
        HWND owner = 0;
        {
            Guard lk(Lock());
            Window* w = Find(hwnd);
            if (w && w->parent != HWND_DESKTOP && w->owner > HWND_BOTTOM) owner = w->owner;
        }
        return owner ? WinSendMsg(owner, msg, mp1, mp2) : 0;
    }
    }
    return 0;
}
