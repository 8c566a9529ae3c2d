// Positions and sizes: WinSetWindowPos and the order of its steps, moving
// and sizing, the window's place on its top-level window and on the screen.

#include <algorithm>

#include "platform/pm/core.h"
#include "platform/pm/window_pos_steps.h"

namespace pm::core {

// Climbs to the ancestor whose parent is the desktop, which may be w itself. Gives null for the
// desktop, the object window, anything below the object window and a chain that breaks off. The
// caller holds the lock, since Find reads the table.
Window* TopLevelOf(Window* w) {
    while (w && w->hwnd > HWND_OBJECT) {
        if (w->parent == HWND_DESKTOP) return w;
        w = Find(w->parent);
    }
    return nullptr;
}

// Every window from w up to its top-level window must have WS_VISIBLE. Only the top-level window's
// minimized flag counts; that of a child is not looked at.
bool IsOnScreen(Window* w) {
    Window* top = TopLevelOf(w);
    if (!top || top->minimized) return false;
    for (Window* p = w; p && p->hwnd > HWND_OBJECT; p = Find(p->parent))
        if (!(p->style & WS_VISIBLE)) return false;
    return true;
}

// Adds up positions relative to each parent and stops before the top-level window, whose own
// position is left out. A child at 10,20 in a pane at 5,30 of a top-level window gives 15,50; the
// top-level window itself gives 0,0.
void OffsetInTopLevel(Window* w, LONG* dx, LONG* dy) {
    *dx = 0;
    *dy = 0;
    while (w && w->hwnd > HWND_OBJECT && w->parent != HWND_DESKTOP) {
        *dx += w->x;
        *dy += w->y;
        w = Find(w->parent);
    }
}

// Adds the top-level window's position to the offset inside it: an offset of 15,50 in a window at
// 100,200 gives 115,250. The desktop is the origin, 0,0. Fails for windows that do not descend
// from the desktop.
bool ScreenOrigin(Window* w, LONG* sx, LONG* sy) {
    *sx = 0;
    *sy = 0;
    if (w && w->hwnd == HWND_DESKTOP) return true;
    Window* top = TopLevelOf(w);
    if (!top) return false;
    OffsetInTopLevel(w, sx, sy);
    *sx += top->x;
    *sy += top->y;
    return true;
}

bool MoveSizeStep(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fl, bool top, Display* d) {
    LONG oldcx = 0, oldcy = 0, newcx = 0, newcy = 0;
    bool sized = false, changed = false;
    gfx::Rect geometry;
    {
        Guard lk(Lock());
        Window* w = Find(hwnd);
        if (!w) return false;
        // Without SWP_MOVE or SWP_SIZE the arguments are ignored and the current values stand in,
        // so the comparisons below see no change in that part.
        LONG nx = (fl & SWP_MOVE) ? x : w->x, ny = (fl & SWP_MOVE) ? y : w->y;
        // A negative size becomes 0, so -5 is stored as 0.
        LONG ncx = (fl & SWP_SIZE) ? std::max<LONG>(cx, 0) : w->cx;
        LONG ncy = (fl & SWP_SIZE) ? std::max<LONG>(cy, 0) : w->cy;
        oldcx = w->cx;
        oldcy = w->cy;
        sized = ncx != w->cx || ncy != w->cy;
        changed = sized || nx != w->x || ny != w->y;
        if (changed) {
            Window* p = Find(w->parent);
            gfx::Rect old{w->x, w->y, w->cx, w->cy};
            // The area being left is marked in the parent while w still holds the old rectangle. A
            // top-level window has no parent to repaint.
            if (!top && p) InvalidateLocked(p, &old);
            w->x = nx;
            w->y = ny;
            w->cx = ncx;
            w->cy = ncy;
            // A new size makes the old damage meaningless, so it is dropped before the whole
            // window is marked below. Clearing afterwards could discard that new request.
            if (top && sized && w->surface) {
                w->surface->Resize(ncx, ncy, gfx::Opaque(gfx::DIALOG_BACKGROUND));
                w->dirty.Clear();
            }
            InvalidateLocked(w, nullptr);
            geometry = {nx, ny, ncx, ncy};
        }
        newcx = w->cx;
        newcy = w->cy;
    }
    // The display and the window procedure are called with values copied under the lock, after it
    // is let go.
    if (changed && top && d) d->SetGeometry(hwnd, geometry);
    // A pure move sends no WM_SIZE. The first parameter carries the old width and height, the
    // second the new ones, each as 16 bits.
    if (sized)
        CallProc(hwnd, WM_SIZE, MPFROM2SHORT(USHORT(oldcx), USHORT(oldcy)), MPFROM2SHORT(USHORT(newcx), USHORT(newcy)));
    return true;
}

// Runs the steps in a fixed order and stops at the first that returns false; what earlier steps
// changed stays changed. Each step takes the lock for itself, because window procedures run
// between them and may alter or destroy the window.
BOOL SetWindowPosNow(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    Display* d = TheDisplay();
    bool top = false;
    {
        Guard lk(Lock());
        Window* w = Find(hwnd);
        if (!w || hwnd <= HWND_BOTTOM) {
            SetError(PMERR_INVALID_HWND, "WinSetWindowPos: no such window");
            return FALSE;
        }
        AssertOwnerThread(w);
        top = w->parent == HWND_DESKTOP;
    }
    if (!MinimizeRestoreStep(hwnd, fl, top, d)) return FALSE;
    if ((fl & (SWP_MOVE | SWP_SIZE)) && !MoveSizeStep(hwnd, x, y, cx, cy, fl, top, d)) return FALSE;
    if ((fl & SWP_ZORDER) && !ZOrderStep(hwnd, behind, top, d)) return FALSE;
    if (!ShowHideStep(hwnd, fl, top, d)) return FALSE;
    // Activation goes to the top-level window that holds hwnd, so naming a child activates its
    // outermost window. Without one, this is skipped and the call still succeeds.
    if (fl & SWP_ACTIVATE) {
        HWND t = 0;
        {
            Guard lk(Lock());
            Window* w = Find(hwnd);
            if (Window* tw = TopLevelOf(w)) t = tw->hwnd;
        }
        if (t) SetActiveNow(t, false);
    }
    return TRUE;
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

// The arguments are captured by value, so the work can run on the owner thread without referring
// to this call's stack.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    bool ok = false;
    MRESULT r = RunOnOwner(
        hwnd, [=] { return MRESULT(SetWindowPosNow(hwnd, hwndInsertBehind, x, y, cx, cy, fl)); }, &ok);
    return ok && r ? TRUE : FALSE;
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* pswp) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w || !pswp) {
        SetError(PMERR_INVALID_HWND, "WinQueryWindowPos: no such window");
        return FALSE;
    }
    *pswp = SWP{};
    pswp->x = w->x;
    pswp->y = w->y;
    pswp->cx = w->cx;
    pswp->cy = w->cy;
    pswp->hwnd = hwnd;
    // Either SWP_SHOW or SWP_HIDE is set, from the window's own style bit: a visible child of a
    // hidden parent still reports SWP_SHOW.
    pswp->fl = ((w->style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE) | (w->minimized ? SWP_MINIMIZE : 0);
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* prcl) {
    Guard lk(Lock());
    Window* w = Find(hwnd);
    if (!w || !prcl || hwnd == HWND_OBJECT) {
        SetError(PMERR_INVALID_HWND, "WinQueryWindowRect: no such window");
        return FALSE;
    }
    // The desktop's size comes from the system values, not from its record in the table. Other
    // windows give a rectangle starting at 0,0 in their own coordinates.
    if (hwnd == HWND_DESKTOP) {
        lk.unlock();
        *prcl = RECTL{0, 0, SysValue(SV_CXSCREEN), SysValue(SV_CYSCREEN)};
        return TRUE;
    }
    *prcl = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}

BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, POINTL* prgptl, LONG cwpt) {
    Guard lk(Lock());
    LONG fx, fy, tx, ty;
    // Both origins are worked out before a point is touched, so a failure leaves the whole array
    // as it was.
    if (!prgptl || !ScreenOrigin(Find(hwndFrom), &fx, &fy) || !ScreenOrigin(Find(hwndTo), &tx, &ty)) {
        SetError(PMERR_INVALID_HWND, "WinMapWindowPoints: a window is not on the screen");
        return FALSE;
    }
    // Points are changed in place by the distance between the two origins. From a window at
    // 100,200 to one at 40,50, the point 5,5 becomes 65,155. A count of zero or less changes
    // nothing.
    for (LONG i = 0; i < cwpt; ++i) {
        prgptl[i].x += fx - tx;
        prgptl[i].y += fy - ty;
    }
    return TRUE;
}
