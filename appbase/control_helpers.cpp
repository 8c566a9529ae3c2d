/*
 * Wraps single window-system calls on dialog controls and turns a pending error into a message
 * box. The helpers that take a parent look the control up afresh on each call, so no window handle
 * is kept between calls. Errors go through two steps, which ReportPmError joins: TakePmErrorText
 * copies the text out of the system's record, and ReportErrorText shows it.
 */
#include "appbase/control_helpers.h"

#include <cstring>
#include <optional>
#include <string>

#include "appbase/program_values.h"
#include "platform/os/dos_beep.h"

void Beep() { DosBeep(1000, 100); }

void SetCheck(HWND parent, USHORT id, BYTE state) {
    WinSendMsg(WinWindowFromID(parent, id), BM_SETCHECK, MPFROMSHORT(state), MPVOID);
}

bool IsChecked(HWND parent, USHORT id) {
    const MRESULT reply = WinSendMsg(WinWindowFromID(parent, id), BM_QUERYCHECK, MPVOID, MPVOID);
    return LONGFROMMR(reply) == 1;
}

void SetMenuItemChecked(HWND menu, USHORT itemId, bool checked) {
    const USHORT mask = USHORT(MIA_CHECKED);
    // The mask names the one attribute to change and the second word gives its new value. Clearing
    // therefore still passes the mask, with 0 as the value, and the item's other attributes stay
    // as they are.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(itemId, TRUE), MPFROM2SHORT(mask, checked ? mask : 0));
}

void EnableControl(HWND parent, USHORT id, BYTE enable) { WinEnableWindow(WinWindowFromID(parent, id), enable); }

bool IsControlEnabled(HWND parent, USHORT id) { return WinIsWindowEnabled(WinWindowFromID(parent, id)) != FALSE; }

bool ControlContainsPoint(HWND parent, USHORT id, MPARAM point) {
    SWP swp;
    WinQueryWindowPos(WinWindowFromID(parent, id), &swp);
    // Every value is a signed 16-bit coordinate; the sums are not cut, so a
    // control near the coordinate limit still contains its own points.
    const int px = SHORT(SHORT1FROMMP(point));
    // The cast brings the sign back: a word of 0xFFFF counts as -1, not 65535.
    const int py = SHORT(SHORT2FROMMP(point));
    const int x = SHORT(swp.x);
    const int y = SHORT(swp.y);
    const int cx = SHORT(swp.cx);
    const int cy = SHORT(swp.cy);
    // With x = 10 and cx = 20, px from 10 to 30 passes, which is 21 positions, because the far
    // edge counts as inside.
    if (x > px || x + cx < px) return false;
    if (y > py || y + cy < py) return false;
    return true;
}

std::optional<std::string> TakePmErrorText() {
    ERRINFO* info = WinGetErrorInfo(anchorBlock);
    if (info == nullptr) return std::nullopt;
    // The first message text: offaoffszMsg locates an array of 16-bit
    // offsets, each counted from the start of the record.
    const char* record = reinterpret_cast<const char*>(info);
    std::string text;
    if (info->cDetailLevel > 0) {
        USHORT offset = 0;
        // Copied bytewise because the offset may lie at an address not aligned for a USHORT.
        std::memcpy(&offset, record + info->offaoffszMsg, sizeof offset);
        text = record + offset;
    }
    // The text is already a copy of its own, so the record can go.
    WinFreeErrorInfo(info);
    return text;
}

void ReportErrorText(const char* text) {
    const HWND owner = WinQueryActiveWindow(HWND_DESKTOP);
    WinMessageBox(HWND_DESKTOP, owner, text, "Error Returned", 0, MB_OK | MB_ICONHAND | MB_MOVEABLE);
}

void ReportPmError() {
    const std::optional<std::string> text = TakePmErrorText();
    // A record without detail gives an empty string, not nullopt, and so still brings up a box.
    if (text) ReportErrorText(text->c_str());
}
