// Input: raw pointer and key events from the display, routed into window
// messages when the display thread reads its queue (so that capture, focus
// and modality are those of that moment); focus, activation, capture and the
// modal stack.

#include <algorithm>
#include <cstdlib>

#include "platform/pm/core.h"

namespace pm::core {
namespace {

constexpr size_t MAX_RAW_INPUT = 1024;

// Filled by Push, in order of arrival, and emptied from the front by RouteInputLocked.
std::deque<InputEvent> rawInput GUARDED_BY(Lock());
// A window handle kept here can outlive its window, so the routing and the query functions look it
// up with Find before relying on it.
HWND focus GUARDED_BY(Lock()) = 0;
HWND active GUARDED_BY(Lock()) = 0;
HWND capture GUARDED_BY(Lock()) = 0;
HWND menuMode GUARDED_BY(Lock()) = 0;
POINTL pointer GUARDED_BY(Lock());
// Open modal dialogs, the innermost at the back; InputAllowedLocked judges input by that one.
std::vector<HWND> modal GUARDED_BY(Lock());

// The latest button press, kept so that IsDouble can compare the next one with it. wasDouble stops
// a third quick press from pairing with the second.
struct LastDown {
    int button = 0;
    int x = 0, y = 0;
    Clock::time_point time;
    bool wasDouble = false;
} lastDown GUARDED_BY(Lock());

// The deepest window under (x, y) of w (whose corner is at ox, oy on the
// screen), skipping windows that let the pointer through; 0 when none.
HWND Descend(Window* w, LONG ox, LONG oy, int x, int y) REQUIRES(Lock()) {
    // Later children lie above earlier ones, so the search runs from the back and the first hit
    // wins. Child positions are relative to the parent, hence the running origin.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = Find(*it);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        LONG cx0 = ox + c->x, cy0 = oy + c->y;
        if (x < cx0 || y < cy0 || x >= cx0 + c->cx || y >= cy0 + c->cy) continue;
        if (HWND h = Descend(c, cx0, cy0, x, y)) return h;
    }
    // Tested after the children, so a transparent window can still contain one that is hit.
    // Returning 0 lets the caller go on to the siblings below.
    if (w->cls && w->cls->pointerTransparent) return 0;
    return w->hwnd;
}

HWND HitTest(int x, int y) REQUIRES(Lock()) {
    Window* d = Desktop();
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        Window* t = Find(*it);
        if (!t || !(t->style & WS_VISIBLE) || t->minimized || t->kind == SurfaceKind::TIP) continue;
        if (x < t->x || y < t->y || x >= t->x + t->cx || y >= t->y + t->cy) continue;
        HWND h = Descend(t, t->x, t->y, x, y);
        // A top-level window takes the hit itself even when its class lets the pointer through, so
        // windows beneath it are not searched.
        return h ? h : t->hwnd;
    }
    return 0;
}

HWND PointerTarget(int x, int y) REQUIRES(Lock()) {
    if (capture && Find(capture)) return capture;
    return HitTest(x, y);
}

MPARAM PointInWindow(Window* w, int x, int y) REQUIRES(Lock()) {
    LONG sx = 0, sy = 0;
    ScreenOrigin(w, &sx, &sy);
    // Under a capture the pointer may be left of or below the window. The 16-bit casts keep the
    // sign for a receiver that reads a SHORT: -5 travels as 65531.
    return MPFROM2SHORT(USHORT(SHORT(x - sx)), USHORT(SHORT(y - sy)));
}

void Push(const InputEvent& ev) {
    Guard lk(Lock());
    ThreadState* ts = DisplayThread();
    if (!ts) return;  // nobody reads input yet
    // When the queue is full the oldest event gives way, so the newest input still gets in.
    if (rawInput.size() >= MAX_RAW_INPUT) rawInput.pop_front();
    rawInput.push_back(ev);
    // Stamped on arrival, not on routing, so a slow reader does not stretch the gap between two
    // clicks.
    rawInput.back().time = Clock::now();
    // Input delivered from inside the display's own wait needs no wake-up
    // call back into the display: the thread reads it when the wait returns.
    if (ts == CurrentThread().get())
        ts->wakePending = true;
    else
        WakeLocked(*ts);
}

