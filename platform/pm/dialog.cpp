// Dialogs: creation from templates in dialog units, the modal loop, the
// default dialog procedure and the dialog keyboard.

#include <algorithm>

#include "platform/pm/core.h"
#include "platform/pm/dialog_internal.h"
#include "platform/pm/frame_state.h"
#include "platform/pm/resources_internal.h"

namespace pm::core {
namespace {

// Turns a dialog template into a frame window with child controls, runs it modally and answers its
// default messages and keys. WinLoadDlg finds the template; WinCreateDlg builds from it through
// CreateDialogFrame, the item loop and FinishDialog, in that order. WinProcessDlg then pumps
// messages until WinDismissDlg sets dismissed and result in the FrameState they share. Dismissing
// hides the dialog, and WinDlgBox destroys it afterwards. The key handling asks the controls for
// their dialog codes to steer Tab, arrows and Enter, and lastFocus remembers which window the
// focus goes back to.
bool IsFrameControlId(USHORT id) { return id >= 0x8000 && id <= 0x800F; }

ULONG DlgCode(HWND h) { return ULONG(WinSendMsg(h, WM_QUERYDLGCODE, 0, 0)); }

bool Usable(HWND h) {
    ULONG st = pm::WindowStyle(h);
    return (st & WS_VISIBLE) && !(st & WS_DISABLED);
}

// Children with ids 0x8000 to 0x800F count as parts of the frame, so an item given such an id
// takes no part in Tab or the search for the default button.
std::vector<HWND> Items(HWND dlg) {
    std::vector<HWND> out;
    for (HWND c : pm::ChildWindows(dlg))
        if (!IsFrameControlId(pm::WindowId(c))) out.push_back(c);
    return out;
}

HWND FirstTabStop(HWND dlg) {
    for (HWND c : Items(dlg))
        if ((pm::WindowStyle(c) & WS_TABSTOP) && Usable(c)) return c;
    return 0;
}

// Where the focus goes when the template names no item: to the first tab stop
// of a dialog that is a window of its own, so its keyboard works at once; to a
// dialog that lies inside another window (a panel in a client) itself, so its
// keys reach it while no item shows a focus mark nobody chose.
HWND UnnamedFocus(HWND dlg, HWND top) { return dlg == top ? FirstTabStop(dlg) : dlg; }

// The radio button of c's group that the keyboard lands on: the checked one,
// else c.
HWND RadioRepresentative(HWND c) {
    for (HWND g : pm::GroupOf(c))
        if (Usable(g) && (DlgCode(g) & DLGC_RADIOBUTTON) && WinSendMsg(g, BM_QUERYCHECK, 0, 0) == 1) return g;
    return c;
}

// Each entry of targets is one stop, and members holds at the same index the windows that count as
// being on it. A radio group makes one stop however many of its buttons have WS_TABSTOP. Returns
// false when the dialog has no usable stop.
bool MoveTab(HWND dlg, HWND focus, bool forward) {
    std::vector<HWND> targets;
    std::vector<std::vector<HWND>> members;
    for (HWND c : Items(dlg)) {
        if (!(pm::WindowStyle(c) & WS_TABSTOP) || !Usable(c)) continue;
        if (DlgCode(c) & DLGC_RADIOBUTTON) {
            auto group = pm::GroupOf(c);
            bool seen = false;
            for (size_t i = 0; i < members.size(); ++i)
                if (std::find(members[i].begin(), members[i].end(), c) != members[i].end()) seen = true;
            if (seen) continue;
            targets.push_back(RadioRepresentative(c));
            members.push_back(group);
        } else {
            targets.push_back(c);
            members.push_back({c});
        }
    }
    if (targets.empty()) return false;
    // The search goes through members, not targets, because the focus may sit on a radio button
    // other than the one Tab lands on.
    long at = -1;
    for (size_t i = 0; i < members.size(); ++i)
        if (std::find(members[i].begin(), members[i].end(), focus) != members[i].end()) at = long(i);
    long n = long(targets.size());
    // Adding n keeps the index from going negative, as -1 % 3 is -1 in C++: back from stop 0 of 3
    // gives (-1 + 3) % 3 = 2. Without a current stop, forward starts at 0 and backward at n - 1.
    long next = at < 0 ? (forward ? 0 : n - 1) : ((at + (forward ? 1 : -1)) % n + n) % n;
    SetFocusNow(targets[size_t(next)]);
    return true;
}

// Wraps within the group: from the last of 3 members, delta +1 gives (3 % 3 + 3) % 3 = 0. Static,
// hidden and disabled members are skipped. Returns false when focus is not among the rest or is
// alone there.
bool MoveInGroup(HWND focus, int delta) {
    std::vector<HWND> group;
    for (HWND g : pm::GroupOf(focus))
        if (Usable(g) && !(DlgCode(g) & DLGC_STATIC)) group.push_back(g);
    auto at = std::find(group.begin(), group.end(), focus);
    if (group.size() < 2 || at == group.end()) return false;
    long n = long(group.size());
    long i = ((long(at - group.begin()) + delta) % n + n) % n;
    HWND next = group[size_t(i)];
    SetFocusNow(next);
    // An arrow key also clicks the radio button it reaches, while Tab moves the focus without a
    // click.
    if (DlgCode(next) & DLGC_RADIOBUTTON) WinSendMsg(next, BM_CLICK, MPFROMLONG(FALSE), 0);
    return true;
}

bool DialogKey(HWND dlg, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY)) return false;
    USHORT vk = SHORT2FROMMP(mp2);
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    // Direct children of the dialog count as inside. With the focus elsewhere, Tab starts from one
    // end and the arrow keys stay unhandled.
    bool inside = focus && pm::WindowParent(focus) == dlg;
    switch (vk) {
    case VK_TAB: return MoveTab(dlg, inside ? focus : 0, !(fs & KC_SHIFT));
    case VK_BACKTAB: return MoveTab(dlg, inside ? focus : 0, false);
    case VK_LEFT:
    case VK_UP: return inside && MoveInGroup(focus, -1);
    case VK_RIGHT:
    case VK_DOWN: return inside && MoveInGroup(focus, +1);
    case VK_NEWLINE:
    case VK_ENTER: {
        if (inside && (DlgCode(focus) & DLGC_PUSHBUTTON) && Usable(focus)) {
            WinSendMsg(focus, BM_CLICK, MPFROMLONG(FALSE), 0);
            return true;
        }
        // With the focus on no usable push button, Enter acts for the first usable default item,
        // or sends DID_OK when there is none, even if no item has that id.
        USHORT id = DID_OK;
        for (HWND c : Items(dlg))
            if ((DlgCode(c) & DLGC_DEFAULT) && Usable(c)) {
                id = pm::WindowId(c);
                break;
            }
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        return true;
    }
    case VK_ESC: WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE)); return true;
    }
    return false;
}

