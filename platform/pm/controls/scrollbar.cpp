/*
 * Runs a horizontal scroll bar: it turns pointer, key and timer messages into WM_HSCROLL reports
 * and draws the result. The ScrollBarState of the window holds the range, the position and the
 * press in progress. LayoutScrollBar derives all part rectangles from that state, and both
 * painting and hit testing use them. Arrow and trough presses only report a command and leave the
 * position to the receiver, which can set it with SBM_SETPOS. A thumb drag follows the pointer in
 * trackPos and becomes the position on release.
 */
#include "platform/pm/controls/scrollbar.h"

#include <algorithm>

#include "platform/pm/controls/control_base.h"

namespace controls {
namespace {

// Holding an arrow or the trough repeats its command: first after the delay,
// then at the rate.
constexpr ULONG REPEAT_TIMER = 0x7F01;
constexpr ULONG REPEAT_DELAY_MS = 400;
constexpr ULONG REPEAT_RATE_MS = 60;

// Creation and SBM_SETSCROLLBAR keep first no greater than last and pos between them. The fields
// trackPos and grabOffset have a meaning only while pressed is THUMB.
struct ScrollBarState : pm::ControlState {
    int first = 0;
    int last = 0;
    int pos = 0;
    ScrollPart pressed = ScrollPart::NONE;
    bool overPressed = false;  // the pointer is over the pressed part
    bool repeating = false;
    int trackPos = 0;    // the thumb's position while dragged
    int grabOffset = 0;  // pointer x minus the thumb's left edge

