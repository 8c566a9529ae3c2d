// Menus: menu windows built from templates, popup menus with submenus,
// pointer and keyboard selection, and the item attributes.
//
// A popup and its open submenus form one menu mode: the top menu holds the
// pointer capture and receives the keyboard, and routes both to the deepest
// open menu. A chosen item is POSTED to the owner as WM_COMMAND; a click
// outside or Esc on the top menu ends the menu mode without a command.
// Menus not shown sit under HWND_OBJECT, so they hold no surface.

#include <algorithm>
#include <cctype>

#include "platform/pm/controls/style_painter.h"
#include "platform/pm/core.h"
#include "platform/pm/gfx/canvas.h"
#include "platform/pm/resources_internal.h"

namespace pm::core {
namespace {

// Builds menu windows from templates and runs one popup menu mode at a time on top of them.
// BuildMenu creates a window with a MenuState for each level, and WinPopupMenu shows the top one,
// records it as the menu mode and gives it the capture. From then on MenuWndProc passes mouse and
// key messages to Pointer and Key, which work on the chain linked by openSub and parentMenu and
// end in Choose or EndMenuMode. Sizes and item positions are not stored but computed from the item
// list when needed, so painting, hit testing and placement agree.
struct MenuItem {
    USHORT id = 0;
    ULONG style = 0;
    ULONG attr = 0;
    std::string text;
    HWND submenu = 0;
};

// Owner thread: a menu and its submenus belong to one thread, which alone
// reads and changes their state.
struct MenuState : ControlState {
    // Top to bottom in display order. FindItem hands out pointers into this vector, so they hold
    // only until an item is added or removed.
    std::vector<MenuItem> items;
    // Index into items, or -1 for none; HideMenu sets it back to -1, so a menu opens without an
    // old highlight.
    int highlighted = -1;
    HWND parentMenu = 0;    // the menu this one is a submenu of
    // Set in OpenSubmenu and cleared whenever the submenu is hidden; OpenChain follows it to find
    // the deepest open menu.
    HWND openSub = 0;       // the submenu open from this menu
    HWND commandOwner = 0;  // top menu: who gets WM_COMMAND
    // Submenus leave their own flags at 0; code that needs the popup's flags reads them from the
    // top menu.
    ULONG flags = 0;        // top menu: the PU_ flags of the popup
    bool open = false;
    bool pressedInside = false;
};

MenuState* StateOf(HWND h) { return pm::GetControlStateAs<MenuState>(h); }

// Rounds to the nearest pixel but never below 1, so thin borders survive a small scale: 2 at scale
// 1.25 gives 2.5 + 0.5 = 3.
int Scaled(int v) { return std::max(1, int(v * pm::DisplayScale() + 0.5f)); }
int Border() { return Scaled(2); }
int ItemHeight(HWND h) { return pm::WindowFont(h).CharHeight() + Scaled(6); }
int SeparatorHeight() { return Scaled(6); }
int LeftMargin() { return Scaled(18); }
int RightMargin() { return Scaled(18); }

bool IsSeparator(const MenuItem& it) { return it.style & MIS_SEPARATOR; }
bool Selectable(const MenuItem& it) { return !IsSeparator(it) && !(it.attr & MIA_DISABLED); }

int HeightOf(HWND h, const MenuItem& it) { return IsSeparator(it) ? SeparatorHeight() : ItemHeight(h); }

// The y axis points up, so items are laid out downward from the window's top edge, inside the
// border. With a window height of 100, a border of 2 and items 20 high, item 0 covers y 78 to 98
// and item 1 covers 58 to 78. The index must be valid, and the window must already have the size
// MeasureMenu gave it.
gfx::Rect ItemRect(HWND h, const MenuState& st, int index) {
    SWP swp;
    WinQueryWindowPos(h, &swp);
    int top = swp.cy - Border();
    for (int i = 0; i < index; ++i) top -= HeightOf(h, st.items[size_t(i)]);
    int ih = HeightOf(h, st.items[size_t(index)]);
    return {Border(), top - ih, std::max<int>(swp.cx - 2 * Border(), 0), ih};
}

// Height is the sum of the items plus both borders; width is the widest item with its margins, at
// least 60 scaled pixels before the borders. At scale 1, a text 40 wide needs 40 + 18 + 18 = 76,
// and the window becomes 80 wide.
void MeasureMenu(HWND h, const MenuState& st, LONG* cx, LONG* cy) {
    gfx::Font& f = pm::WindowFont(h);
    int width = Scaled(60), height = 2 * Border();
    for (const MenuItem& it : st.items) {
        height += HeightOf(h, it);
        if (!IsSeparator(it)) {
            std::string shown;
            // The tilde only marks the mnemonic letter, so it must not add to the width.
            for (char c : it.text)
                if (c != '~') shown += c;
            width = std::max(width, f.TextWidth(shown) + LeftMargin() + RightMargin());
        }
    }
    *cx = width + 2 * Border();
    *cy = height;
}

// Returns separators and disabled items too, so callers must test Selectable; -1 means the border
// or a point outside.
int ItemAt(HWND h, const MenuState& st, LONG x, LONG y) {
    for (int i = 0; i < int(st.items.size()); ++i)
        if (ItemRect(h, st, i).Contains(int(x), int(y))) return i;
    return -1;
}

// Climbs parentMenu to the menu that holds the popup's flags and owner. The limit of 16 steps
// keeps a circular chain from looping for good.
HWND TopMenuOf(HWND h) {
    for (int depth = 0; depth < 16; ++depth) {
        MenuState* st = StateOf(h);
        if (!st || !st->parentMenu) return h;
        h = st->parentMenu;
    }
    return h;
}

// The open menus of a menu mode, top first.
std::vector<HWND> OpenChain(HWND top) {
    std::vector<HWND> chain;
    for (HWND h = top; h && chain.size() < 16;) {
        MenuState* st = StateOf(h);
        // Stopping at a menu that is not open means the result is empty when the top itself is
        // closed.
        if (!st || !st->open) break;
        chain.push_back(h);
        h = st->openSub;
    }
    return chain;
}

// yTop is the upper edge of the menu, while window positions name the lower left corner, hence the
// subtraction of cy. The size is measured afresh here, so changes to text or items made while the
// menu was hidden are taken in.
void ShowMenuAt(HWND menu, LONG x, LONG yTop, ULONG flags) {
    MenuState* st = StateOf(menu);
    if (!st) return;
    LONG cx, cy;
    MeasureMenu(menu, *st, &cx, &cy);
    LONG y = yTop - cy;
    LONG sw = SysValue(SV_CXSCREEN), sh = SysValue(SV_CYSCREEN);
    // A desktop that keeps popups on its screens itself gets them where
    // they were asked for: only it knows where the owner is.
    if (Display* d = TheDisplay(); d && d->PlacesPopups()) flags &= ~ULONG(PU_HCONSTRAIN | PU_VCONSTRAIN);
    // The outer max wins when the menu is larger than the screen, which pins it to 0. On a screen
    // 1920 wide, a menu 200 wide asked for at 1800 moves to 1720.
    if (flags & PU_HCONSTRAIN) x = std::max<LONG>(0, std::min(x, sw - cx));
    if (flags & PU_VCONSTRAIN) y = std::max<LONG>(0, std::min(y, sh - cy));
    // Must come before the positioning, because x and y are desktop coordinates and a position is
    // relative to the parent.
    WinSetParent(menu, HWND_DESKTOP, FALSE);
    SetWindowPosNow(menu, HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
    st->open = true;
    pm::Invalidate(menu);
}

// Hides the submenus below first, then this menu, and does nothing for one already closed. The
// parent's openSub is left alone, so the caller has to clear it, as CloseSubmenu does.
void HideMenu(HWND menu) {
    MenuState* st = StateOf(menu);
    if (!st || !st->open) return;
    if (st->openSub) HideMenu(st->openSub);
    st->openSub = 0;
    st->open = false;
    st->highlighted = -1;
    SetWindowPosNow(menu, 0, 0, 0, 0, 0, SWP_HIDE);
    WinSetParent(menu, HWND_OBJECT, FALSE);
}

void CloseSubmenu(HWND menu) {
    MenuState* st = StateOf(menu);
    if (st && st->openSub) {
        HideMenu(st->openSub);
        st->openSub = 0;
        pm::Invalidate(menu);
    }
}

// Opens the submenu of an item beside it, closing any sibling submenu first. highlightFirst is set
// for keyboard use, where the user needs a starting item; the pointer sets its own highlight.
void OpenSubmenu(HWND menu, int index, bool highlightFirst) {
    MenuState* st = StateOf(menu);
    if (!st || index < 0) return;
    HWND sub = st->items[size_t(index)].submenu;
    // Pointer calls this on each mouse message over the item, so a submenu already open must be
    // left as it is, or it would close and reopen all the time.
    if (!sub || st->openSub == sub) return;
    CloseSubmenu(menu);
    gfx::Rect r = ItemRect(menu, *st, index);
    // Adding the border makes up for the submenu's own frame, so its first item starts level with
    // the item it belongs to.
    POINTL p{r.Right() + Border(), r.Top() + Border()};
    WinMapWindowPoints(menu, HWND_DESKTOP, &p, 1);
    HWND top = TopMenuOf(menu);
    MenuState* ts = StateOf(top);
    // Submenus are asked to stay on the screen even when the popup itself was not, since their
    // place follows from the parent item and not from the caller.
    ULONG flags = (ts ? ts->flags : 0) | PU_HCONSTRAIN | PU_VCONSTRAIN;
    st->openSub = sub;
    ShowMenuAt(sub, p.x, p.y, flags);
    if (MenuState* ss = StateOf(sub); ss && highlightFirst) {
        ss->highlighted = -1;
        for (int i = 0; i < int(ss->items.size()); ++i)
            if (Selectable(ss->items[size_t(i)])) {
                ss->highlighted = i;
                break;
            }
    }
}

// Takes down the whole chain, then the menu mode, then the capture, and tells the owner last. By
// the time the owner handles WM_MENUEND nothing of the mode is left, so it may start another popup
// from there. A second call finds the menu closed and returns without a second message.
void EndMenuMode(HWND top) {
    MenuState* st = StateOf(top);
    if (!st || !st->open) return;
    HWND owner = st->commandOwner;
    HideMenu(top);
    {
        Guard lk(Lock());
        // Clears the mode only if it still belongs to this menu, so that another menu's mode is
        // not cut off; the capture below is tested for the same reason.
        if (MenuModeWindow() == top) SetMenuModeLocked(0);
    }
    if (WinQueryCapture(HWND_DESKTOP) == top) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    if (owner) WinSendMsg(owner, WM_MENUEND, MPFROMSHORT(pm::WindowId(top)), MPFROMHWND(top));
}

// Opens the submenu of an item that has one; for the rest it ends the menu mode and posts the
// command. An index of -1 or out of range, a separator or a disabled item is ignored and leaves
// the menu open.
void Choose(HWND menu, int index, bool byPointer) {
    MenuState* st = StateOf(menu);
    if (!st || index < 0 || index >= int(st->items.size())) return;
    const MenuItem& it = st->items[size_t(index)];
    if (!Selectable(it)) return;
    if (it.submenu) {
        OpenSubmenu(menu, index, !byPointer);
        return;
    }
    // The id and the owner are copied before EndMenuMode, because its WM_MENUEND runs owner code
    // that may change or destroy the menu, after which the item reference would dangle. Posting
    // afterwards also means the owner gets WM_MENUEND before WM_COMMAND.
    USHORT id = it.id;
    HWND top = TopMenuOf(menu);
    HWND owner = StateOf(top) ? StateOf(top)->commandOwner : 0;
    EndMenuMode(top);
    if (owner) WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, byPointer));
}

// The open menu under a screen point, deepest first; 0 for none.
HWND MenuAtScreen(HWND top, const POINTL& sp, POINTL* local) {
    auto chain = OpenChain(top);
    // A submenu may overlap its parent and lies above it, so the deepest menu has to be asked
    // first. The local point is written only on a hit.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        SWP swp;
        WinQueryWindowPos(*it, &swp);
        POINTL p = sp;
        WinMapWindowPoints(HWND_DESKTOP, *it, &p, 1);
        if (p.x >= 0 && p.y >= 0 && p.x < swp.cx && p.y < swp.cy) {
            *local = p;
            return *it;
        }
    }
    return 0;
}

