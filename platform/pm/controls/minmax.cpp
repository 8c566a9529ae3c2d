/*
 * Lays out, paints and runs the small command buttons of a frame. LayoutMinMax turns the window's
 * style bits into a list of rectangles, and painting, hit testing and commands all identify a
 * button by its index in that list. MinMaxProc feeds pointer messages through PartAt into the
 * PressTracker kept in the window's state. A completed press goes to Command, which sends
 * WM_SYSCOMMAND to the frame.
 */
#include "platform/pm/controls/minmax.h"

#include <algorithm>
#include <array>

#include "platform/pm/controls/control_base.h"

namespace controls {
namespace {

struct ButtonInfo {
    ULONG styleBit;
    FrameButton button;
    USHORT command;
    FrameGlyph glyph;
};
// InfoOf indexes this table by the value of FrameButton, so the rows must stay in the order of
// that enum. The same order places the buttons from left to right.
constexpr std::array<ButtonInfo, 3> BUTTONS = {{
    {pm::MMS_MINBUTTON, FrameButton::MINIMIZE, SC_MINIMIZE, FrameGlyph::MINIMIZE},
    {pm::MMS_MAXBUTTON, FrameButton::MAXIMIZE, SC_MAXIMIZE, FrameGlyph::MAXIMIZE},
    {pm::MMS_HIDEBUTTON, FrameButton::HIDE, SC_HIDE, FrameGlyph::HIDE},
}};

const ButtonInfo& InfoOf(FrameButton button) { return BUTTONS[size_t(button)]; }

struct MinMaxState : pm::ControlState {
    PressTracker press;  // the part is the index into the layout
};

bool FrameMinimized(HWND hwnd) {
    HWND frame = pm::FrameOf(hwnd);
    return frame != NULLHANDLE && pm::IsMinimized(frame);
}

std::vector<FrameButtonPart> Parts(HWND hwnd) { return LayoutMinMax(WindowBounds(hwnd), pm::WindowStyle(hwnd)); }

int PartAt(HWND hwnd, Point p) {
    std::vector<FrameButtonPart> parts = Parts(hwnd);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (Contains(parts[i].rect, p)) return int(i);
    }
    return -1;
}

void Command(HWND hwnd, int part) {
    HWND frame = pm::FrameOf(hwnd);
    std::vector<FrameButtonPart> parts = Parts(hwnd);
    // The layout is computed afresh here, so the index is checked against the current list before
    // use.
    if (frame == NULLHANDLE || part < 0 || size_t(part) >= parts.size()) return;
    const ButtonInfo& info = InfoOf(parts[size_t(part)].button);
    USHORT command = info.command;
    // While the frame is minimised both the minimise and the maximise button restore it; hide
    // keeps its own command.
    if (info.button != FrameButton::HIDE && FrameMinimized(hwnd)) command = SC_RESTORE;
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
}

void Paint(HWND hwnd) {
    pm::PaintScope scope(hwnd);
    if (!scope.Ok()) return;
    const PressTracker& press = StateOf<MinMaxState>(hwnd).press;
    bool minimized = FrameMinimized(hwnd);
    std::vector<FrameButtonPart> parts = LayoutMinMax(scope.Bounds(), pm::WindowStyle(hwnd));
    for (size_t i = 0; i < parts.size(); ++i) {
        const ButtonInfo& info = InfoOf(parts[i].button);
        FrameGlyph glyph = info.button != FrameButton::HIDE && minimized ? FrameGlyph::RESTORE : info.glyph;
        PaintFrameButton(scope.Canvas(), parts[i].rect, glyph, press.Pressed(int(i)));
    }
}

}  // namespace

std::vector<FrameButtonPart> LayoutMinMax(const gfx::Rect& bounds, ULONG style) {
    // Without any MMS_ bit the frame's usual pair: minimise and hide.
    if (!(style & (pm::MMS_MINBUTTON | pm::MMS_MAXBUTTON | pm::MMS_HIDEBUTTON))) {
        // This also leaves at least one button in the list, so the division by n below never meets
        // zero.
        style |= pm::MMS_MINBUTTON | pm::MMS_HIDEBUTTON;
    }
    std::vector<FrameButtonPart> parts;
    for (const ButtonInfo& info : BUTTONS) {
        if (style & info.styleBit) parts.push_back({info.button, {}});
    }
    int n = int(parts.size());
    // In bounds 60 wide and 20 high two buttons get side 20 and start at x = 20 and 40. In a width
    // of 30 the side drops to 15 while the full height of 20 stays.
    int side = std::min(bounds.cy, bounds.cx / n);
    int x = bounds.Right() - n * side;
    for (FrameButtonPart& part : parts) {
        part.rect = {x, bounds.y, side, bounds.cy};
        x += side;
    }
    return parts;
}

MRESULT EXPENTRY MinMaxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (IsUserInput(msg) && !WinIsWindowEnabled(hwnd)) return 0;
    switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_MOUSEMOVE:
    case WM_BUTTON1UP: {
        int released;
        if (!StateOf<MinMaxState>(hwnd).press.Handle(hwnd, msg, PartAt(hwnd, PointFromMp(mp1)), &released)) {
            break;
        }
        // Handle has already ended the press and let go of the capture, so the frame acts on the
        // command with the pointer free.
        if (released >= 0) Command(hwnd, released);
        return TRUE;
    }
    case WM_MINMAXFRAME:
    case WM_ENABLE: pm::Invalidate(hwnd); break;
    default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace controls
