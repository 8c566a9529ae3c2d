/*
 * Runs a frame's system-menu button by keeping one popup menu in the button's control state and
 * reusing it from press to press. A press picks the menu template by whether the frame has an
 * FID_MINMAX child, then pops the menu up with the button as owner. The choice therefore comes
 * back to the button's own procedure, which passes it on to the frame.
 */
#include "platform/pm/controls/sysmenu.h"

#include <algorithm>

#include "platform/pm/controls/control_base.h"
#include "platform/pm/controls/style_painter.h"

namespace controls {
namespace {

constexpr MTITEM FRAME_ITEMS[] = {
    {SC_RESTORE, MIS_TEXT, 0, "~Restore"},     {SC_MINIMIZE, MIS_TEXT, 0, "Mi~nimize"}, {SC_HIDE, MIS_TEXT, 0, "~Hide"},
    {0xFFFF, MIS_SEPARATOR, MIA_DISABLED, ""}, {SC_CLOSE, MIS_TEXT, 0, "~Close"},
};
constexpr MENUTEMPLATE FRAME_MENU = {FRAME_ITEMS};

constexpr MTITEM DIALOG_ITEMS[] = {
    {SC_CLOSE, MIS_TEXT, 0, "~Close"},
};
constexpr MENUTEMPLATE DIALOG_MENU = {DIALOG_ITEMS};

struct SysMenuState : pm::ControlState {
    HWND menu = NULLHANDLE;  // owned by the button, so destroyed with it
    bool full = false;       // the menu with the window commands
};

void SetDisabled(HWND menu, USHORT id, bool disabled) {
    // The first short of mp2 is the mask and the second the new value, so only MIA_DISABLED
    // changes and the item's other attributes stay.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, FALSE),
               MPFROM2SHORT(USHORT(MIA_DISABLED), disabled ? USHORT(MIA_DISABLED) : 0));
}

void OpenMenu(HWND hwnd) {
    HWND frame = pm::FrameOf(hwnd);
    if (frame == NULLHANDLE) return;
    SysMenuState& s = StateOf<SysMenuState>(hwnd);
    bool full = WinWindowFromID(frame, FID_MINMAX) != NULLHANDLE;
    // The frame's buttons can come or go between presses: with s.full false and full now true, the
    // Close-only menu is destroyed and the full one built below.
    if (s.menu != NULLHANDLE && (!WinIsWindow(0, s.menu) || s.full != full)) {
        WinDestroyWindow(s.menu);
        s.menu = NULLHANDLE;
    }
    if (s.menu == NULLHANDLE) {
        s.menu = WinCreateMenu(hwnd, full ? &FRAME_MENU : &DIALOG_MENU);
        s.full = full;
    }
    if (s.menu == NULLHANDLE) return;
    // Only the full menu has these items. The menu is reused, so they are set at each opening: a
    // minimized frame gets Restore enabled and Minimize disabled.
    if (full) {
        bool minimized = pm::IsMinimized(frame);
        SetDisabled(s.menu, SC_RESTORE, !minimized);
        SetDisabled(s.menu, SC_MINIMIZE, minimized);
    }
    // The point is the menu's upper-left corner: it hangs below the button.
    WinPopupMenu(hwnd, hwnd, s.menu, 0, 0, 0,
                 PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1DOWN | PU_MOUSEBUTTON1 | PU_KEYBOARD);
}

void Paint(HWND hwnd) {
    pm::PaintScope scope(hwnd);
    if (!scope.Ok()) return;
    gfx::Rect bounds = scope.Bounds();
    HWND frame = pm::FrameOf(hwnd);
    // The shared pointer holds the bitmap until painting ends, since the painter gets only a raw
    // pointer.
    std::shared_ptr<const gfx::Bitmap> icon =
        frame != NULLHANDLE ? pm::FrameIcon(frame, std::min(bounds.cx, bounds.cy)) : nullptr;
    PaintSystemMenuButton(scope.Canvas(), bounds, icon.get());
}

}  // namespace

MRESULT EXPENTRY SysMenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (IsUserInput(msg) && !WinIsWindowEnabled(hwnd)) return 0;
    switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_BUTTON1DOWN: OpenMenu(hwnd); return TRUE;
    case WM_COMMAND:
    case WM_SYSCOMMAND: {
        // A choice from the menu: the frame carries it out.
        HWND frame = pm::FrameOf(hwnd);
        if (frame != NULLHANDLE) {
            // Either message leaves as WM_SYSCOMMAND; WinDefWindowProc would drop a WM_COMMAND.
            WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SHORT1FROMMP(mp1)), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        }
        return 0;
    }
    default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace controls