// The casts to SHORT keep the sign: with the capture held, the pointer can be left of or below the
// window, and 0xFFFB must read as -5 and not 65531.
POINTL ScreenPoint(HWND h, MPARAM mp1) {
    POINTL p{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
    WinMapWindowPoints(h, HWND_DESKTOP, &p, 1);
    return p;
}

// Handles the mouse for the whole chain. The capture sends mouse messages to the top menu, so the
// point is taken as relative to it, mapped to the screen and then matched against the open menus.
void Pointer(HWND top, ULONG msg, MPARAM mp1) {
    MenuState* ts = StateOf(top);
    if (!ts || !ts->open) return;
    POINTL local;
    HWND m = MenuAtScreen(top, ScreenPoint(top, mp1), &local);
    MenuState* st = m ? StateOf(m) : nullptr;
    int index = st ? ItemAt(m, *st, local.x, local.y) : -1;
    bool down = msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN || msg == WM_BUTTON1DBLCLK || msg == WM_BUTTON2DBLCLK;
    if (!m) {
        // Only a press outside ends the mode. Moves and releases there are ignored, so letting go
        // of the button that opened the popup does not close it at once.
        if (down) EndMenuMode(top);
        return;
    }
    if (down) ts->pressedInside = true;
    if (index >= 0 && st->highlighted != index) {
        // Over a separator or disabled item the highlight is removed. On the border index is -1
        // and the old highlight stays.
        st->highlighted = Selectable(st->items[size_t(index)]) ? index : -1;
        pm::Invalidate(m);
    }
    // Resting on an item with a submenu opens it without a click; moving to an item without a
    // usable one closes the submenu that was open from this menu.
    if (index >= 0 && st->items[size_t(index)].submenu && Selectable(st->items[size_t(index)]))
        OpenSubmenu(m, index, false);
    else if (index >= 0 && msg == WM_MOUSEMOVE)
        CloseSubmenu(m);
    // The popup's flags say which button's release chooses an item. With neither button flag set,
    // button 1 does; with only PU_MOUSEBUTTON2 set, releasing button 1 chooses nothing.
    bool release = (msg == WM_BUTTON1UP && (ts->flags & PU_MOUSEBUTTON1)) ||
                   (msg == WM_BUTTON2UP && (ts->flags & PU_MOUSEBUTTON2)) ||
                   (msg == WM_BUTTON1UP && !(ts->flags & (PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2)));
    if (release && index >= 0 && !st->items[size_t(index)].submenu) Choose(m, index, true);
}

// Steps to the next selectable item, wrapping at both ends. At most n steps are made, so a menu
// with nothing selectable keeps its highlight and the loop still ends.
void MoveHighlight(HWND m, int delta) {
    MenuState* st = StateOf(m);
    if (!st || st->items.empty()) return;
    int n = int(st->items.size());
    int i = st->highlighted;
    for (int step = 0; step < n; ++step) {
        // With no highlight, moving down starts at item 0 and moving up at the last. The second %
        // n repairs negative remainders: for n = 4, going up from 0 gives (-1 + 4) % 4 = 3.
        i = i < 0 ? (delta > 0 ? 0 : n - 1) : ((i + delta) % n + n) % n;
        if (Selectable(st->items[size_t(i)])) {
            st->highlighted = i;
            pm::Invalidate(m);
            return;
        }
    }
}

// Compares the letter after the first tilde without regard to case, and the first match wins:
// "~Open" answers to o and O. A tilde at the very end marks nothing.
int MnemonicItem(const MenuState& st, char c) {
    for (int i = 0; i < int(st.items.size()); ++i) {
        const std::string& t = st.items[size_t(i)].text;
        auto at = t.find('~');
        // The casts to uint8_t are needed because tolower is undefined for negative char values,
        // which letters outside ASCII can have.
        if (at != std::string::npos && at + 1 < t.size() &&
            std::tolower(uint8_t(t[at + 1])) == std::tolower(uint8_t(c)))
            return i;
    }
    return -1;
}

void Key(HWND top, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    if (fs & KC_KEYUP) return;
    MenuState* ts = StateOf(top);
    if (!ts || !ts->open) return;
    auto chain = OpenChain(top);
    // The chain cannot be empty here, since the top menu was just found open.
    HWND m = chain.back();
    MenuState* st = StateOf(m);
    USHORT vk = (fs & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
    // Esc goes back one level, and works even for popups without PU_KEYBOARD, which ignore the
    // other keys.
    if (vk == VK_ESC) {
        if (m == top)
            EndMenuMode(top);
        else
            CloseSubmenu(StateOf(m)->parentMenu);
        return;
    }
    if (!(ts->flags & PU_KEYBOARD)) return;
    switch (vk) {
    case VK_UP: MoveHighlight(m, -1); return;
    case VK_DOWN: MoveHighlight(m, +1); return;
    case VK_RIGHT:
        if (st->highlighted >= 0 && st->items[size_t(st->highlighted)].submenu) OpenSubmenu(m, st->highlighted, true);
        return;
    case VK_LEFT:
        if (m != top) CloseSubmenu(st->parentMenu);
        return;
    case VK_NEWLINE:
    case VK_ENTER:
    // With nothing highlighted the index is -1, which Choose ignores, so the menu stays open.
    case VK_SPACE: Choose(m, st->highlighted, false); return;
    }
    if ((fs & KC_CHAR) && SHORT1FROMMP(mp2)) {
        int i = MnemonicItem(*st, char(SHORT1FROMMP(mp2)));
        if (i >= 0) {
            st->highlighted = i;
            pm::Invalidate(m);
            Choose(m, i, false);
        }
    }
}

void Paint(HWND h) {
    pm::PaintScope p(h);
    MenuState* st = StateOf(h);
    if (!p.Ok() || !st) return;
    gfx::Canvas& c = p.Canvas();
    controls::PaintMenuBackground(c, p.Bounds(), Border());
    gfx::Font& f = pm::WindowFont(h);
    const controls::MenuItemMargins margins{LeftMargin(), RightMargin(), Scaled(6)};
    for (int i = 0; i < int(st->items.size()); ++i) {
        const MenuItem& it = st->items[size_t(i)];
        gfx::Rect r = ItemRect(h, *st, i);
        if (IsSeparator(it)) {
            int y = r.y + r.cy / 2;
            controls::PaintMenuSeparator(c, {r.x + Scaled(2), y - 1, r.cx - Scaled(4), 2});
            continue;
        }
        controls::MenuItemLook look;
        look.highlighted = i == st->highlighted;
        look.disabled = it.attr & MIA_DISABLED;
        look.checked = it.attr & MIA_CHECKED;
        look.submenu = it.submenu != 0;
        controls::PaintMenuItem(c, r, it.text, f, look, margins);
    }
}

// Searches depth first when deep is set, so a match inside a submenu comes before later items of
// the parent. Separators never match, whatever their id. where receives the menu that holds the
// item, which is the window to repaint.
MenuItem* FindItem(HWND menu, USHORT id, bool deep, HWND* where) {
    MenuState* st = StateOf(menu);
    if (!st) return nullptr;
    for (MenuItem& it : st->items) {
        if (it.id == id && !IsSeparator(it)) {
            if (where) *where = menu;
            return &it;
        }
        if (deep && it.submenu)
            if (MenuItem* found = FindItem(it.submenu, id, true, where)) return found;
    }
    return nullptr;
}

MRESULT EXPENTRY MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_MOUSEMOVE:
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
    case WM_BUTTON2DBLCLK: Pointer(TopMenuOf(hwnd), msg, mp1); return TRUE;
    case WM_CHAR: Key(TopMenuOf(hwnd), mp1, mp2); return TRUE;
    case MM_SETITEMATTR: {
        HWND where = 0;
        MenuItem* it = FindItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &where);
        if (!it) return FALSE;
        USHORT mask = SHORT1FROMMP(mp2), values = SHORT2FROMMP(mp2);
        // Only the bits in mask change, and value bits outside it are dropped: attr 5, mask 3 and
        // values 6 give 4 | 2 = 6.
        it->attr = (it->attr & ~ULONG(mask)) | (values & mask);
        pm::Invalidate(where);
        return TRUE;
    }
    case MM_QUERYITEMATTR: {
        MenuItem* it = FindItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, nullptr);
        return it ? MRESULT(it->attr & SHORT1FROMMP(mp2)) : 0;
    }
    case MM_SETITEMTEXT: {
        HWND where = 0;
        MenuItem* it = FindItem(hwnd, SHORT1FROMMP(mp1), false, &where);
        if (!it) return FALSE;
        it->text = CopyText(static_cast<PCSZ>(PVOIDFROMMP(mp2)));
        pm::Invalidate(where);
        return TRUE;
    }
    case MM_QUERYITEMCOUNT: {
        MenuState* st = StateOf(hwnd);
        return st ? MRESULT(st->items.size()) : 0;
    }
    case MM_SELECTITEM: {
        HWND where = 0;
        MenuItem* it = FindItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &where);
        MenuState* st = where ? StateOf(where) : nullptr;
        if (!it || !st) return FALSE;
        // FindItem returned a pointer into this menu's items, so the difference to the start of
        // the vector is the index.
        int index = int(it - st->items.data());
        st->highlighted = index;
        pm::Invalidate(where);
        // With dismiss set the item is chosen as if clicked.
        if (SHORT2FROMMP(mp2)) Choose(where, index, false);
        return TRUE;
    }
    case MM_ENDMENUMODE: EndMenuMode(TopMenuOf(hwnd)); return TRUE;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Creates the window empty and unsized under HWND_OBJECT; ShowMenuAt gives it a size and moves it
