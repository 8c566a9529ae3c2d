// Destroying windows: children and owned windows first, then WM_DESTROY, the
// timers, the capture, the modal loop and the surface.

#include <algorithm>

#include "platform/pm/core.h"

namespace pm::core {

// Tears down a window and everything that hangs on it. WinDestroyWindow passes the work to the
// thread that owns the window, where DestroyNow recurses into children and owned windows before it
// takes the window itself apart. Shared state changes under the lock, while the window procedure
// and the display are called with it released, so DestroyNow looks the window up again by handle
// after WM_DESTROY.
void DestroySurface(HWND h) {
    if (Display* d = TheDisplay()) d->DestroySurface(h);
}

void DestroyNow(HWND h) {
    std::vector<HWND> children, owned;
    {
        Guard lk(Lock());
        Window* w = Find(h);
        if (!w || h <= HWND_BOTTOM) return;
        AssertOwnerThread(w);
        // A copy, because each child's DestroyNow erases its handle from this very list.
        children = w->children;
        for (HWND c : Desktop()->children)
            if (Window* o = Find(c); o && o->owner == h) owned.push_back(c);
        for (HWND c : ObjectWindow()->children)
            if (Window* o = Find(c); o && o->owner == h) owned.push_back(c);
    }
    for (HWND c : children) DestroyNow(c);
    for (HWND o : owned) DestroyNow(o);
    CallProc(h, WM_DESTROY, 0, 0);
    std::unique_ptr<Window> dead;
    bool hadSurface = false;
    HWND releasedCapture = 0;
    {
        Guard lk(Lock());
        Window* w = Find(h);
        // The procedure ran without the lock and may already have destroyed the window.
        if (!w) return;
        if (Window* p = Find(w->parent)) {
            if (IsOnScreen(w) && p->hwnd > HWND_OBJECT) {
                gfx::Rect r{w->x, w->y, w->cx, w->cy};
                InvalidateLocked(p, &r);
            }
            auto& v = p->children;
            v.erase(std::remove(v.begin(), v.end(), h), v.end());
        }
        if (w->thread) {
            auto& t = w->thread->timers;
            // The lambda needs its own REQUIRES: Clang's thread safety analysis checks its body
            // apart from the enclosing function.
            t.erase(std::remove_if(t.begin(), t.end(), [h](const Timer& x) REQUIRES(Lock()) { return x.hwnd == h; }),
                    t.end());
        }
        if (CaptureWindow() == h) {
            SetCaptureLocked(0);
            releasedCapture = h;
        }
        if (PopModal(h)) PostTo(w->thread.get(), 0, WM_NULL, 0, 0);  // the modal loop looks again
        dead = Remove(h);
        // Read while the lock is still held; the display call and the end of the object follow its
        // release.
        hadSurface = dead && dead->surfaceCreated;
    }
    if (releasedCapture)
        if (Display* d = TheDisplay()) d->CapturePointer(0);
    if (hadSurface) DestroySurface(h);
    dead.reset();
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

BOOL WinDestroyWindow(HWND hwnd) {
    if (hwnd <= HWND_BOTTOM) {
        SetError(PMERR_INVALID_HWND, "WinDestroyWindow: not a window that can be destroyed");
        return FALSE;
    }
    bool ok = false;
    RunOnOwner(
        hwnd,
        [hwnd] {
            DestroyNow(hwnd);
            return MRESULT(1);
        },
        &ok);
    if (!ok) SetError(PMERR_INVALID_HWND, "WinDestroyWindow: no such window");
    return ok ? TRUE : FALSE;
}