ULONG ButtonMessage(int button, bool down, bool dbl) {
    if (button == 1) return down ? (dbl ? WM_BUTTON1DBLCLK : WM_BUTTON1DOWN) : WM_BUTTON1UP;
    if (button == 2) return down ? (dbl ? WM_BUTTON2DBLCLK : WM_BUTTON2DOWN) : WM_BUTTON2UP;
    return 0;
}

bool IsDouble(const InputEvent& ev) REQUIRES(Lock()) {
    // A display that counts clicks decides by its count: press 2 is a double, press 3 right after
    // it is not, press 4 is again. A count of 0 falls through to the time and distance test below.
    if (ev.clicks >= 2) return !lastDown.wasDouble || ev.clicks % 2 == 0;
    if (ev.clicks == 1) return false;
    Display* d = TheDisplay();
    int ms = d ? d->DoubleClickTime() : 500;
    LONG tol = SysValue(SV_CXDBLCLK);
    return !lastDown.wasDouble && lastDown.button == ev.button &&
           ev.time - lastDown.time <= std::chrono::milliseconds(ms) && std::abs(ev.x - lastDown.x) <= tol &&
           std::abs(ev.y - lastDown.y) <= tol;
}

}  // namespace

void ClearInputLocked() REQUIRES(Lock()) {
    rawInput.clear();
    focus = active = capture = menuMode = 0;
    modal.clear();
}

HWND CaptureWindow() { return capture; }
void SetCaptureLocked(HWND hwnd) { capture = hwnd; }
POINTL PointerPos() { return pointer; }
HWND FocusWindow() { return focus; }
HWND ActiveWindow() { return active; }
HWND MenuModeWindow() { return menuMode && Find(menuMode) ? menuMode : 0; }
void SetMenuModeLocked(HWND menu) { menuMode = menu; }

void PushModal(HWND dlg) { modal.push_back(dlg); }
// Removes the dialog wherever it stands in the stack, so dialogs may end out of order. The result
// tells whether it was there.
bool PopModal(HWND dlg) {
    auto end = std::remove(modal.begin(), modal.end(), dlg);
    bool was = end != modal.end();
    modal.erase(end, modal.end());
    return was;
}

// Dialogs that no longer exist are dropped from the top of the stack first. Input then passes if
// its target shares a top-level window with the innermost dialog, or belongs to a popup menu,
// which is a top-level window of its own. A null target also passes, so callers check for it
// themselves.
bool InputAllowedLocked(Window* target) {
    while (!modal.empty() && !Find(modal.back())) modal.pop_back();
    if (modal.empty() || !target) return true;
    Window* tt = TopLevelOf(target);
    Window* mt = TopLevelOf(Find(modal.back()));
    if (!tt || !mt || tt == mt) return true;
    if (tt->kind == SurfaceKind::POPUP_MENU) return true;
    return false;
}