    // The inner max keeps the limits in order, which std::clamp requires.
    int Clamp(int p) const { return std::clamp(p, first, std::max(first, last)); }
};

ScrollBarState& State(HWND hwnd) { return StateOf<ScrollBarState>(hwnd); }

ScrollBarParts Parts(HWND hwnd, const ScrollBarState& s) {
    // During a drag the thumb is shown at trackPos while pos still holds the old value, so
    // SBM_QUERYPOS answers with the old one until release.
    int shown = s.pressed == ScrollPart::THUMB ? s.trackPos : s.pos;
    return LayoutScrollBar(WindowBounds(hwnd), s.first, s.last, shown);
}

ScrollPart HitTest(const ScrollBarParts& parts, Point p) {
    if (Contains(parts.leftArrow, p)) return ScrollPart::LEFT_ARROW;
    if (Contains(parts.rightArrow, p)) return ScrollPart::RIGHT_ARROW;
    // The thumb lies inside the trough, so it has to be tested first; what remains of the trough
    // is a page to one side of it.
    if (Contains(parts.thumb, p)) return ScrollPart::THUMB;
    if (Contains(parts.trough, p)) {
        return p.x < parts.thumb.x ? ScrollPart::PAGE_LEFT : ScrollPart::PAGE_RIGHT;
    }
    return ScrollPart::NONE;
}

void Report(HWND hwnd, USHORT command, int pos) {
    HWND owner = pm::WindowOwner(hwnd);
    // A bar without an owner reports to its parent. WinSendMsg returns only after the receiver has
    // handled the report, so the position may have been changed by then.
    if (owner == NULLHANDLE) owner = pm::WindowParent(hwnd);
    WinSendMsg(owner, WM_HSCROLL, MPFROMSHORT(pm::WindowId(hwnd)), MPFROM2SHORT(USHORT(SHORT(pos)), command));
}

USHORT CommandOf(ScrollPart part) {
    switch (part) {
    case ScrollPart::LEFT_ARROW: return SB_LINELEFT;
    case ScrollPart::RIGHT_ARROW: return SB_LINERIGHT;
    case ScrollPart::PAGE_LEFT: return SB_PAGELEFT;
    case ScrollPart::PAGE_RIGHT: return SB_PAGERIGHT;
    default: return 0;
    }
}

void SetPos(HWND hwnd, ScrollBarState& s, int pos) {
    int next = s.Clamp(pos);
    // An unchanged position costs no repaint. Nothing is reported from here; callers send their
    // own reports.
    if (next == s.pos) return;
    s.pos = next;
    pm::Invalidate(hwnd);
}

void StopRepeat(HWND hwnd, ScrollBarState& s) {
    if (s.repeating) WinStopTimer(0, hwnd, REPEAT_TIMER);
    s.repeating = false;
}

void ButtonDown(HWND hwnd, Point p) {
    ScrollBarState& s = State(hwnd);
    WinSetFocus(HWND_DESKTOP, hwnd);
    ScrollBarParts parts = Parts(hwnd, s);
    ScrollPart part = HitTest(parts, p);
    if (part == ScrollPart::NONE) return;
    s.pressed = part;
    s.overPressed = true;
    WinSetCapture(HWND_DESKTOP, hwnd);
    pm::Invalidate(hwnd);
    if (part == ScrollPart::THUMB) {
        s.trackPos = s.pos;
        // Remembering where the thumb was gripped keeps it from jumping its left edge to the
        // pointer. Taking hold of it reports nothing until the position changes.
        s.grabOffset = p.x - parts.thumb.x;
        return;
    }
    Report(hwnd, CommandOf(part), s.pos);
    s.repeating = WinStartTimer(0, hwnd, REPEAT_TIMER, REPEAT_DELAY_MS) != 0;
}

// The position under the thumb's left edge at pointer x during a drag.
int DragPosition(HWND hwnd, const ScrollBarState& s, int x) {
    // Only the widths and the left edge of the trough are used below, and these do not depend on
    // the position, so first will do.
    ScrollBarParts parts = LayoutScrollBar(WindowBounds(hwnd), s.first, s.last, s.first);
    int travel = parts.trough.cx - parts.thumb.cx;
    int range = s.last - s.first;
    // With no room to move or an empty range there is a single position, and the division by
    // travel is avoided.
    if (travel <= 0 || range <= 0) return s.first;
    int offset = x - s.grabOffset - parts.trough.x;
    // Adding half the travel rounds to the nearest position. With range 10 and travel 60, offset
    // 27 gives (270 + 30) / 60 = 5 and offset 26 gives 290 / 60 = 4. Below zero the half is
    // subtracted, because integer division truncates towards zero.
    return s.Clamp(s.first + (offset * range + (offset >= 0 ? travel / 2 : -travel / 2)) / travel);
}

void MouseMove(HWND hwnd, Point p) {
    ScrollBarState& s = State(hwnd);
    if (s.pressed == ScrollPart::THUMB) {
        int next = DragPosition(hwnd, s, p.x);
        // Several pixels can map to one position; the owner hears only of a new one.
        if (next == s.trackPos) return;
        s.trackPos = next;
        pm::Invalidate(hwnd);
        Report(hwnd, SB_SLIDERTRACK, next);
        return;
    }
    // Page parts are judged against the thumb where it is now.
    bool over = HitTest(Parts(hwnd, s), p) == s.pressed;
    if (over != s.overPressed) {
        s.overPressed = over;
        pm::Invalidate(hwnd);
    }
}

void ButtonUp(HWND hwnd) {
    ScrollBarState& s = State(hwnd);
    ScrollPart part = s.pressed;
    // The part is copied first because it decides the reports below. Once pressed is NONE, layout
    // shows pos again in place of trackPos.
    s.pressed = ScrollPart::NONE;
    StopRepeat(hwnd, s);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    pm::Invalidate(hwnd);
    if (part == ScrollPart::THUMB) {
        SetPos(hwnd, s, s.trackPos);
        Report(hwnd, SB_SLIDERPOSITION, s.pos);
    }
    // Ends each pointer press, after SB_SLIDERPOSITION in the case of the thumb.
    Report(hwnd, SB_ENDSCROLL, s.pos);
}

void Repeat(HWND hwnd) {
    ScrollBarState& s = State(hwnd);
    if (s.pressed == ScrollPart::NONE || s.pressed == ScrollPart::THUMB) {
        StopRepeat(hwnd, s);
        return;
    }
    // Starting the same timer again replaces the 400 ms delay with the 60 ms rate. It happens
    // before the hit test, so the repeat resumes when the pointer comes back to the pressed part.
    WinStartTimer(0, hwnd, REPEAT_TIMER, REPEAT_RATE_MS);
    POINTL pt;
    // A timer message carries no pointer position, so it is asked for in desktop coordinates and
    // mapped to the window.
    WinQueryPointerPos(HWND_DESKTOP, &pt);
    WinMapWindowPoints(HWND_DESKTOP, hwnd, &pt, 1);
    // A page repeat stops once the thumb has reached the pointer.
    if (HitTest(Parts(hwnd, s), {int(pt.x), int(pt.y)}) != s.pressed) return;
    Report(hwnd, CommandOf(s.pressed), s.pos);
}

bool HandleChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    // Only presses of virtual keys without Alt or Ctrl count; anything else goes on to the default
    // procedure.
    if (!(fs & KC_VIRTUALKEY) || (fs & (KC_KEYUP | KC_ALT | KC_CTRL))) return false;
    USHORT command = 0;
    switch (SHORT2FROMMP(mp2)) {
    case VK_LEFT: command = SB_LINELEFT; break;
    case VK_RIGHT: command = SB_LINERIGHT; break;
    case VK_PAGEUP: command = SB_PAGELEFT; break;
    case VK_PAGEDOWN: command = SB_PAGERIGHT; break;
    case VK_HOME:
    case VK_END: {
        // To an end, reported as a drag of the slider there would be.
        ScrollBarState& s = State(hwnd);
        SetPos(hwnd, s, SHORT2FROMMP(mp2) == VK_HOME ? s.first : s.last);
        Report(hwnd, SB_SLIDERPOSITION, s.pos);
        Report(hwnd, SB_ENDSCROLL, s.pos);
        return true;
    }
    default: return false;
    }
    Report(hwnd, command, State(hwnd).pos);
    // The state is read again because the owner may have moved the thumb while it handled the
    // first report.
    Report(hwnd, SB_ENDSCROLL, State(hwnd).pos);
    return true;
}

void Paint(HWND hwnd) {
    pm::PaintScope scope(hwnd);
    if (!scope.Ok()) return;
    ScrollBarState& s = State(hwnd);
    ScrollPart look = s.overPressed || s.pressed == ScrollPart::THUMB ? s.pressed : ScrollPart::NONE;
    PaintScrollBar(scope.Canvas(), Parts(hwnd, s), look, WinIsWindowEnabled(hwnd) != FALSE, pm::HasFocus(hwnd));
}

void Create(HWND hwnd, MPARAM mp1) {
    ScrollBarState& s = State(hwnd);
    // Without creation data, or with a record too short to hold the fields, the range stays 0 to
    // 0.
    if (auto* data = static_cast<const SBCDATA*>(PVOIDFROMMP(mp1)); data && data->cb >= sizeof(SBCDATA)) {
        s.first = data->posFirst;
        s.last = std::max(data->posFirst, data->posLast);
        s.pos = s.Clamp(data->posThumb);
    }
}

}  // namespace

