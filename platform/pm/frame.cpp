// The frame window class: its FCF_ controls as separate child windows, the
// layout of title bar, buttons and client, system commands, minimising, and
// moving the frame with the pointer.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/pm/controls/style_painter.h"
#include "platform/pm/core.h"
#include "platform/pm/frame_state.h"
#include "platform/pm/gfx/icon.h"

namespace pm::core {
namespace {

// The kinds are tested in a fixed order, so a window with several gets the first that matches:
// dialog, then sizing (one unit wider), then thin. A bit counts whether it sits in the window
// style or in the creation flags. The caller holds the lock, since the style is read from the live
// window.
LONG BorderOf(const Window* w, ULONG fcf, bool desktopDecorated) REQUIRES(Lock()) {
    if (desktopDecorated) return 0;  // the desktop draws the frame's edge
    if ((w->style & FS_DLGBORDER) || (fcf & FCF_DLGBORDER)) return SysValue(SV_CXDLGFRAME);
    if ((w->style & FS_SIZEBORDER) || (fcf & FCF_SIZEBORDER)) return SysValue(SV_CXDLGFRAME) + 1;
    if ((w->style & FS_BORDER) || (fcf & FCF_BORDER)) return SysValue(SV_CXBORDER);
    return 0;
}

int ButtonCount(ULONG mmStyle) {
    return ((mmStyle & MMS_MINBUTTON) ? 1 : 0) + ((mmStyle & MMS_MAXBUTTON) ? 1 : 0) +
           ((mmStyle & MMS_HIDEBUTTON) ? 1 : 0);
}

// Runs inside WM_CREATE. The controls are created with no size and stay so until FormatFrame
// places them by their ids. Without creation data the flags are 0, which gives a frame with state
// but no controls.
void CreateFrameControls(HWND frame, const FRAMECDATA* fcd) {
    ULONG fcf = fcd ? fcd->flCreateFlags : 0;
    auto st = std::make_unique<FrameState>();
    st->fcf = fcf;
    st->hmod = fcd ? fcd->hmodResources : 0;
    st->idResources = fcd ? fcd->idResources : 0;
    // Stored even when no flag is set: the icon, border and decoration code all read the flags and
    // resource ids from here.
    pm::SetControlState(frame, std::move(st));
    std::string title = pm::WindowText(frame);
    if (fcf & FCF_SYSMENU)
        WinCreateWindow(frame, WC_SYSMENU, "", WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_SYSMENU, nullptr, nullptr);
    if (fcf & FCF_TITLEBAR)
        WinCreateWindow(frame, WC_TITLEBAR, title.c_str(), WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_TITLEBAR,
                        nullptr, nullptr);
    // The three buttons share one child window, and its style bits tell FormatFrame through
    // ButtonCount how wide to make it.
    ULONG mm = ((fcf & FCF_MINBUTTON) ? pm::MMS_MINBUTTON : 0) | ((fcf & FCF_MAXBUTTON) ? pm::MMS_MAXBUTTON : 0) |
               ((fcf & FCF_HIDEBUTTON) ? pm::MMS_HIDEBUTTON : 0);
    if (mm)
        WinCreateWindow(frame, WC_MINMAX, "", WS_VISIBLE | mm, 0, 0, 0, 0, frame, HWND_TOP, FID_MINMAX, nullptr,
                        nullptr);
}

// Only a child of the desktop hands its icon to the display; a frame inside another window is
// skipped. The parent is read under the lock, but the display is called after it is released.
void ShowIcon(HWND frame) {
    const std::vector<gfx::Bitmap> icons = pm::FrameIconSizes(frame);
    bool top;
    {
        Guard lk(Lock());
        Window* w = Find(frame);
        top = w && w->parent == HWND_DESKTOP;
    }
    if (!icons.empty() && top)
        if (Display* d = TheDisplay()) d->SetIcon(frame, icons);
}

// Moves the frame in a message loop of its own, which returns only when the drag ends. Refused
// with FALSE unless all the TF_MOVE bits are set and button 1 is down, since the loop waits for
// that button's release.
BOOL TrackFrame(HWND frame, ULONG flags) {
    auto me = CurrentThread();
    if ((flags & TF_MOVE) != TF_MOVE || !me->button1Down) return FALSE;
    POINTL start;
    SWP pos;
    {
        Guard lk(Lock());
        start = PointerPos();
    }
    if (!WinQueryWindowPos(frame, &pos)) return FALSE;
    // A desktop that moves windows itself takes the drag, and the release.
    if (Display* d = TheDisplay(); d && d->BeginMove(frame)) {
        // The release will not arrive here as WM_BUTTON1UP, so the button state is cleared by
        // hand.
        me->button1Down = false;
        return TRUE;
    }
    WinSetCapture(HWND_DESKTOP, frame);
    // Each position is computed from where the drag began, not from the last step, so skipped
    // moves add no drift. With the frame at x 100 and the drag begun at 130, a pointer at 150 puts
    // the frame at 120.
    auto moveTo = [&](const POINTL& p) {
        SetWindowPosNow(frame, 0, pos.x + p.x - start.x, pos.y + p.y - start.y, 0, 0, SWP_MOVE);
    };
    QMSG q;
    while (NextMessage(&q, 0, 0, 0, true, true)) {
        {
            Guard lk(Lock());
            // A message dispatched in an earlier pass may have destroyed the frame.
            if (!Find(frame)) break;
        }
        if (q.msg == WM_MOUSEMOVE) {
            moveTo(q.ptl);
            continue;
        }
        // Tested before the button range below, which would swallow the release and leave the loop
        // running.
        if (q.msg == WM_BUTTON1UP) {
            me->button1Down = false;
            moveTo(q.ptl);
            break;
        }
        if (q.msg == WM_QUIT) {
            // Posted again so that the message loop outside this one also sees the quit and ends.
            WinPostMsg(NULLHANDLE, WM_QUIT, q.mp1, q.mp2);
            break;
        }
        // Other button messages are dropped during the drag, so a click cannot start another
        // action.
        if (q.msg >= WM_BUTTON1DOWN && q.msg <= WM_BUTTON2DBLCLK) continue;
        WinDispatchMsg(0, &q);
    }
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    return TRUE;
}

}  // namespace

FrameState* FrameStateOf(HWND hwnd) { return pm::GetControlStateAs<FrameState>(hwnd); }

bool IsDialog(HWND hwnd) {
    FrameState* st = FrameStateOf(hwnd);
    return st && st->isDialog;
}

// The one measure of edge and title row used for layout, for WinCalcFrameRect and for switching
// decoration, so the three agree. A handle that is not a frame window gets the default
// FrameChrome.
FrameChrome FrameChromeOf(HWND frame) {
    FrameChrome c;
    bool controls = false;
    {
        Guard lk(Lock());
        Window* w = Find(frame);
        if (!w || !w->cls || w->cls->name != WC_FRAME) return c;
        auto* st = dynamic_cast<FrameState*>(w->state.get());
        c.desktopDecorated = st && st->desktopDecorated;
        c.border = BorderOf(w, st ? st->fcf : 0, c.desktopDecorated);
        // The title row depends on the controls that exist now, not on the creation flags; one of
        // the three is enough to reserve it.
        for (HWND h : w->children) {
            Window* cw = Find(h);
            if (cw && (cw->id == FID_SYSMENU || cw->id == FID_TITLEBAR || cw->id == FID_MINMAX)) controls = true;
        }
    }
    c.titleRow = controls && !c.desktopDecorated ? SysValue(SV_CYTITLEBAR) : 0;
    return c;
}

// Positions are gathered under the lock and applied after it is released, so no SetWindowPosNow
// call is made while holding it. The origin is the lower-left corner, so the title row sits at the
// high y values.
void FormatFrame(HWND frame) {
    struct Place {
        HWND h;
        LONG x, y, cx, cy;
    };
    std::vector<Place> places;
    const FrameChrome chrome = FrameChromeOf(frame);
    {
        Guard lk(Lock());
        Window* w = Find(frame);
        if (!w || !w->cls || w->cls->name != WC_FRAME) return;
        const LONG b = chrome.border, row = chrome.titleRow;
        HWND sys = 0, title = 0, mm = 0, client = 0;
        ULONG mmStyle = 0;
        for (HWND c : w->children) {
            Window* cw = Find(c);
            if (!cw) continue;
            if (cw->id == FID_SYSMENU) sys = c;
            if (cw->id == FID_TITLEBAR) title = c;
            if (cw->id == FID_MINMAX) {
                mm = c;
                mmStyle = cw->style;
            }
            if (cw->id == FID_CLIENT) client = c;
        }
        LONG cx = w->cx, cy = w->cy;
        if (chrome.desktopDecorated) {
            // The desktop's title bar stands for these: they take no room and
            // no input, and come back if the desktop stops decorating.
            for (HWND h : {sys, mm, title})
                if (h) places.push_back({h, 0, cy, 0, 0});
        } else {
            // For a 300 by 200 frame with border 4, row 20, a system menu and two buttons: top is
            // 176, the menu is at x 4, the buttons at x 256 with width 40, and the title bar fills
            // x 24 to 256.
            LONG top = cy - b - row;
            LONG left = b, right = cx - b;
            if (sys) {
                places.push_back({sys, b, top, row, row});
                left += row;
            }
            if (mm) {
                // A button control without any button bits still keeps the width of one.
                LONG width = row * std::max(ButtonCount(mmStyle), 1);
                places.push_back({mm, right - width, top, width, row});
                right -= width;
            }
            if (title) places.push_back({title, left, top, std::max<LONG>(right - left, 0), row});
        }
        // In the same example the client is at (4, 4), 292 by 172, and ends at 176 where the title
        // row starts. A frame smaller than its edges gives a size of 0, not a negative one.
        if (client)
            places.push_back({client, b, b, std::max<LONG>(cx - 2 * b, 0), std::max<LONG>(cy - 2 * b - row, 0)});
    }
    for (const Place& p : places) SetWindowPosNow(p.h, 0, p.x, p.y, p.cx, p.cy, SWP_MOVE | SWP_SIZE);
}

void SetFrameDesktopDecorated(HWND frame, bool decorated) {
    FrameState* st = FrameStateOf(frame);
    if (!st || st->desktopDecorated == decorated) return;
    // Measured before and after the flag changes, because FrameChromeOf reads the flag; the
    // differences drive all the resizing below.
    const FrameChrome before = FrameChromeOf(frame);
    {
        Guard lk(Lock());  // read under the lock from any thread
        st->desktopDecorated = decorated;
    }
    const FrameChrome after = FrameChromeOf(frame);
    SWP pos;
    if (!WinQueryWindowPos(frame, &pos)) return;
    // With border 4 and row 20, turning decoration on gives db 4 and drow 20, so 300 by 200
    // becomes 292 by 172, just the old client size. Turning it off gives -4 and -20 and restores
    // 300 by 200.
    const LONG db = before.border - after.border, drow = before.titleRow - after.titleRow;
    // The inside keeps its size and the lower-left corner stays: the frame
    // grows or shrinks by what its own edge and title bar took.
    std::vector<HWND> items;
    {
        Guard lk(Lock());
        Window* w = Find(frame);
        if (!w) return;
        for (HWND h : w->children) {
            Window* cw = Find(h);
            // The controls and the client are left out because FormatFrame places them; shifting
            // them here too would move them twice.
            if (cw && cw->id != FID_SYSMENU && cw->id != FID_TITLEBAR && cw->id != FID_MINMAX && cw->id != FID_CLIENT)
                items.push_back(h);
        }
    }
    // With no difference the size stays the same, so the layout is run directly instead of through
    // WM_SIZE.
    if (db == 0 && drow == 0) {
        FormatFrame(frame);
    } else {
        SetWindowPosNow(frame, 0, 0, 0, std::max<LONG>(pos.cx - 2 * db, 0), std::max<LONG>(pos.cy - 2 * db - drow, 0),
                        SWP_SIZE);
    }
    // A dialog's items sit on the frame itself, inside its edge: they follow it.
    if (db != 0)
        for (HWND h : items) {
            // Only the border matters here: the title row is at the top, away from the origin.
            // With db 4 an item at (14, 30) goes to (10, 26).
            SWP ip;
            if (WinQueryWindowPos(h, &ip)) SetWindowPosNow(h, 0, ip.x - db, ip.y - db, 0, 0, SWP_MOVE);
        }
    WinInvalidateRect(frame, nullptr, TRUE);
}

MRESULT EXPENTRY FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto client = [hwnd] { return WinWindowFromID(hwnd, FID_CLIENT); };
    switch (msg) {
    case WM_CREATE:
        // Must come before ShowIcon, which finds the icon through the FrameState stored here.
        CreateFrameControls(hwnd, static_cast<const FRAMECDATA*>(PVOIDFROMMP(mp1)));
        ShowIcon(hwnd);
        return 0;
    case WM_SIZE: FormatFrame(hwnd); return 0;
    case WM_PAINT: {
        pm::PaintScope p(hwnd);
        if (!p.Ok()) return 0;
        LONG b;
        {
            Guard lk(Lock());
            Window* w = Find(hwnd);
            auto* st = w ? dynamic_cast<FrameState*>(w->state.get()) : nullptr;
            b = w ? BorderOf(w, st ? st->fcf : 0, st && st->desktopDecorated) : 0;
        }
        controls::PaintFrame(p.Canvas(), p.Bounds(), pm::BackgroundColor(hwnd), int(b));
        return 0;
    }
    case WM_CLOSE: {
        // The client decides about closing when there is one, and its answer is returned. A frame
        // without a client posts WM_QUIT instead.
        if (HWND c = client()) return WinSendMsg(c, WM_CLOSE, mp1, mp2);
        WinPostMsg(hwnd, WM_QUIT, 0, 0);
        return 0;
    }
    case WM_ACTIVATE:
    case WM_MINMAXFRAME: {
        if (HWND c = client()) WinSendMsg(c, msg, mp1, mp2);
        return 0;
    }
    case WM_SETWINDOWPARAMS: {
        // The text is read back from the frame rather than from the message, then copied to the
        // title bar control and, for a top-level frame, to the display.
        std::string text = pm::WindowText(hwnd);
        if (HWND t = WinWindowFromID(hwnd, FID_TITLEBAR)) WinSetWindowText(t, text.c_str());
        bool top;
        {
            Guard lk(Lock());
            Window* w = Find(hwnd);
            top = w && w->parent == HWND_DESKTOP;
        }
        if (top)
            if (Display* d = TheDisplay()) d->SetTitle(hwnd, text);
        return TRUE;
    }
    case WM_SYSCOMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case SC_MINIMIZE: SetWindowPosNow(hwnd, 0, 0, 0, 0, 0, SWP_MINIMIZE); return 0;
        case SC_RESTORE: SetWindowPosNow(hwnd, 0, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW); return 0;
        case SC_HIDE: SetWindowPosNow(hwnd, 0, 0, 0, 0, 0, SWP_HIDE); return 0;
        // Posted, unlike the commands above that act at once, so the close is handled after this
        // command has returned.
        case SC_CLOSE: WinPostMsg(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MOVE: return TrackFrame(hwnd, TF_MOVE);
        }
        return 0;
    case WM_TRACKFRAME: return TrackFrame(hwnd, LONGFROMMP(mp1));
    case WM_CHAR: return FALSE;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void RegisterMenuClass();
void RegisterTipClass();
void RegisterCoreClasses() {
    WinRegisterClass(0, WC_FRAME, FrameWndProc, CS_FRAME, 0);
    RegisterMenuClass();
    RegisterTipClass();
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

// Converts a frame rectangle to its client rectangle when fClient is set, and back otherwise. With
// border 4 and row 20, (0, 0, 300, 200) becomes (4, 4, 296, 176), and the reverse adds the same
// amounts. Nothing is clamped, so a rectangle smaller than the edges comes out inverted.
BOOL WinCalcFrameRect(HWND hwndFrame, RECTL* prcl, BOOL fClient) {
    if (!prcl || !WinIsWindow(0, hwndFrame)) {
        SetError(prcl ? PMERR_INVALID_HWND : PMERR_INVALID_PARAMETER, "WinCalcFrameRect: no frame or no rectangle");
        return FALSE;
    }
    const FrameChrome c = FrameChromeOf(hwndFrame);
    const LONG sign = fClient ? 1 : -1;
    prcl->xLeft += sign * c.border;
    prcl->yBottom += sign * c.border;
    prcl->xRight -= sign * c.border;
    prcl->yTop -= sign * (c.border + c.titleRow);
    return TRUE;
}

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, ULONG* pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG styleClient, HMODULE hmod, ULONG idResources, HWND* phwndClient) {
    FRAMECDATA fcd;
    fcd.flCreateFlags = pflCreateFlags ? *pflCreateFlags : 0;
    fcd.hmodResources = hmod;
    fcd.idResources = USHORT(idResources);
    // Cleared first, so the caller reads NULLHANDLE on failure and also when no client class is
    // given.
    if (phwndClient) *phwndClient = NULLHANDLE;
    SetNextSurfaceKind(pm::SurfaceKind::FRAME);
    // Created hidden even when WS_VISIBLE is asked for; it is shown at the end, once the client
    // exists and is laid out.
    HWND frame = WinCreateWindow(hwndParent, WC_FRAME, pszTitle, flStyle & ~WS_VISIBLE, 0, 0, 0, 0, NULLHANDLE,
                                 HWND_TOP, 0, &fcd, nullptr);
    if (!frame) return NULLHANDLE;
    if (pszClientClass && *pszClientClass) {
        HWND client = WinCreateWindow(frame, pszClientClass, "", styleClient, 0, 0, 0, 0, frame, HWND_BOTTOM,
                                      FID_CLIENT, nullptr, nullptr);
        if (!client) {
            // A frame without the client asked for is no window to work with: it
            // goes, and the client's error is the caller's to read.
            ERRORID why = WinGetLastError(0);
            // The error code is taken before this call, which could replace it.
            WinDestroyWindow(frame);
            SetError(why ? why : PMERR_INVALID_PARAMETER, "WinCreateStdWindow: the client window could not be created");
            return NULLHANDLE;
        }
        if (phwndClient) *phwndClient = client;
        // The client did not exist when the frame was created, so it needs a layout of its own
        // here.
        FormatFrame(frame);
    }
    if (flStyle & WS_VISIBLE) WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_SHOW);
    return frame;
}

namespace pm {

std::shared_ptr<const gfx::Bitmap> FrameIcon(HWND frame, int size) {
    core::FrameState* st = core::FrameStateOf(frame);
    if (!st || !(st->fcf & FCF_ICON)) return nullptr;
    return IconBitmap(st->hmod, st->idResources, size);
}

// Empty when the frame has no FCF_ICON or the resource yields no images.
std::vector<gfx::Bitmap> FrameIconSizes(HWND frame) {
    core::FrameState* st = core::FrameStateOf(frame);
    if (!st || !(st->fcf & FCF_ICON)) return {};
    const std::vector<std::shared_ptr<const gfx::Bitmap>> held = IconImages(st->hmod, st->idResources);
    if (held.empty()) return {};
    // These are bare pointers into the bitmaps that held owns, so held must outlive the loop that
    // draws from them.
    std::vector<const gfx::Bitmap*> images;
    for (const auto& b : held) images.push_back(b.get());
    // A scale below 1 counts as 1. At 1.5 the sizes become 24, 48, 72 and 96.
    const float scale = std::max(1.0f, DisplayScale());
    std::vector<gfx::Bitmap> out;
    for (int size : {16, 32, 48, 64}) out.push_back(gfx::WholeStepIcon(images, int(std::lround(float(size) * scale))));
    return out;
}

bool IsMinimized(HWND frame) {
    core::Guard lk(core::Lock());
    core::Window* w = core::Find(frame);
    return w && w->minimized;
}

}  // namespace pm