// to the desktop. Each submenu is built by recursion with this menu as its owner and its
// parentMenu, and takes its item's id as window id.
HWND BuildMenu(HWND owner, const MENUTEMPLATE* tmpl, HWND parentMenu, USHORT id) {
    HWND menu = WinCreateWindow(HWND_OBJECT, WC_MENU, "", WS_VISIBLE | WS_SAVEBITS, 0, 0, 0, 0, owner, HWND_TOP, id,
                                nullptr, nullptr);
    if (!menu) return 0;
    auto st = std::make_unique<MenuState>();
    st->parentMenu = parentMenu;
    st->commandOwner = owner;
    // The window owns the state after the move below, so the raw pointer is kept to fill in the
    // items.
    MenuState* raw = st.get();
    pm::SetControlState(menu, std::move(st));
    for (const MTITEM& t : tmpl->items) {
        MenuItem it;
        it.id = t.id;
        it.style = t.style;
        it.attr = t.attribute;
        it.text = CopyText(t.text);
        if ((t.style & MIS_SUBMENU) && t.submenu) it.submenu = BuildMenu(menu, t.submenu, menu, t.id);
        raw->items.push_back(std::move(it));
    }
    return menu;
}

}  // namespace

void RegisterMenuClass() { WinRegisterClass(0, WC_MENU, MenuWndProc, CS_SAVEBITS, 0); }

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