// Handles one event, or one run of moves, per call. True means that something was taken from the
// queue, even if no message came of it; false means the queue was empty. The lock is held on entry
// and on return, but let go around calls that take it themselves, so Window pointers from before
// such a call must be looked up again.
bool RouteInputLocked(Guard& lk, ThreadState&, QMSG*) {
    if (rawInput.empty()) return false;
    InputEvent ev = rawInput.front();
    rawInput.pop_front();
    // A run of moves shrinks to its last one. Any other event ends the run, so move, move, press,
    // move still yields a move before the press and one after it.
    while (ev.kind == InputEvent::MOVE && !rawInput.empty() && rawInput.front().kind == InputEvent::MOVE) {
        ev = rawInput.front();
        rawInput.pop_front();
    }
    switch (ev.kind) {
    case InputEvent::MOVE: {
        pointer = {ev.x, ev.y};
        Window* t = Find(PointerTarget(ev.x, ev.y));
        // A capture (a drag, an open menu) is no hover.
        TipPointerLocked(capture ? 0 : HitTest(ev.x, ev.y));
        if (!t || (t->style & WS_DISABLED) || !InputAllowedLocked(t)) return true;
        PostLocked(t->hwnd, WM_MOUSEMOVE, PointInWindow(t, ev.x, ev.y), MPFROM2SHORT(HT_NORMAL, 0));
        return true;
    }
    case InputEvent::BUTTON: {
        pointer = {ev.x, ev.y};
        bool dbl = false;
        if (ev.down) {
            // Must come before lastDown is overwritten, since it compares with the previous press.
            dbl = IsDouble(ev);
            lastDown = {ev.button, ev.x, ev.y, ev.time, dbl};
        }
        if (ev.down) TipDismissLocked();
        HWND th = PointerTarget(ev.x, ev.y);
        Window* t = Find(th);
        if (!t || !InputAllowedLocked(t)) return true;
        if (ev.down && !capture) {
            // A press activates the window it lands on (menus are never active).
            Window* top = TopLevelOf(t);
            if (top && top->kind != SurfaceKind::POPUP_MENU && top->hwnd != active) {
                HWND topHwnd = top->hwnd;
                // SetActiveNow takes the lock and calls window procedures, which may destroy the
                // pressed window. The handle is copied beforehand and the target is looked up
                // again afterwards. The focus is kept, leaving it to the pressed window to claim
                // it.
                lk.Release();
                SetActiveNow(topHwnd, false, true);
                lk.Reacquire();
                t = Find(th);
                if (!t) return true;
            }
        }
        // Checked after the activation, so a press on a disabled control still brings its window
        // forward.
        if (t->style & WS_DISABLED) return true;
        ULONG msg = ButtonMessage(ev.button, ev.down, dbl);
        if (msg) PostLocked(th, msg, PointInWindow(t, ev.x, ev.y), MPFROM2SHORT(HT_NORMAL, ev.kc));
        return true;
    }
    case InputEvent::KEY: {
        if (!(ev.kc & KC_KEYUP)) TipDismissLocked();
        // Keys go to an open menu first, then to the focus window, then to the active window; with
        // none of these the key is dropped.
        HWND th = MenuModeWindow();
        if (!th) th = focus && Find(focus) ? focus : (active && Find(active) ? active : 0);
        Window* t = Find(th);
        if (!t || !InputAllowedLocked(t)) return true;
        USHORT fs = USHORT((ev.vk ? KC_VIRTUALKEY : 0) | (ev.ch ? KC_CHAR : 0) | ev.kc);
        PostLocked(th, WM_CHAR, MPFROMSH2CH(fs, 1, 0), MPFROM2SHORT(ev.ch, ev.vk));
        return true;
    }
    case InputEvent::ACTIVATE: {
        HWND s = ev.surface;
        bool on = ev.flag;
        if (!Find(s)) return true;
        // A late loss notice must not undo a newer activation: if B became active before A's loss
        // is read, the notice is ignored.
        if (!on && active != s) return true;
        lk.Release();
        // Marked as coming from the platform, so that the change is not sent back to the display
        // as a new request.
        SetActiveNow(on ? s : 0, true);
        lk.Reacquire();
        return true;
    }
    case InputEvent::MOVED: {
        if (Window* w = Find(ev.surface); w && w->parent == HWND_DESKTOP) {
            w->x = ev.x;
            w->y = ev.y;
        }
        return true;
    }
    case InputEvent::MINIMIZED: {
        HWND s = ev.surface;
        bool on = ev.flag;
        if (!Find(s)) return true;
        lk.Release();
        SetWindowPosNow(s, 0, 0, 0, 0, 0, on ? SWP_MINIMIZE : (SWP_RESTORE | SWP_SHOW));
        lk.Reacquire();
        return true;
    }
    case InputEvent::DECORATED: {
        Window* w = Find(ev.surface);
        if (!w || w->parent != HWND_DESKTOP) return true;
        HWND s = ev.surface;
        lk.Release();
        SetFrameDesktopDecorated(s, ev.flag);
        lk.Reacquire();
        return true;
    }
    case InputEvent::LEAVE: TipPointerLocked(0); return true;
    case InputEvent::CLOSE:
        // Posted as a system command, so the window procedure decides what closing means.
        if (Find(ev.surface)) PostLocked(ev.surface, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROMSHORT(CMDSRC_OTHER));
        return true;
    }
    return true;
}

