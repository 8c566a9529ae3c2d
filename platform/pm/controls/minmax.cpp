#include "platform/pm/controls/minmax.h"

#include <algorithm>

#include "platform/pm/controls/control_base.h"

namespace controls {
namespace {

enum Part { kMinimizePart = 0, kHidePart = 1 };

struct MinMaxState : pm::ControlState {
  PressTracker press;
};

bool FrameMinimized(HWND hwnd) {
  HWND frame = pm::FrameOf(hwnd);
  return frame != NULLHANDLE && (pm::WindowStyle(frame) & WS_MINIMIZED);
}

int PartAt(HWND hwnd, Point p) {
  MinMaxParts parts = LayoutMinMax(WindowBounds(hwnd));
  if (Contains(parts.minimize, p)) return kMinimizePart;
  if (Contains(parts.hide, p)) return kHidePart;
  return -1;
}

void Command(HWND hwnd, int part) {
  HWND frame = pm::FrameOf(hwnd);
  if (frame == NULLHANDLE) return;
  USHORT command = part == kHidePart ? SC_HIDE : FrameMinimized(hwnd) ? SC_RESTORE : SC_MINIMIZE;
  WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
}

void Paint(HWND hwnd) {
  pm::PaintScope scope(hwnd);
  if (!scope.Ok()) return;
  const PressTracker& press = StateOf<MinMaxState>(hwnd).press;
  MinMaxParts parts = LayoutMinMax(scope.Bounds());
  PaintFrameButton(scope.Canvas(), parts.minimize,
                   FrameMinimized(hwnd) ? FrameGlyph::kRestore : FrameGlyph::kMinimize,
                   press.Pressed(kMinimizePart));
  PaintFrameButton(scope.Canvas(), parts.hide, FrameGlyph::kHide, press.Pressed(kHidePart));
}

}  // namespace

MinMaxParts LayoutMinMax(const gfx::Rect& bounds) {
  int side = std::min(bounds.cy, bounds.cx / 2);
  MinMaxParts parts;
  parts.hide = {bounds.Right() - side, bounds.y, side, bounds.cy};
  parts.minimize = {parts.hide.x - side, bounds.y, side, bounds.cy};
  return parts;
}

MRESULT EXPENTRY MinMaxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (IsUserInput(msg) && !WinIsWindowEnabled(hwnd)) return 0;
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      int part = PartAt(hwnd, PointFromMp(mp1));
      if (part < 0) break;
      StateOf<MinMaxState>(hwnd).press.Begin(hwnd, part);
      pm::Invalidate(hwnd);
      return TRUE;
    }
    case WM_MOUSEMOVE: {
      PressTracker& press = StateOf<MinMaxState>(hwnd).press;
      if (!press.Active()) break;
      if (press.Move(PartAt(hwnd, PointFromMp(mp1)) == press.part)) pm::Invalidate(hwnd);
      return TRUE;
    }
    case WM_BUTTON1UP: {
      PressTracker& press = StateOf<MinMaxState>(hwnd).press;
      if (!press.Active()) break;
      press.Move(PartAt(hwnd, PointFromMp(mp1)) == press.part);
      int part = press.End(hwnd);
      pm::Invalidate(hwnd);
      if (part >= 0) Command(hwnd, part);
      return TRUE;
    }
    case WM_MINMAXFRAME:
    case WM_ENABLE:
      pm::Invalidate(hwnd);
      break;
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace controls
