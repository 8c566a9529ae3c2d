// Message boxes: a modal dialog with the text, the caption, an icon for the
// style and its buttons, sized to the text; movable by its title bar.

#include <algorithm>
#include <string>

#include "platform/pm/core.h"
#include "platform/pm/dialog_internal.h"
#include "platform/pm/frame_state.h"

namespace pm::core {
namespace {

// Lays out and runs a modal dialog on the calling thread and returns the id of the button that
// ended it. WinMessageBox measures the text, derives the box size from text, icon and buttons,
// creates the frame and its controls, and then stays in WinProcessDlg until MessageBoxProc
// dismisses the dialog. The button ids are the MBID_ values themselves, so the id of a WM_COMMAND
// serves directly as the result. The y axis points up, so the layout starts with the buttons at
// the bottom.
constexpr USHORT TEXT_ID = 10;
constexpr USHORT ICON_ID = 11;

struct ButtonDef {
    ULONG mbid;
    const char* text;
};

// The low four bits of the style choose the button set, and a value not listed gets a lone OK. The
// order is the order on screen from left to right, and the first button becomes the default.
std::vector<ButtonDef> ButtonsOf(ULONG style) {
    switch (style & 0x000F) {
    case MB_OKCANCEL: return {{MBID_OK, "OK"}, {MBID_CANCEL, "Cancel"}};
    case MB_YESNO: return {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}};
    case MB_CANCEL: return {{MBID_CANCEL, "Cancel"}};
    case MB_ENTER: return {{MBID_ENTER, "Enter"}};
    default: return {{MBID_OK, "OK"}};
    }
}

MRESULT EXPENTRY MessageBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        USHORT id = SHORT1FROMMP(mp1);
        // DID_CANCEL may arrive although the box has no Cancel button, and the caller should get
        // back the id of a button that exists.
        if (id == DID_CANCEL) {
            // Esc ends the box with its Cancel button, or with its only button.
            HWND cancel = WinWindowFromID(hwnd, MBID_CANCEL);
            if (!cancel) {
                for (HWND c : pm::ChildWindows(hwnd)) {
                    USHORT cid = pm::WindowId(c);
                    // Passes over the text and the icon, and the ids from 0x8000 up, which PM
                    // gives to the frame's own controls.
                    if (cid != TEXT_ID && cid != ICON_ID && cid < 0x8000) {
                        id = cid;
                        break;
                    }
                }
            }
        }
        WinDismissDlg(hwnd, id);
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace
}  // namespace pm::core