// Makes top the active window, or none for 0. The state changes under the lock; window procedures
// and the display are called after it is released, because they may call back in. fromPlatform
// suppresses raising and activating on the display, and keepFocus leaves the focus alone.
void SetActiveNow(HWND top, bool fromPlatform, bool keepFocus) {
    HWND old;
    HWND focusTarget = 0;
    {
        Guard lk(Lock());
        Window* t = top ? Find(top) : nullptr;
        if (top &&
            (!t || t->parent != HWND_DESKTOP || t->kind == SurfaceKind::POPUP_MENU || t->kind == SurfaceKind::TIP))
            return;
        old = active && Find(active) ? active : 0;
        if (old == top) {
            // Asking again for the window that is already active still raises it, unless the
            // request came from the platform.
            if (!top || fromPlatform) return;
            lk.unlock();
            if (Display* d = TheDisplay()) {
                d->Raise(top);
                d->Activate(top);
            }
            return;
        }
        active = top;
        if (Window* o = Find(old)) InvalidateLocked(o, nullptr);
        if (t) InvalidateLocked(t, nullptr);
        if (t && !keepFocus) {
            Window* f = Find(focus);
            // The focus moves only if it lies outside the newly active window, so a control
            // focused there earlier keeps it.
            if (!f || TopLevelOf(f) != t) focusTarget = top;
        }
        if (t && !fromPlatform) {
            // Moves the window to the end of the desktop's children, where HitTest looks first.
            auto& v = Desktop()->children;
            v.erase(std::remove(v.begin(), v.end(), top), v.end());
            v.push_back(top);
        }
    }
    // The window losing activation hears of it before the one gaining it, and the focus change
    // comes after both.
    if (old) CallProc(old, WM_ACTIVATE, MPFROMSHORT(0), MPFROMHWND(old));
    if (top) CallProc(top, WM_ACTIVATE, MPFROMSHORT(1), MPFROMHWND(top));
    if (top && !fromPlatform)
        if (Display* d = TheDisplay()) {
            d->Raise(top);
            d->Activate(top);
        }
    if (focusTarget) SetFocusNow(DefaultFocusFor(focusTarget));
}