HWND TopOf(HWND h) {
    Guard lk(Lock());
    Window* t = TopLevelOf(Find(h));
    return t ? t->hwnd : 0;
}

}  // namespace

void NoteFocus(HWND hwnd) {
    HWND top = TopOf(hwnd);
    if (FrameState* st = FrameStateOf(top)) st->lastFocus = hwnd;
}

HWND DefaultFocusFor(HWND top) {
    // The remembered window may have been destroyed, moved elsewhere, hidden or disabled since
    // NoteFocus stored it, so it is checked again before use.
    if (FrameState* st = FrameStateOf(top))
        if (st->lastFocus && TopOf(st->lastFocus) == top && Usable(st->lastFocus)) return st->lastFocus;
    // The first dialog in the window (itself, or one inside its client).
    std::vector<HWND> pending{top};
    // Breadth-first over a list that grows while it is read, so the dialog nearest the top wins;
    // at most 64 windows are looked at. h is a copy because push_back may move the list's storage.
    for (size_t i = 0; i < pending.size() && i < 64; ++i) {
        HWND h = pending[i];
        if (IsDialog(h)) {
            HWND f = UnnamedFocus(h, top);
            return f ? f : h;
        }
        for (HWND c : pm::ChildWindows(h)) pending.push_back(c);
    }
    return top;
}

HWND CreateDialogFrame(HWND parent, HWND owner, PFNWP proc, ULONG style, ULONG fcf, LONG x, LONG y, LONG cx, LONG cy,
                       PCSZ text, USHORT id, const PRESPARAMS* pp, SurfaceKind kind) {
    FRAMECDATA fcd;
    fcd.flCreateFlags = fcf;
    // The kind applies to the next surface made, so it is set just before the creation, and only
    // for a parent that gives the dialog a surface of its own.
    if (parent == HWND_DESKTOP) SetNextSurfaceKind(kind);
    HWND dlg =
        WinCreateWindow(parent, WC_FRAME, text, style & ~WS_VISIBLE, x, y, cx, cy, owner, HWND_TOP, id, &fcd, pp);
    if (!dlg) return 0;
    if (FrameState* st = FrameStateOf(dlg)) st->isDialog = true;
    // The procedure is attached once the frame exists, so it sees no message sent during creation;
    // its set-up belongs in WM_INITDLG.
    WinSubclassWindow(dlg, proc ? proc : WinDefDlgProc);
    return dlg;
}

