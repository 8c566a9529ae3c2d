#include "platform/pm/controls/button.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/pm/controls/control_base.h"
#include "platform/pm/controls/style_painter.h"

namespace controls {
namespace {

enum class Kind { PUSH, CHECK, RADIO };

// What each primary style means; styles beyond the table act as push buttons.
struct StyleInfo {
    Kind kind;
    bool automatic;    // toggles itself when clicked
    uint8_t maxCheck;  // highest check state it takes
    ULONG dialogCode;
};
constexpr StyleInfo STYLES[] = {
    /* BS_PUSHBUTTON */ {Kind::PUSH, false, 0, DLGC_BUTTON | DLGC_PUSHBUTTON},
    /* BS_CHECKBOX */ {Kind::CHECK, false, 1, DLGC_BUTTON | DLGC_CHECKBOX},
    /* BS_AUTOCHECKBOX */ {Kind::CHECK, true, 1, DLGC_BUTTON | DLGC_CHECKBOX},
    /* BS_RADIOBUTTON */ {Kind::RADIO, false, 1, DLGC_BUTTON | DLGC_RADIOBUTTON},
    /* BS_AUTORADIOBUTTON */ {Kind::RADIO, true, 1, DLGC_BUTTON | DLGC_RADIOBUTTON},
    /* BS_3STATE */ {Kind::CHECK, false, 2, DLGC_BUTTON | DLGC_CHECKBOX},
    /* BS_AUTO3STATE */ {Kind::CHECK, true, 2, DLGC_BUTTON | DLGC_CHECKBOX},
    /* BS_USERBUTTON */ {Kind::PUSH, false, 0, DLGC_BUTTON},
};

const StyleInfo& InfoOf(ULONG style) {
    ULONG primary = style & BS_PRIMARYSTYLES;
    return primary < std::size(STYLES) ? STYLES[primary] : STYLES[BS_PUSHBUTTON];
}

struct ButtonState : pm::ControlState {
    // Read and set from other threads through ServeFast as well.
    std::atomic<uint8_t> check{0};
    uint8_t maxCheck = 0;
    bool radio = false;
    bool push = false;
    bool hilite = false;       // BM_SETHILITE
    bool isDefault = false;    // drawn and answered as the default push button
    bool doubleClick = false;  // the current press began as a double click
    PressTracker press;

