// Showing, hiding, minimising, restoring and enabling windows.

#include "platform/pm/core.h"
#include "platform/pm/window_pos_steps.h"

namespace pm::core {

// Minimising comes before restoring, so with both flags set a normal window is minimised, then
// restored, and gets a message for each. A window already in the wanted state gets none.
bool MinimizeRestoreStep(HWND hwnd, ULONG fl, bool top, Display* d) {
    for (ULONG which : {SWP_MINIMIZE, SWP_RESTORE}) {
        if (!(fl & which)) continue;
        bool minimize = which == SWP_MINIMIZE;
        {
            Guard lk(Lock());
            Window* w = Find(hwnd);
            if (!w || w->minimized == minimize) continue;
        }
        SWP swp;
        swp.fl = which;
        swp.hwnd = hwnd;
        // Sent before the state changes, so the procedure still finds the old one. The SWP is on
        // this stack frame, so its address is good only during the call.
        CallProc(hwnd, WM_MINMAXFRAME, MPFROMP(&swp), 0);
        {
            Guard lk(Lock());
            // The procedure ran without the lock and may have destroyed the window, so the earlier
            // pointer cannot be reused.
            Window* w = Find(hwnd);
            if (!w) return false;
            // The field and the WS_MINIMIZED bit must change together: IsOnScreen reads the field,
            // while WinQueryWindowULong reports the bit.
            w->minimized = minimize;
            if (minimize)
                w->style |= WS_MINIMIZED;
            else
                w->style &= ~WS_MINIMIZED;
            if (!minimize) InvalidateLocked(w, nullptr);
        }
        if (top && d) d->SetMinimized(hwnd, minimize);
    }
    return true;
}

// With both flags set the window is shown, then hidden. The style changes before WM_SHOW goes out,
// the reverse of the order in MinimizeRestoreStep.
bool ShowHideStep(HWND hwnd, ULONG fl, bool top, Display* d) {
    for (ULONG which : {SWP_SHOW, SWP_HIDE}) {
        if (!(fl & which)) continue;
        bool show = which == SWP_SHOW;
        {
            Guard lk(Lock());
            Window* w = Find(hwnd);
            if (!w) return false;
            if (bool(w->style & WS_VISIBLE) == show) continue;
            // Hiding a child uncovers part of its parent, so that area is marked for repaint. A
            // top-level window leaves this to the display.
            if (!show && !top)
                if (Window* p = Find(w->parent)) {
                    gfx::Rect r{w->x, w->y, w->cx, w->cy};
                    InvalidateLocked(p, &r);
                }
            if (show)
                w->style |= WS_VISIBLE;
            else
                w->style &= ~WS_VISIBLE;
            if (show) InvalidateLocked(w, nullptr);
        }
        CallProc(hwnd, WM_SHOW, MPFROMLONG(show), 0);
        if (top && d) d->Show(hwnd, show);
    }
    return true;
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

// Without SWP_MOVE, SWP_SIZE or SWP_ZORDER the zeros for position, size and place are never
// applied.
BOOL WinShowWindow(HWND hwnd, BOOL fShow) { return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE); }

// Each ancestor below the desktop must be visible too, and windows under the object window never
// count. Unlike in IsOnScreen, a minimised window can still be visible here.
BOOL WinIsWindowVisible(HWND hwnd) {
    Guard lk(Lock());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (hwnd == HWND_DESKTOP) return TRUE;
    for (Window* p = w; p && p->hwnd > HWND_OBJECT; p = Find(p->parent)) {
        if (!(p->style & WS_VISIBLE)) return FALSE;
        if (p->parent == HWND_OBJECT) return FALSE;
    }
    return TRUE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    bool ok = false;
    RunOnOwner(
        hwnd,
        [=]() -> MRESULT {
            bool changed;
            {
                Guard lk(Lock());
                Window* w = Find(hwnd);
                if (!w) return FALSE;
                bool enabled = !(w->style & WS_DISABLED);
                // Compared before the bit is written. Repeating the current state succeeds without
                // a repaint or a WM_ENABLE.
                changed = enabled != bool(fEnable);
                if (fEnable)
                    w->style &= ~WS_DISABLED;
                else
                    w->style |= WS_DISABLED;
                if (changed) InvalidateLocked(w, nullptr);
            }
            // Sent after the lock is let go, with the new state already stored, so the procedure
            // can query it.
            if (changed) CallProc(hwnd, WM_ENABLE, MPFROMLONG(fEnable ? 1 : 0), 0);
            return TRUE;
        },
        &ok);
    return ok ? TRUE : FALSE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    Guard lk(Lock());
    Window* w = hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
    if (!w) {
        SetError(PMERR_INVALID_HWND, "WinIsWindowEnabled: no such window");
        return FALSE;
    }
    // Looks at the window's own bit only; a disabled parent does not make its children report
    // disabled.
    return (w->style & WS_DISABLED) ? FALSE : TRUE;
}
