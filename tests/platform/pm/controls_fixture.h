// Shared set-up of the control tests: the window system on the headless
// display, dialogs whose procedure records what their controls report, input
// injected at the controls' screen positions, and the painted pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pm/display/headless_display.h"
#include "platform/pm/gfx/bitmap.h"
#include "platform/pm/gfx/canvas.h"
#include "platform/pm/pm.h"
#include "resources/resources.h"
#include "tests/support/headless_input.h"
#include "tests/support/headless_pm.h"
#include "tests/support/test_files.h"

namespace controls_test {

// A message a dialog received from one of its controls.
struct Report {
    ULONG msg;
    USHORT id;    // the control's id (low word of mp1)
    USHORT code;  // notification (WM_CONTROL) or scroll command (WM_HSCROLL); source for WM_COMMAND
    SHORT pos;    // WM_HSCROLL: the position carried
    MPARAM mp2;   // WM_CONTROL: mp2; pointer messages: the point (mp1)

    bool operator==(const Report&) const = default;
};

inline std::vector<Report>& Reports() {
    static std::vector<Report> reports;
    return reports;
}

// Records WM_CONTROL, WM_COMMAND, WM_HSCROLL and the button 1 presses that
// reach the dialog itself; a command never ends the dialog, so that the test
// decides when it goes.
inline MRESULT EXPENTRY RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CONTROL: Reports().push_back({msg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), 0, mp2}); return 0;
    case WM_COMMAND: Reports().push_back({msg, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), 0, 0}); return 0;
    case WM_HSCROLL:
        Reports().push_back({msg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp2), SHORT(SHORT1FROMMP(mp2)), 0});
        return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: Reports().push_back({msg, 0, 0, 0, mp1}); return WinDefDlgProc(hwnd, msg, mp1, mp2);
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

inline HAB& Anchor() {
    static HAB hab = 0;
    return hab;
}

class ControlsTest : public ::testing::Test, public test_support::HeadlessInput {
protected:
    static void SetUpTestSuite() {
        if (Anchor() != 0) return;
        Anchor() = test_support::ConnectHeadless().hab;
        RegisterResources();
    }

    void SetUp() override {
        ASSERT_NE(Anchor(), 0u);
        ASSERT_NE(Screen(), nullptr);
        Reports().clear();
    }

    void TearDown() override {
        if (dialog != NULLHANDLE) WinDestroyWindow(dialog);
        dialog = NULLHANDLE;
        Pump();
        Reports().clear();
    }

    static pm::HeadlessDisplay* Screen() { return pm::HeadlessDisplay::Current(); }

    // Where a picture for a person to look at goes: tests/artifacts of the
    // build tree.
    static std::string Artifact(const char* name) { return test_support::ArtifactPath(name); }

    // Creates a modeless dialog on the desktop from the template, shown and
    // active, with everything it queued dispatched.
    HWND Open(const DLGTEMPLATE& tmpl) {
        dialog = WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingDlgProc, &tmpl, nullptr);
        EXPECT_NE(dialog, NULLHANDLE);
        WinShowWindow(dialog, TRUE);
        WinSetActiveWindow(HWND_DESKTOP, dialog);
        Pump();
        Reports().clear();
        return dialog;
    }

    HWND Item(USHORT id) const { return WinWindowFromID(dialog, id); }

    // Dispatches what is queued for this thread (input, posts, paints) without
    // waiting.
    static void Pump() { test_support::DispatchQueued(Anchor()); }

    MRESULT Send(USHORT id, ULONG msg, MPARAM mp1 = 0, MPARAM mp2 = 0) {
        return WinSendDlgItemMsg(dialog, id, msg, mp1, mp2);
    }
    ULONG CheckOf(USHORT id) { return ULONG(Send(id, BM_QUERYCHECK)); }

    void ServeInput() override { Pump(); }

    void ClickCentre(HWND hwnd) {
        SWP swp = PosOf(hwnd);
        ClickAt(hwnd, swp.cx / 2, swp.cy / 2);
    }
    // The reports of one kind, in order.
    static std::vector<Report> ReportsOf(ULONG msg) {
        std::vector<Report> out;
        for (const Report& r : Reports()) {
            if (r.msg == msg) out.push_back(r);
        }
        return out;
    }

    // The dialog's painted pixels as the display holds them.
    gfx::Bitmap Pixels() {
        Pump();
        return Screen()->View(dialog).pixels;
    }

    // The rectangle of a child in the dialog's (= its surface's) coordinates.
    gfx::Rect RectInDialog(HWND child) const {
        SWP swp = PosOf(child);
        POINTL pt{0, 0};
        WinMapWindowPoints(child, dialog, &pt, 1);
        return {int(pt.x), int(pt.y), int(swp.cx), int(swp.cy)};
    }

    HWND dialog = NULLHANDLE;
};

// Counts the pixels of r (lower-left coordinates of the bitmap) that match.
template <class Pred>
int CountPixels(const gfx::Bitmap& bitmap, const gfx::Rect& r, Pred match) {
    gfx::Canvas canvas(const_cast<gfx::Bitmap&>(bitmap));  // only read
    int n = 0;
    for (int y = r.y; y < r.Top(); ++y) {
        for (int x = r.x; x < r.Right(); ++x) n += match(canvas.ColorAt(x, y)) ? 1 : 0;
    }
    return n;
}

inline bool IsStrongRed(gfx::Color c) { return gfx::RedOf(c) > 200 && gfx::GreenOf(c) < 90 && gfx::BlueOf(c) < 90; }
inline bool IsBlack(gfx::Color c) { return c == gfx::BLACK; }

}  // namespace controls_test