// In bounds 200 by 16 the arrows are 16 wide, the trough 168 and the thumb 16, leaving a travel of
// 152. Position 50 of 0 to 100 puts the thumb 50 * 152 / 100 = 76 into the trough, at x = 92.
ScrollBarParts LayoutScrollBar(const gfx::Rect& bounds, int first, int last, int pos) {
    ScrollBarParts parts;
    // A third of the width at most, so a very short bar still has a trough between its arrows.
    int arrow = std::min(bounds.cy, bounds.cx / 3);
    parts.leftArrow = {bounds.x, bounds.y, arrow, bounds.cy};
    parts.rightArrow = {bounds.Right() - arrow, bounds.y, arrow, bounds.cy};
    parts.trough = {bounds.x + arrow, bounds.y, bounds.cx - 2 * arrow, bounds.cy};
    int thumb = std::min(std::max(bounds.cy, 8), parts.trough.cx / 2);
    int travel = parts.trough.cx - thumb;
    int range = last - first;
    int offset = range > 0 ? (std::clamp(pos, first, last) - first) * travel / range : 0;
    parts.thumb = {parts.trough.x + offset, bounds.y, thumb, bounds.cy};
    return parts;
}

MRESULT EXPENTRY ScrollBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (IsUserInput(msg) && !WinIsWindowEnabled(hwnd)) return 0;
    switch (msg) {
    case WM_CREATE: Create(hwnd, mp1); return 0;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: ButtonDown(hwnd, PointFromMp(mp1)); return TRUE;
    case WM_MOUSEMOVE:
        if (State(hwnd).pressed == ScrollPart::NONE) break;
        MouseMove(hwnd, PointFromMp(mp1));
        return TRUE;
    case WM_BUTTON1UP:
        if (State(hwnd).pressed == ScrollPart::NONE) break;
        ButtonUp(hwnd);
        return TRUE;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) != REPEAT_TIMER) break;
        Repeat(hwnd);
        return 0;
    case WM_CHAR:
        if (HandleChar(hwnd, mp1, mp2)) return TRUE;
        break;
    case WM_SETFOCUS:
    case WM_ENABLE: pm::Invalidate(hwnd); break;
    case WM_QUERYDLGCODE: return DLGC_SCROLLBAR;
    case SBM_SETSCROLLBAR: {
        ScrollBarState& s = State(hwnd);
        s.first = SHORT(SHORT1FROMMP(mp2));
        s.last = std::max(s.first, int(SHORT(SHORT2FROMMP(mp2))));
        s.pos = s.Clamp(SHORT(SHORT1FROMMP(mp1)));
        pm::Invalidate(hwnd);
        return TRUE;
    }
    case SBM_SETPOS: SetPos(hwnd, State(hwnd), SHORT(SHORT1FROMMP(mp1))); return TRUE;
    // The position travels as 16 bits: -1 comes back as 65535, and the caller has to read it as a
    // SHORT.
    case SBM_QUERYPOS: return USHORT(SHORT(State(hwnd).pos));
    case SBM_QUERYRANGE: {
        const ScrollBarState& s = State(hwnd);
        return MRFROM2SHORT(USHORT(SHORT(s.first)), USHORT(SHORT(s.last)));
    }
    case WM_DESTROY: StopRepeat(hwnd, State(hwnd)); break;
    default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace controls