// Stores the new focus first, then activates its top-level window if needed, then tells the old
// and the new window, each receiving the other's handle. Setting the same focus again sends
// nothing. Popup menus are not activated.
void SetFocusNow(HWND hwnd) {
    HWND old;
    HWND top = 0;
    {
        Guard lk(Lock());
        Window* w = hwnd ? Find(hwnd) : nullptr;
        if (hwnd && !w) return;
        old = focus && Find(focus) ? focus : 0;
        if (old == hwnd) return;
        focus = hwnd;
        if (Window* t = TopLevelOf(w); t && t->hwnd != active && t->kind != SurfaceKind::POPUP_MENU) top = t->hwnd;
    }
    if (top) SetActiveNow(top, false, true);
    if (hwnd) NoteFocus(hwnd);
    if (old) CallProc(old, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROMLONG(FALSE));
    if (hwnd) CallProc(hwnd, WM_SETFOCUS, MPFROMHWND(old), MPFROMLONG(TRUE));
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

namespace pm::input {

void PointerMove(int x, int y) { Push({.kind = InputEvent::MOVE, .x = x, .y = y}); }

void PointerButton(int button, bool down, int x, int y, int clicks) {
    Push({.kind = InputEvent::BUTTON, .x = x, .y = y, .button = button, .down = down, .clicks = clicks});
}

// An event with neither a virtual key nor a character is dropped here; a modifier change alone is
// not queued.
void Key(USHORT vk, USHORT ch, USHORT kc) {
    if (vk || ch) Push({.kind = InputEvent::KEY, .vk = vk, .ch = ch, .kc = kc});
}

void SurfaceActivated(SurfaceId id, bool on) { Push({.kind = InputEvent::ACTIVATE, .surface = id, .flag = on}); }

void SurfaceMoved(SurfaceId id, int x, int y) { Push({.kind = InputEvent::MOVED, .x = x, .y = y, .surface = id}); }

void SurfaceMinimized(SurfaceId id, bool minimized) {
    Push({.kind = InputEvent::MINIMIZED, .surface = id, .flag = minimized});
}

void SurfaceCloseRequested(SurfaceId id) { Push({.kind = InputEvent::CLOSE, .surface = id}); }

void PointerLeft() { Push({.kind = InputEvent::LEAVE}); }

void SurfaceDecorated(SurfaceId id, bool byDesktop) {
    Push({.kind = InputEvent::DECORATED, .surface = id, .flag = byDesktop});
}

}  // namespace pm::input

HWND WinQueryActiveWindow(HWND) {
    Guard lk(Lock());
    return active && Find(active) ? active : NULLHANDLE;
}

// Accepts a child window too and activates the top-level window above it. The lookup has its own
// scope because SetActiveNow takes the lock again.
BOOL WinSetActiveWindow(HWND, HWND hwnd) {
    bool ok = false;
    RunOnOwner(
        hwnd,
        [hwnd] {
            HWND top = 0;
            {
                Guard lk(Lock());
                if (Window* t = TopLevelOf(Find(hwnd))) top = t->hwnd;
            }
            SetActiveNow(top, false);
            return MRESULT(1);
        },
        &ok);
    return ok ? TRUE : FALSE;
}

HWND WinQueryFocus(HWND) {
    Guard lk(Lock());
    return focus && Find(focus) ? focus : NULLHANDLE;
}

BOOL WinSetFocus(HWND, HWND hwndFocus) {
    if (hwndFocus == NULLHANDLE || hwndFocus == HWND_DESKTOP) {
        // Taking the focus away tells the window that had it, on its thread.
        HWND old = WinQueryFocus(HWND_DESKTOP);
        // With no focus to take away there is nobody to tell, and the call still succeeds.
        if (!old) return TRUE;
        RunOnOwner(
            old,
            [] {
                SetFocusNow(0);
                return MRESULT(1);
            },
            nullptr);
        return TRUE;
    }
    bool ok = false;
    RunOnOwner(
        hwndFocus,
        [hwndFocus] {
            SetFocusNow(hwndFocus);
            return MRESULT(1);
        },
        &ok);
    return ok ? TRUE : FALSE;
}

BOOL WinSetCapture(HWND, HWND hwnd) {
    SurfaceId top = 0;
    {
        Guard lk(Lock());
        // The desktop handle counts as no window and so releases the capture. An unknown handle
        // fails and leaves the present capture as it was.
        if (hwnd == HWND_DESKTOP) hwnd = 0;
        Window* w = hwnd ? Find(hwnd) : nullptr;
        if (hwnd && !w) {
            SetError(PMERR_INVALID_HWND, "WinSetCapture: no such window");
            return FALSE;
        }
        capture = hwnd;
        if (Window* t = TopLevelOf(w)) top = t->hwnd;
    }
    // The display knows surfaces, not child windows, so it gets the top-level handle, or 0 on
    // release, and is called after the lock is let go.
    if (Display* d = TheDisplay()) d->CapturePointer(top);
    return TRUE;
}

HWND WinQueryCapture(HWND) {
    Guard lk(Lock());
    return capture && Find(capture) ? capture : NULLHANDLE;
}

BOOL WinQueryPointerPos(HWND, POINTL* pptl) {
    if (!pptl) return FALSE;
    Guard lk(Lock());
    *pptl = pointer;
    return TRUE;
}

namespace pm {

bool HasFocus(HWND hwnd) {
    core::Guard lk(core::Lock());
    // Without the first test a null handle would match whenever no window has the focus.
    return hwnd && core::FocusWindow() == hwnd;
}

// Also true for any child inside the active top-level window, since the handle is first traced up
// to it.
bool IsActiveTopLevel(HWND hwnd) {
    core::Guard lk(core::Lock());
    core::Window* t = core::TopLevelOf(core::Find(hwnd));
    return t && t->hwnd == core::ActiveWindow();
}

}  // namespace pm