    // The monitor thread reads check boxes on every cycle: the state is
    // answered without waking the owner. Setting a radio button's state
    // touches its group, so only the owner does that.
    bool ServeFast(ULONG msg, MPARAM mp1, MPARAM, MRESULT* result, bool* repaint) override {
        if (msg == BM_QUERYCHECK) {
            *result = check.load(std::memory_order_relaxed);
            return true;
        }
        if (msg == BM_SETCHECK && !radio) {
            uint8_t next = uint8_t(std::min<ULONG>(SHORT1FROMMP(mp1), maxCheck));
            uint8_t old = check.exchange(next, std::memory_order_relaxed);
            *result = old;
            *repaint = old != next;
            return true;
        }
        return false;
    }
};

ButtonState& State(HWND hwnd) { return StateOf<ButtonState>(hwnd); }

bool IsRadioButton(HWND hwnd) {
    return pm::WindowClassName(hwnd) == WC_BUTTON && InfoOf(pm::WindowStyle(hwnd)).kind == Kind::RADIO;
}

// Sets the check state; an automatic radio button that becomes checked
// unchecks the other radio buttons of its group. Returns the old state.
uint8_t SetCheckState(HWND hwnd, ULONG requested) {
    ButtonState& s = State(hwnd);
    uint8_t next = uint8_t(std::min<ULONG>(requested, s.maxCheck));
    uint8_t old = s.check.exchange(next, std::memory_order_relaxed);
    if (old != next) pm::Invalidate(hwnd);
    const StyleInfo& info = InfoOf(pm::WindowStyle(hwnd));
    if (info.kind == Kind::RADIO && info.automatic && next == 1) {
        for (HWND other : pm::GroupOf(hwnd)) {
            if (other == hwnd || !IsRadioButton(other)) continue;
            if (ButtonState* os = pm::GetControlStateAs<ButtonState>(other)) {
                if (os->check.exchange(0, std::memory_order_relaxed) != 0) pm::Invalidate(other);
            }
        }
    }
    return old;
}

// The effect of a complete click: a command for push buttons, a toggle (for
// the automatic styles) and a notification for the others.
void Click(HWND hwnd, bool byPointer, bool doubleClick) {
    ButtonState& s = State(hwnd);
    const StyleInfo& info = InfoOf(pm::WindowStyle(hwnd));
    switch (info.kind) {
    case Kind::PUSH: pm::CommandToOwner(hwnd, CMDSRC_PUSHBUTTON, byPointer); return;
    case Kind::CHECK:
        if (info.automatic) SetCheckState(hwnd, (s.check.load() + 1u) % (s.maxCheck + 1u));
        break;
    case Kind::RADIO:
        if (info.automatic) SetCheckState(hwnd, 1);
        break;
    }
    pm::NotifyOwner(hwnd, doubleClick ? BN_DBLCLICKED : BN_CLICKED, MPFROMHWND(hwnd));
}

// Space clicks the button; every other key goes on to the owner (the dialog
// moves the focus with Tab and the arrows and handles Enter and Esc).
bool IsSpaceKey(MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    if (fs & (KC_KEYUP | KC_ALT | KC_CTRL)) return false;
    return ((fs & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE) || ((fs & KC_CHAR) && SHORT1FROMMP(mp2) == ' ');
}

void Paint(HWND hwnd) {
    pm::PaintScope scope(hwnd);
    if (!scope.Ok()) return;
    ButtonState& s = State(hwnd);
    const StyleInfo& info = InfoOf(pm::WindowStyle(hwnd));
    std::string text = pm::WindowText(hwnd);
    TextStyle style = TextStyleOf(hwnd);
    bool pressed = s.press.Pressed(0) || s.hilite;
    bool focused = pm::HasFocus(hwnd);
    gfx::Canvas& canvas = scope.Canvas();
    gfx::Rect bounds = scope.Bounds();
    switch (info.kind) {
    case Kind::PUSH: PaintPushButton(canvas, bounds, text, style, pressed, s.isDefault, focused); break;
    case Kind::CHECK: PaintCheckBox(canvas, bounds, text, style, s.check.load(), pressed, focused); break;
    case Kind::RADIO: PaintRadioButton(canvas, bounds, text, style, s.check.load() == 1, pressed, focused); break;
    }
}

void Create(HWND hwnd, MPARAM mp1) {
    ButtonState& s = State(hwnd);
    ULONG style = pm::WindowStyle(hwnd);
    const StyleInfo& info = InfoOf(style);
    s.maxCheck = info.maxCheck;
    s.radio = info.kind == Kind::RADIO;
    s.push = info.kind == Kind::PUSH;
    s.isDefault = info.kind == Kind::PUSH && (style & BS_DEFAULT);
    if (auto* data = static_cast<const BTNCDATA*>(PVOIDFROMMP(mp1)); data && data->cb >= 4) {
        s.check = uint8_t(std::min<ULONG>(data->fsCheckState, s.maxCheck));
        if (data->cb >= sizeof(BTNCDATA)) s.hilite = data->fsHiliteState != 0;
    }
}

}  // namespace

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (IsUserInput(msg) && !WinIsWindowEnabled(hwnd)) return 0;
    switch (msg) {
    case WM_CREATE: Create(hwnd, mp1); return 0;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_MOUSEMOVE:
    case WM_BUTTON1UP: {
        ButtonState& s = State(hwnd);
        int over = Contains(WindowBounds(hwnd), PointFromMp(mp1)) ? 0 : -1;
        if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON1DBLCLK) {
            if (!(pm::WindowStyle(hwnd) & BS_NOPOINTERFOCUS)) WinSetFocus(HWND_DESKTOP, hwnd);
            s.doubleClick = msg == WM_BUTTON1DBLCLK && !s.push;
        }
        int released;
        if (!s.press.Handle(hwnd, msg, over, &released)) break;
        if (released == 0) Click(hwnd, true, s.doubleClick);
        return TRUE;
    }
    case WM_CHAR:
        if (!IsSpaceKey(mp1, mp2)) break;
        if (!(SHORT1FROMMP(mp1) & KC_PREVDOWN)) Click(hwnd, false, false);
        return TRUE;
    case WM_SETFOCUS:
    case WM_ENABLE:
    case WM_SETWINDOWPARAMS:
    case WM_PRESPARAMCHANGED: pm::Invalidate(hwnd); break;
    case WM_QUERYDLGCODE: {
        const StyleInfo& info = InfoOf(pm::WindowStyle(hwnd));
        return info.dialogCode | (State(hwnd).isDefault ? DLGC_DEFAULT : 0);
    }
    case BM_CLICK:
        if (WinIsWindowEnabled(hwnd)) Click(hwnd, false, false);
        return TRUE;
    case BM_QUERYCHECK: return State(hwnd).check.load();
    case BM_SETCHECK: return SetCheckState(hwnd, SHORT1FROMMP(mp1));
    case BM_QUERYCHECKINDEX: {
        LONG index = 0;
        for (HWND h : pm::GroupOf(hwnd)) {
            if (!IsRadioButton(h)) continue;
            if (WinSendMsg(h, BM_QUERYCHECK, 0, 0) == 1) return MRESULT(index);
            ++index;
        }
        return MRFROMSHORT(0xFFFF);  // none checked
    }
    case BM_QUERYHILITE: return State(hwnd).hilite;
    case BM_SETHILITE: {
        ButtonState& s = State(hwnd);
        bool old = s.hilite;
        s.hilite = SHORT1FROMMP(mp1) != 0;
        if (old != s.hilite) pm::Invalidate(hwnd);
        return old;
    }
    case BM_SETDEFAULT: {
        ButtonState& s = State(hwnd);
        bool want = SHORT1FROMMP(mp1) != 0 && s.push;
        if (want != s.isDefault) {
            s.isDefault = want;
            pm::Invalidate(hwnd);
        }
        return TRUE;
    }
    default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace controls
