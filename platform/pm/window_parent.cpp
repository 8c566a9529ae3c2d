// Parents and owners: moving a window under another parent (the desktop
// gives it a surface, leaving the desktop takes it away) and changing its owner.

#include <algorithm>

#include "platform/pm/core.h"

namespace pm::core {

namespace {

// Walks up from w through the parent links, with w itself counted. WinSetParent passes the new
// parent as w: if A holds B, moving A under B walks B, then A, and finds the loop. Moving A under
// A is caught on the first pass.
bool IsDescendant(Window* w, HWND ancestor) REQUIRES(Lock()) {
    for (Window* p = w; p; p = Find(p->parent)) {
        if (p->hwnd == ancestor) return true;
        // The desktop and the object window are roots, so the walk ends there. The comparison
        // above runs first, so a root can still match as the ancestor.
        if (p->hwnd <= HWND_OBJECT) break;
    }
    return false;
}

bool IsFrameClass(Window* w) REQUIRES(Lock()) { return w && w->cls && w->cls->name == WC_FRAME; }

}  // namespace

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw) {
    bool ok = false;
    MRESULT r = RunOnOwner(
        hwnd,
        [=]() -> MRESULT {
            HWND oldParent = 0;
            bool wasTop = false, willTop = false;
            {
                Guard lk(Lock());
                Window* w = Find(hwnd);
                Window* np = Find(hwndNewParent);
                if (!w || !np || hwnd <= HWND_BOTTOM || hwndNewParent == HWND_TOP || hwndNewParent == HWND_BOTTOM ||
                    IsDescendant(np, hwnd)) {
                    SetError(PMERR_INVALID_HWND, "WinSetParent: no such window, or a loop");
                    return FALSE;
                }
                oldParent = w->parent;
                // Returning here leaves the child list alone, so the window keeps its place among
                // its siblings. It also means that wasTop and willTop below can never both be
                // true.
                if (oldParent == hwndNewParent) return TRUE;
                Window* op = Find(oldParent);
                if (op) {
                    // Must run before w->parent changes, because IsOnScreen follows that link to
                    // tell whether the old parent has anything to repaint.
                    if (IsOnScreen(w) && op->hwnd > HWND_OBJECT) {
                        gfx::Rect r{w->x, w->y, w->cx, w->cy};
                        InvalidateLocked(op, &r);
                    }
                    auto& v = op->children;
                    v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
                }
                // The end of the child list is the top of the z-order (QW_TOP reads it), so a
                // moved window lands above its new siblings.
                np->children.push_back(hwnd);
                w->parent = hwndNewParent;
                wasTop = oldParent == HWND_DESKTOP;
                willTop = hwndNewParent == HWND_DESKTOP;
                // The call gets the guard itself, and w is not used after it: the window is looked
                // up again below, and no repaint is requested if it is gone.
                if (willTop && !wasTop) CreateSurfaceLocked(lk, w);
                if (wasTop && !willTop) {
                    w->surfaceCreated = false;
                    w->surface.reset();
                }
                if (Window* again = Find(hwnd); again && fRedraw) InvalidateLocked(again, nullptr);
            }
            if (wasTop && !willTop) DestroySurface(hwnd);
            if (willTop && !wasTop)
                if (Display* d = TheDisplay()) {
                    Guard lk(Lock());
                    Window* w = Find(hwnd);
                    // Visibility is copied under the lock, which is then let go before the display
                    // is called.
                    bool vis = w && (w->style & WS_VISIBLE);
                    lk.unlock();
                    if (vis) d->Show(hwnd, true);
                }
            // Both parents are looked up afresh, as either may have gone while the lock was free.
            // FormatFrame runs without the lock, for the frame that lost the child and for the one
            // that gained it.
            Guard lk(Lock());
            Window* op = Find(oldParent);
            Window* np = Find(hwndNewParent);
            bool opFrame = IsFrameClass(op), npFrame = IsFrameClass(np);
            lk.unlock();
            if (opFrame) FormatFrame(oldParent);
            if (npFrame) FormatFrame(hwndNewParent);
            return TRUE;
        },
        &ok);
    return ok && r ? TRUE : FALSE;
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w || (hwndNewOwner > HWND_BOTTOM && !Find(hwndNewOwner))) {
        SetError(PMERR_INVALID_HWND, "WinSetOwner: no such window");
        return FALSE;
    }
    // Handles up to HWND_BOTTOM, the desktop among them, are stored as no owner, so passing
    // HWND_DESKTOP gives owner 0.
    w->owner = hwndNewOwner > HWND_BOTTOM ? hwndNewOwner : 0;
    return TRUE;
}