// Call it after the items exist, since the procedure may use them in WM_INITDLG. A nonzero reply
// means the procedure placed the focus itself, and the choice below is skipped.
void FinishDialog(HWND dlg, HWND focusItem, PVOID params, bool show) {
    MRESULT r = WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(focusItem), MPFROMP(params));
    if (!r) {
        HWND top = TopOf(dlg);
        HWND f = focusItem ? focusItem : UnnamedFocus(dlg, top);
        bool topActive;
        {
            Guard lk(Lock());
            topActive = top && top == ActiveWindow();
        }
        // A dialog in a window that is not active does not pull the focus over; the choice is
        // stored for DefaultFocusFor to find.
        if (f && topActive)
            SetFocusNow(f);
        else if (f)
            if (FrameState* st = FrameStateOf(top)) st->lastFocus = f;
    }
    // The procedure may have destroyed the dialog while handling WM_INITDLG.
    if (show && WinIsWindow(0, dlg)) SetWindowPosNow(dlg, 0, 0, 0, 0, 0, SWP_SHOW);
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

HWND WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, const DLGTEMPLATE* tmpl, PVOID pCreateParams) {
    if (!tmpl) {
        SetError(PMERR_INVALID_PARAMETER, "WinCreateDlg: no template");
        return NULLHANDLE;
    }
    pm::DialogUnits du = pm::CurrentDialogUnits();
    const DLGTITEM& f = tmpl->frame;
    // The template gives the dialog's inside: its border and title bar come
    // around it, so the items keep their places below the title bar.
    const ULONG fcf = tmpl->flCreateFlags;
    LONG b = ((f.style & FS_DLGBORDER) || (fcf & FCF_DLGBORDER)) ? SysValue(SV_CXDLGFRAME)
             : ((f.style & FS_BORDER) || (fcf & FCF_BORDER))     ? SysValue(SV_CXBORDER)
                                                                 : 0;
    LONG tb = (fcf & (FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_HIDEBUTTON))
                  ? SysValue(SV_CYTITLEBAR)
                  : 0;
    // With b = 4, an inside at x = 100 and 200 wide gives a frame at 96, 208 wide; an item at 0 is
    // created at 4 and so lands on 100 again. The title bar adds to the height alone, because y
    // counts from the bottom.
    LONG x = du.ToPixelsX(f.x) - b, y = du.ToPixelsY(f.y) - b;
    LONG cx = du.ToPixelsX(f.cx) + 2 * b, cy = du.ToPixelsY(f.cy) + 2 * b + tb;
    if (hwndParent == HWND_DESKTOP) {
        // Placed relative to the owner unless screen-aligned, and kept on the screen.
        LONG ox = 0, oy = 0;
        if (!(f.style & FS_SCREENALIGN) && hwndOwner > HWND_BOTTOM) {
            Guard lk(Lock());
            ScreenOrigin(Find(hwndOwner), &ox, &oy);
        }
        x += ox;
        y += oy;
        LONG sw = SysValue(SV_CXSCREEN), sh = SysValue(SV_CYSCREEN);
        // The outer max wins for a dialog larger than the screen: width 900 on 800 gives min(x,
        // -100), then 0.
        x = std::max<LONG>(0, std::min(x, sw - cx));
        y = std::max<LONG>(0, std::min(y, sh - cy));
    }
    PRESPARAMS framePP{f.presParams};
    HWND dlg = CreateDialogFrame(hwndParent, hwndOwner, pfnDlgProc, f.style, tmpl->flCreateFlags, x, y, cx, cy, f.text,
                                 f.id, &framePP, pm::SurfaceKind::DIALOG);
    if (!dlg) return NULLHANDLE;
    HWND focusItem = 0;
    for (size_t i = 0; i < tmpl->children.size(); ++i) {
        const DLGTITEM& it = tmpl->children[i];
        PRESPARAMS pp{it.presParams};
        HWND c = WinCreateWindow(dlg, it.className, it.text, it.style, b + du.ToPixelsX(it.x), b + du.ToPixelsY(it.y),
                                 du.ToPixelsX(it.cx), du.ToPixelsY(it.cy), dlg, HWND_TOP, it.id, it.ctlData, &pp);
        // focusItem is an index into children, not an item id. If it matches none, FinishDialog
        // chooses the focus.
        if (i == tmpl->focusItem) focusItem = c;
    }
    FinishDialog(dlg, focusItem, pCreateParams, (f.style & WS_VISIBLE) != 0);
    return dlg;
}

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams) {
    const DLGTEMPLATE* tmpl = FindDialogResource(hmod, idDlg);
    if (!tmpl) {
        SetError(PMERR_RESOURCE_NOT_FOUND, "WinLoadDlg: no such dialog template");
        return NULLHANDLE;
    }
    return WinCreateDlg(hwndParent, hwndOwner, pfnDlgProc, tmpl, pCreateParams);
}