using namespace pm;
using namespace pm::core;

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle) {
    {
        auto me = CurrentThread();
        Guard lk(Lock());
        // Checked first because the box is run by a message loop, and a thread without a queue
        // cannot read messages.
        if (!me->hasQueue) {
            SetError(PMERR_NO_MSG_QUEUE, "WinMessageBox: the calling thread has no message queue");
            return MBID_ERROR;
        }
    }
    if (hwndParent != HWND_DESKTOP && !WinIsWindow(0, hwndParent)) hwndParent = HWND_DESKTOP;
    if (hwndOwner != HWND_DESKTOP && hwndOwner != NULLHANDLE && !WinIsWindow(0, hwndOwner)) hwndOwner = NULLHANDLE;
    gfx::Font& font = pm::DialogFont();
    // Scales a design size and rounds to the nearest pixel: 10 at scale 1.25 becomes 13.
    auto px = [](int v) { return LONG(v * pm::DisplayScale() + 0.5f); };
    const std::string text = CopyText(pszText);
    const std::string caption = CopyText(pszCaption);
    const bool icon = (flStyle & 0x00F0) != 0;
    const LONG margin = px(10), iconSize = icon ? px(32) : 0, gap = icon ? px(10) : 0;
    const LONG border = SysValue(SV_CXDLGFRAME), title = SysValue(SV_CYTITLEBAR);
    const auto buttons = ButtonsOf(flStyle);
    const LONG buttonW = px(64), buttonH = font.CharHeight() + px(10), buttonGap = px(8);
    // One gap fewer than buttons: at scale 1, two buttons take 2 * 64 + 8 = 136. ButtonsOf never
    // returns an empty list, so the size minus one cannot wrap.
    const LONG buttonsW = LONG(buttons.size()) * buttonW + LONG(buttons.size() - 1) * buttonGap;

    // The text's width: its longest line, kept between a minimum and a third
    // of the screen, wrapped beyond that.
    LONG lineW = 0;
    size_t start = 0;
    // The <= lets an empty text, or the empty line after a final newline, pass through once; start
    // then lies beyond the size and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lineW = std::max<LONG>(lineW, font.TextWidth(text.substr(start, end - start)));
        start = end + 1;
    }
    LONG maxTextW = std::max<LONG>(px(200), SysValue(SV_CXSCREEN) / 3);
    // At scale 1 on a screen 1920 wide the limits are 120 and 640, so a line of 50 gives 120 and
    // one of 1000 wraps at 640. The upper limit is at least 200 scaled pixels, so it stays above
    // the lower one, as std::clamp requires.
    LONG textW = std::clamp<LONG>(lineW + px(4), px(120), maxTextW);
    // At least one line high, so an empty text still leaves a body.
    LONG textH = std::max<LONG>(gfx::MeasureText(int(textW), text, font, gfx::TEXT_WORD_BREAK), font.CharHeight());
    LONG bodyH = std::max(textH, iconSize);
    // The wider of the two rows decides: icon with text, or the buttons.
    LONG cx = std::max(2 * border + 2 * margin + iconSize + gap + textW, 2 * border + 2 * margin + buttonsW);
    LONG cy = 2 * border + title + margin + bodyH + margin + buttonH + margin;

    // Centred over the owner's window, or on the screen, and kept on it.
    LONG sw = SysValue(SV_CXSCREEN), sh = SysValue(SV_CYSCREEN);
    LONG x = (sw - cx) / 2, y = (sh - cy) / 2;
    if (hwndOwner > HWND_BOTTOM) {
        SWP o;
        HWND ownerTop;
        {
            Guard lk(Lock());
            Window* t = TopLevelOf(Find(hwndOwner));
            ownerTop = t ? t->hwnd : 0;
        }
        // An owner without a usable top-level window leaves the box centred on the screen.
        if (ownerTop && WinQueryWindowPos(ownerTop, &o) && o.cx > 0) {
            x = o.x + (o.cx - cx) / 2;
            y = o.y + (o.cy - cy) / 2;
        }
    }
    // The inner max keeps the upper limit from going negative when the box is larger than the
    // screen; the box then starts at 0.
    x = std::clamp<LONG>(x, 0, std::max<LONG>(0, sw - cx));
    y = std::clamp<LONG>(y, 0, std::max<LONG>(0, sh - cy));

    HWND parent = HWND_DESKTOP;
    HWND dlg =
        CreateDialogFrame(parent, hwndOwner, MessageBoxProc, WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
                          FCF_TITLEBAR | FCF_SYSMENU, x, y, cx, cy, caption.c_str(), USHORT(idWindow), nullptr,
                          pm::SurfaceKind::MESSAGE_BOX);
    if (!dlg) return MBID_ERROR;
    // Upper edge of the body. Going down from it by bodyH leaves exactly one margin above the
    // buttons, which is how cy was added up.
    LONG bodyTop = cy - border - title - margin;
    LONG left = border + margin;
    if (icon) {
        // Appended rather than "#" + temporary, on which GCC 12 at -O3 warns falsely.
        const std::string iconText = std::string("#").append(std::to_string(pm::SYSICON_HAND));
        WinCreateWindow(dlg, WC_STATIC, iconText.c_str(), WS_VISIBLE | SS_ICON, left, bodyTop - iconSize, iconSize,
                        iconSize, dlg, HWND_TOP, ICON_ID, nullptr, nullptr);
    }
    WinCreateWindow(dlg, WC_STATIC, text.c_str(), WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK,
                    left + iconSize + gap, bodyTop - bodyH, textW, bodyH, dlg, HWND_TOP, TEXT_ID, nullptr, nullptr);
    LONG bx = (cx - buttonsW) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Only the first button is the default and starts the group; each one is a tab stop.
        ULONG st = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (i == 0 ? (BS_DEFAULT | WS_GROUP) : 0);
        WinCreateWindow(dlg, WC_BUTTON, buttons[i].text, st, bx, border + margin, buttonW, buttonH, dlg, HWND_TOP,
                        buttons[i].mbid, nullptr, nullptr);
        bx += buttonW + buttonGap;
    }
    FinishDialog(dlg, 0, nullptr, false);
    ULONG r = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    // The result was read before the window was destroyed; a dialog that failed to run is reported
    // with the message box's own error id.
    return r == DID_ERROR ? MBID_ERROR : r;
}