HWND WinCreateMenu(HWND hwndOwner, const MENUTEMPLATE* tmpl) {
    if (!tmpl) {
        SetError(PMERR_INVALID_PARAMETER, "WinCreateMenu: no template");
        return NULLHANDLE;
    }
    return BuildMenu(hwndOwner, tmpl, 0, 0);
}

HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu) {
    const MENUTEMPLATE* tmpl = FindMenuResource(hmod, idMenu);
    if (!tmpl) {
        SetError(PMERR_RESOURCE_NOT_FOUND, "WinLoadMenu: no such menu template");
        return NULLHANDLE;
    }
    HWND menu = BuildMenu(hwndFrame, tmpl, 0, USHORT(idMenu));
    return menu;
}

// Starts the menu mode and returns at once with the menu open; the choice arrives later as
// messages. Submenus are refused, because only a top menu carries the owner and flags.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs) {
    MenuState* st = StateOf(hwndMenu);
    if (!st || st->parentMenu) {
        SetError(PMERR_INVALID_HWND, "WinPopupMenu: not a menu");
        return FALSE;
    }
    POINTL p{x, y};
    if (!WinMapWindowPoints(hwndParent, HWND_DESKTOP, &p, 1)) return FALSE;
    HWND previous;
    {
        Guard lk(Lock());
        previous = MenuModeWindow();
    }
    // Must run before the owner and flags are replaced: if this same menu is already up, its old
    // owner still has to receive WM_MENUEND.
    if (previous) EndMenuMode(previous);
    {
        Guard lk(Lock());
        TipDismissLocked();
    }
    st->commandOwner = hwndOwner;
    st->flags = fs;
    st->pressedInside = false;
    // Sent before the menu is measured, so the owner can still change texts and attributes and
    // have the size follow.
    WinSendMsg(hwndOwner, WM_INITMENU, MPFROMSHORT(pm::WindowId(hwndMenu)), MPFROMHWND(hwndMenu));
    if ((fs & PU_POSITIONONITEM) && idItem) {
        for (int i = 0; i < int(st->items.size()); ++i)
            if (st->items[size_t(i)].id == idItem) {
                int above = Border();
                for (int k = 0; k < i; ++k) above += HeightOf(hwndMenu, st->items[size_t(k)]);
                // Raises the menu so that the middle of the wanted item lies at the given point.
                // With a border of 2 and items 20 high, item 2 needs 2 + 40 + 10 = 52 above it.
                p.y += above + ItemHeight(hwndMenu) / 2;
                p.x -= LeftMargin() / 2;
            }
    }
    ShowMenuAt(hwndMenu, p.x, p.y, fs);
    if ((fs & PU_SELECTITEM) && idItem)
        for (int i = 0; i < int(st->items.size()); ++i)
            if (st->items[size_t(i)].id == idItem) st->highlighted = i;
    {
        Guard lk(Lock());
        SetMenuModeLocked(hwndMenu);
    }
    WinSetCapture(HWND_DESKTOP, hwndMenu);
    return TRUE;
}
