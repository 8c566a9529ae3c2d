/*
 * Gives the controls their shared handling of input messages, window geometry, text looks and
 * button 1 presses. A window procedure finds the part under the pointer and passes it to
 * PressTracker::Handle, which drives Begin, Move and End and repaints. The press lives in the
 * tracker between messages, so the control has to keep that object in its own state.
 */
#include "platform/pm/controls/control_base.h"

namespace controls {

bool IsMouseMessage(ULONG msg) { return msg >= WM_MOUSEMOVE && msg <= WM_BUTTON2DBLCLK; }

bool IsUserInput(ULONG msg) { return IsMouseMessage(msg) || msg == WM_CHAR; }

// A captured pointer at x = -5 arrives as 65531 in its 16-bit half; the cast to SHORT turns it
// back into -5.
Point PointFromMp(MPARAM mp1) { return {SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))}; }

gfx::Rect WindowBounds(HWND hwnd) {
    RECTL r;
    if (!WinQueryWindowRect(hwnd, &r)) return {};
    return {r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom};
}

bool Contains(const gfx::Rect& r, Point p) { return r.Contains(p.x, p.y); }

TextStyle TextStyleOf(HWND hwnd) {
    TextStyle style;
    style.font = &pm::WindowFont(hwnd);
    style.color = pm::ForegroundColor(hwnd);
    style.background = pm::BackgroundColor(hwnd);
    style.enabled = WinIsWindowEnabled(hwnd) != FALSE;
    style.labelFace = pm::OwnColor(hwnd, PP_HILITEBACKGROUNDCOLOR);
    return style;
}

void PressTracker::Begin(HWND hwnd, int pressedPart) {
    part = pressedPart;
    inside = true;
    WinSetCapture(HWND_DESKTOP, hwnd);
}

bool PressTracker::Move(bool overPart) {
    if (!Active() || overPart == inside) return false;
    inside = overPart;
    return true;
}

int PressTracker::End(HWND hwnd) {
    int released = inside ? part : -1;
    part = -1;
    inside = false;
    // Another window may have taken the capture since Begin, and that one must keep it.
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    return released;
}

bool PressTracker::Handle(HWND hwnd, ULONG msg, int partUnderPointer, int* released) {
    *released = -1;
    switch (msg) {
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        if (partUnderPointer < 0) return false;
        Begin(hwnd, partUnderPointer);
        break;
    case WM_MOUSEMOVE:
        if (!Active()) return false;
        if (!Move(partUnderPointer == part)) return true;
        break;
    case WM_BUTTON1UP:
        if (!Active()) return false;
        // The release point can differ from the last move, so inside is settled here before End
        // reads it.
        Move(partUnderPointer == part);
        *released = End(hwnd);
        break;
    default: return false;
    }
    pm::Invalidate(hwnd);
    return true;
}

}  // namespace controls