ULONG WinProcessDlg(HWND hwndDlg) {
    if (!IsDialog(hwndDlg)) {
        SetError(PMERR_INVALID_HWND, "WinProcessDlg: not a dialog");
        return DID_ERROR;
    }
    {
        Guard lk(Lock());
        PushModal(hwndDlg);
    }
    bool top;
    HWND owner;
    {
        Guard lk(Lock());
        Window* w = Find(hwndDlg);
        top = w && w->parent == HWND_DESKTOP;
        owner = w ? w->owner : 0;
    }
    // A dialog dismissed before this point, for instance during WM_INITDLG, is not shown again;
    // the loop below returns its result on the first pass.
    if (!FrameStateOf(hwndDlg)->dismissed) {
        SetWindowPosNow(hwndDlg, 0, 0, 0, 0, 0, SWP_SHOW);
        if (top) SetActiveNow(hwndDlg, false);
    }
    // Stays DID_ERROR when the loop ends without a dismissal: the dialog was destroyed, the
    // program is quitting or no message could be fetched.
    ULONG result = DID_ERROR;
    for (;;) {
        FrameState* st = FrameStateOf(hwndDlg);  // re-checked after every dispatch
        if (!st) break;
        if (st->dismissed) {
            result = st->result;
            break;
        }
        QMSG q;
        if (!NextMessage(&q, 0, 0, 0, true, true)) break;
        if (q.msg == WM_QUIT) {
            WinPostMsg(NULLHANDLE, WM_QUIT, q.mp1, q.mp2);  // for the outer loop
            break;
        }
        WinDispatchMsg(0, &q);
    }
    {
        // Each way out of the loop is a break, so PushModal is matched here before the owner's
        // window is activated.
        Guard lk(Lock());
        PopModal(hwndDlg);
    }
    if (top && owner) {
        HWND ownerTop = TopOf(owner);
        if (ownerTop) SetActiveNow(ownerTop, false);
    }
    return result;
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams) {
    HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (!dlg) return DID_ERROR;
    ULONG r = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    return r;
}

// The work runs through RunOnOwner, so ok tells whether it ran and r whether the window was a
// dialog. The dialog stays alive, and its items can still be read after WinProcessDlg returns.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    bool ok = false;
    MRESULT r = RunOnOwner(
        hwndDlg,
        [=]() -> MRESULT {
            FrameState* st = FrameStateOf(hwndDlg);
            if (!st || !st->isDialog) return FALSE;
            st->dismissed = true;
            st->result = usResult;
            SetWindowPosNow(hwndDlg, 0, 0, 0, 0, 0, SWP_HIDE);
            // A modal loop waiting for its next message looks again.
            WinPostMsg(NULLHANDLE, WM_NULL, 0, 0);
            return TRUE;
        },
        &ok);
    if (!ok || !r) {
        SetError(PMERR_INVALID_HWND, "WinDismissDlg: not a dialog");
        return FALSE;
    }
    return TRUE;
}

MRESULT EXPENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: return FALSE;
    // Any command a procedure passes on here closes the dialog with the command's id as its
    // result; one that should keep it open must be handled before.
    case WM_COMMAND: WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1)); return 0;
    case WM_CLOSE:
        // Closing is turned into a Cancel command, so a procedure that handles DID_CANCEL covers
        // the close request and Esc alike.
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return 0;
    case WM_CHAR:
        if (DialogKey(hwndDlg, mp1, mp2)) return TRUE;
        // Keys the dialog does not use end here and do not reach FrameWndProc.
        return FALSE;
    case WM_CONTROL:
    case WM_HSCROLL:
    case WM_VSCROLL: return 0;
    }
    return FrameWndProc(hwndDlg, msg, mp1, mp2);
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinSetWindowText(item, pszText) : FALSE;
}

// A result of 0 can mean a missing item as well as an empty text.
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? ULONG(WinQueryWindowText(item, cchBufferMax, pchBuffer)) : 0;
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinSendMsg(item, msg, mp1, mp2) : 0;
}
