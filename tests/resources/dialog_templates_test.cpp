// The three dialogs as the window system creates them from their templates on
// the headless display: each control found by its id, with its class, styles,
// text, font, position and size in pixels (the dialog units scaled by the
// dialog font), in creation order; the frames' titles, controls and sizes;
// the check states the templates start with and the radio groups they form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pm/pm.h"
#include "platform/pm/pm_internal.h"
#include "resources/resources.h"
#include "tests/support/headless_pm.h"

namespace {

// One row of a control table. Ids are unique within a dialog and serve as the lookup key, because
// texts are not: "Refresh Interval" occurs twice in the setup dialog. The order of the rows counts
// too, since ExpectControls compares it with the order of the windows.
struct Expected {
    USHORT id;
    PCSZ className;
    // Written as a full style word, but compared only in the bits of KEPT_STYLES, so a difference
    // in another bit goes unnoticed.
    ULONG style;
    // x and y count from the lower-left corner inside the border, so ExpectControls adds the
    // border to the position but not to the size.
    SHORT x, y, cx, cy;  // dialog units
    std::string_view text;
    std::string_view font;  // PP_FONTNAMESIZE, empty for none
};

// Describes the area inside the border and below the title bar. ExpectFrame works out the outer
// window from it, and both flags change that sum as well as the child windows expected.
struct ExpectedFrame {
    ULONG id;
    std::string_view title;
    bool titleBarAndSystemMenu;
    bool dialogBorder;
    SHORT x, y, cx, cy;  // dialog units: the inside, relative to the desktop
};

// Compared character for character with what the window returns, so point size, dot and face name
// all have to match.
constexpr std::string_view WARP = "9.WarpSans";

// The window styles a control keeps as created: visibility, enabling, group
// and tab stop, and the class's own style bits.
constexpr ULONG KEPT_STYLES = WS_VISIBLE | WS_DISABLED | WS_GROUP | WS_TABSTOP | 0xFFFF;

// Presentation parameters a template could give besides the font; none does.
constexpr ULONG OTHER_PRES_PARAMS[] = {PP_FOREGROUNDCOLOR,
                                       PP_BACKGROUNDCOLOR,
                                       PP_HILITEFOREGROUNDCOLOR,
                                       PP_HILITEBACKGROUNDCOLOR,
                                       PP_DISABLEDFOREGROUNDCOLOR,
                                       PP_BORDERCOLOR,
                                       PP_USER};

// QPF_NOINHERIT limits the answer to what the window itself carries; otherwise a value set on the
// dialog could show up in its controls, and the rows with an empty font would prove nothing. The
// string takes exactly n bytes, so a parameter that is not set, with n of 0, reads as "". A
// terminating null counted in n would make the comparisons fail.
std::string PresParamText(HWND hwnd, ULONG id) {
    char buf[128] = {};
    ULONG found = 0;
    ULONG n = WinQueryPresParam(hwnd, id, 0, &found, sizeof buf, buf, QPF_NOINHERIT);
    return std::string(buf, n);
}

// Text that does not fit the 512-byte buffer cannot come back whole, so a longer expected text
// needs a larger buffer here.
std::string TextOf(HWND hwnd) {
    char buf[512] = {};
    LONG n = WinQueryWindowText(hwnd, sizeof buf, buf);
    return std::string(buf, size_t(n));
}

// The connection is shared by the tests of the suite, while each test gets a fresh fixture object
// and so a dlg_ of 0. A test calls Load first; ExpectFrame, ExpectControls and CheckOf then work
// on dlg_, and TearDown destroys it.
class DialogOnScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        connection_ = test_support::ConnectHeadless();
        RegisterResources();
    }
    // The queue goes before the anchor block it was made under. Each handle is tested because this
    // also runs when the connection failed.
    static void TearDownTestSuite() {
        if (connection_.hmq) WinDestroyMsgQueue(connection_.hmq);
        if (connection_.hab) WinTerminate(connection_.hab);
    }
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which then
    // finds dlg_ at 0 and destroys nothing.
    void SetUp() override { ASSERT_NE(connection_.hmq, 0u) << "no headless window system"; }
    void TearDown() override {
        if (dlg_) WinDestroyWindow(dlg_);
    }

    // Creates the dialog without a modal loop, so the test goes on at once with the window in
    // place. dlg_ holds one handle: a second Load in the same test would overwrite the first, and
    // TearDown would not destroy that dialog.
    HWND Load(ULONG id) {
        dlg_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, id, nullptr);
        return dlg_;
    }

    // Thickness of one side in pixels. The horizontal value serves for top and bottom as well, so
    // the expected sizes rest on a border equally thick all round.
    LONG Border(const ExpectedFrame& f) const {
        return f.dialogBorder ? WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME) : 0;
    }

    // The frame: its id, title, title bar and system menu, its font
    // presentation parameter, and its place and size in pixels.
    void ExpectFrame(const ExpectedFrame& f) {
        SCOPED_TRACE("dialog " + std::to_string(f.id));
        // A failed ASSERT leaves only this helper, not the test that called it, so the tests also
        // assert the result of Load themselves.
        ASSERT_NE(dlg_, 0u);
        EXPECT_EQ(pm::WindowClassName(dlg_), WC_FRAME);
        EXPECT_EQ(WinQueryWindowUShort(dlg_, QWS_ID), f.id);
        EXPECT_EQ(TextOf(dlg_), f.title);
        EXPECT_EQ(WinWindowFromID(dlg_, FID_TITLEBAR) != 0, f.titleBarAndSystemMenu);
        EXPECT_EQ(WinWindowFromID(dlg_, FID_SYSMENU) != 0, f.titleBarAndSystemMenu);
        EXPECT_EQ(WinWindowFromID(dlg_, FID_MINMAX), 0u) << "no minimise or hide buttons";
        // ExpectControls wants this same parameter to be empty on each control, so it has to sit
        // on the frame alone.
        EXPECT_EQ(PresParamText(dlg_, PP_USER), "10.System Proportional Non-ISO");
        const pm::DialogUnits du = pm::CurrentDialogUnits();
        const LONG b = Border(f);
        const LONG tb = f.titleBarAndSystemMenu ? WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) : 0;
        SWP swp;
        ASSERT_TRUE(WinQueryWindowPos(dlg_, &swp));
        // Coordinates rise from the lower-left corner, so the border moves the origin left and
        // down, while the title bar adds height at the top and leaves y alone. With a border of 4
        // pixels, an inside 300 wide gives a window 308 wide that starts 4 further left.
        EXPECT_EQ(swp.x, du.ToPixelsX(f.x) - b);
        EXPECT_EQ(swp.y, du.ToPixelsY(f.y) - b);
        EXPECT_EQ(swp.cx, du.ToPixelsX(f.cx) + 2 * b);
        EXPECT_EQ(swp.cy, du.ToPixelsY(f.cy) + 2 * b + tb);
        EXPECT_TRUE(swp.fl & SWP_SHOW);
    }

    // Every control by its id, and the controls in creation order.
    void ExpectControls(const ExpectedFrame& f, const std::vector<Expected>& expected) {
        ASSERT_NE(dlg_, 0u);
        const pm::DialogUnits du = pm::CurrentDialogUnits();
        const LONG b = Border(f);
        std::vector<HWND> created;
        for (const Expected& e : expected) {
            SCOPED_TRACE("control " + std::to_string(e.id));
            HWND c = WinWindowFromID(dlg_, e.id);
            // A missing control ends the helper here: the rows after it and the order check below
            // are not reached.
            ASSERT_NE(c, 0u);
            created.push_back(c);
            EXPECT_EQ(WinQueryWindow(c, QW_PARENT), dlg_);
            EXPECT_EQ(WinQueryWindow(c, QW_OWNER), dlg_);
            EXPECT_EQ(pm::WindowClassName(c), e.className);
            EXPECT_EQ(WinQueryWindowULong(c, QWL_STYLE) & KEPT_STYLES, e.style & KEPT_STYLES);
            EXPECT_EQ(TextOf(c), e.text);
            EXPECT_EQ(PresParamText(c, PP_FONTNAMESIZE), e.font);
            for (ULONG pp : OTHER_PRES_PARAMS) EXPECT_EQ(PresParamText(c, pp), "") << "parameter " << pp;
            SWP swp;
            ASSERT_TRUE(WinQueryWindowPos(c, &swp));
            EXPECT_EQ(swp.x, b + du.ToPixelsX(e.x));
            EXPECT_EQ(swp.y, b + du.ToPixelsY(e.y));
            EXPECT_EQ(swp.cx, du.ToPixelsX(e.cx));
            EXPECT_EQ(swp.cy, du.ToPixelsY(e.cy));
        }
        // Creation order is the order of the siblings (tab order and radio
        // groups follow it); the frame's own controls come first.
        std::vector<HWND> siblings;
        // Walks the children in sibling order and keeps those found through the table. The result
        // equals created only if the rows are listed in creation order, so swapping two rows fails
        // the test.
        for (HWND c : pm::ChildWindows(dlg_))
            if (std::find(created.begin(), created.end(), c) != created.end()) siblings.push_back(c);
        EXPECT_EQ(siblings, created);
        // The title bar and the system menu are children of the frame too. The main dialog must
        // have 15 + 0 children, the about dialog 4 + 2 and the setup dialog 13 + 2.
        const size_t frameControls = f.titleBarAndSystemMenu ? 2 : 0;
        EXPECT_EQ(pm::ChildWindows(dlg_).size(), expected.size() + frameControls) << "no control beyond those listed";
    }

    ULONG CheckOf(USHORT id) { return ULONG(WinSendDlgItemMsg(dlg_, id, BM_QUERYCHECK, 0, 0)); }

    static test_support::HeadlessConnection connection_;
    HWND dlg_ = 0;
};

// A static data member that is not inline needs this one definition outside the class.
test_support::HeadlessConnection DialogOnScreen::connection_;

// With no border and no title bar, the window is exactly the scaled inside. The title is still
// expected as the window text, though no bar shows it.
const ExpectedFrame MAIN_FRAME{DLG_MAIN, "Calvane", false, false, 92, 106, 116, 60};
const std::vector<Expected> MAIN_CONTROLS = {
    {4006, WC_STATIC, 0x80010002, 2, 34, 111, 26, "Voltages", WARP},
    {4008, WC_STATIC, 0x80010002, 2, 2, 55, 32, "Fans", WARP},
    {4009, WC_STATIC, 0x80010002, 60, 2, 53, 32, "Temperatures", WARP},
    {3004, WC_BUTTON, 0x80030002, 6, 44, 36, 8, "VCore", WARP},
    {3005, WC_BUTTON, 0x80030002, 6, 36, 36, 8, "3_3V", WARP},
    {3006, WC_BUTTON, 0x80030002, 40, 44, 34, 8, "5V", WARP},
    {3007, WC_BUTTON, 0x80020002, 40, 36, 32, 8, "M5V", WARP},
    {3008, WC_BUTTON, 0x80030002, 76, 44, 34, 8, "12V", WARP},
    {3009, WC_BUTTON, 0x80030002, 76, 36, 34, 8, "M12V", WARP},
    {3001, WC_BUTTON, 0x80030002, 6, 20, 46, 6, "Fan1", WARP},
    {3002, WC_BUTTON, 0x80030002, 6, 12, 46, 6, "Fan2", WARP},
    {3003, WC_BUTTON, 0x80030002, 6, 4, 46, 6, "Fan3", WARP},
    {3010, WC_BUTTON, 0x80030002, 64, 20, 44, 6, "Temp1", WARP},
    {3011, WC_BUTTON, 0x80030002, 64, 12, 44, 6, "Temp2", WARP},
    {3012, WC_BUTTON, 0x80030002, 64, 4, 44, 6, "Temp3", WARP},
};

const ExpectedFrame ABOUT_FRAME{DLG_ABOUT, "About", true, true, 56, 52, 148, 61};
// The last row's text refers to aboutText without copying it, so the control is held to the same
// string the template tests below take apart.
const std::vector<Expected> ABOUT_CONTROLS = {
    {1000, WC_STATIC, 0x80010003, 14, 30, 135, 56, "#1000", ""},
    {3015, WC_BUTTON, 0x80020000, 92, 2, 38, 12, "OK", ""},
    {4003, WC_STATIC, 0x80010002, 2, 22, 143, 36, "Calvane", WARP},
    {4004, WC_STATIC, 0x80014101, 40, 26, 97, 22, aboutText, WARP},
};

const ExpectedFrame SETUP_FRAME{DLG_SETUP, "Setup Dialog", true, true, 6, 58, 190, 77};
// 5007 and 5008 stand together, as do 5016 to 5019, with other controls between the two sets;
// SetupDialogRadioButtonsFormTwoGroups depends on that arrangement.
const std::vector<Expected> SETUP_CONTROLS = {
    {1, WC_BUTTON, 0x80030400, 35, 7, 38, 12, "OK", ""},
    {2, WC_BUTTON, 0x80020000, 120, 7, 38, 12, "Cancel", ""},
    {5006, WC_STATIC, 0x80010002, 4, 54, 91, 20, "Temperature", ""},
    {5007, WC_BUTTON, 0x80020004, 10, 56, 38, 10, "Celsius", WARP},
    {5008, WC_BUTTON, 0x80020004, 52, 56, 42, 10, "Fahrenheit", WARP},
    {5009, WC_STATIC, 0x80010002, 4, 24, 91, 28, "Refresh Interval", WARP},
    {5010, WC_SCROLLBAR, 0x80020000, 10, 36, 79, 8, "", ""},  // a tab stop, unlike the original
    {5011, WC_STATIC, 0x80010501, 12, 28, 74, 8, "seconds", WARP},
    {5015, WC_STATIC, 0x80010002, 98, 24, 89, 50, "Slider Select", ""},
    {5016, WC_BUTTON, 0x80020004, 102, 56, 68, 10, "Refresh Interval", WARP},
    {5017, WC_BUTTON, 0x80020004, 102, 46, 68, 10, "Voltage Limits", WARP},
    {5018, WC_BUTTON, 0x80020004, 102, 36, 68, 10, "Temperature Limits", WARP},
    {5019, WC_BUTTON, 0x80020004, 102, 26, 68, 10, "RPM Limits", WARP},
};

TEST_F(DialogOnScreen, MainDialogIsABarePanelOfGroupsAndCheckBoxes) {
    ASSERT_NE(Load(DLG_MAIN), 0u);
    ExpectFrame(MAIN_FRAME);
    ExpectControls(MAIN_FRAME, MAIN_CONTROLS);
    for (const Expected& e : MAIN_CONTROLS) {
        // The string_view makes this compare characters; two plain pointers would compare
        // addresses.
        if (std::string_view(e.className) == WC_BUTTON) {
            EXPECT_EQ(CheckOf(e.id), 0u) << e.id;
        }
    }
}

TEST_F(DialogOnScreen, AboutDialogShowsIconNameTextAndOk) {
    ASSERT_NE(Load(DLG_ABOUT), 0u);
    ExpectFrame(ABOUT_FRAME);
    ExpectControls(ABOUT_FRAME, ABOUT_CONTROLS);
    // Code that sees only the command number cannot tell the two apart, so changing either
    // constant has to take the other into account.
    EXPECT_EQ(ABOUT_OK, CMD_SETUP) << "OK shares the number of the setup command";
    EXPECT_EQ(ABOUT_ICON, ICON_MAIN);
    // The icon control names its resource in its text as "#" and the number, here "#1000", so
    // ICON_MAIN and the table row must change together.
    EXPECT_EQ(TextOf(WinWindowFromID(dlg_, ABOUT_ICON)), std::string("#").append(std::to_string(ICON_MAIN)));
}

TEST_F(DialogOnScreen, SetupDialogShowsItsControls) {
    ASSERT_NE(Load(DLG_SETUP), 0u);
    ExpectFrame(SETUP_FRAME);
    ExpectControls(SETUP_FRAME, SETUP_CONTROLS);
}

TEST_F(DialogOnScreen, SetupDialogStartsWithCelsiusAndRefreshIntervalChecked) {
    ASSERT_NE(Load(DLG_SETUP), 0u);
    for (const Expected& e : SETUP_CONTROLS) {
        // OK and Cancel have the button class as well, so the class alone is not enough; the
        // primary style leaves the six radio buttons.
        if (std::string_view(e.className) != WC_BUTTON || (e.style & BS_PRIMARYSTYLES) != BS_AUTORADIOBUTTON) continue;
        const bool checked = e.id == SETUP_CELSIUS || e.id == SETUP_SEL_INTERVAL;
        EXPECT_EQ(CheckOf(e.id), checked ? 1u : 0u) << e.id;
    }
}

// A click on a radio button checks it and unchecks the others of its group
// only: the setup dialog has exactly two groups, the unit and the slider's
// selection.
TEST_F(DialogOnScreen, SetupDialogRadioButtonsFormTwoGroups) {
    ASSERT_NE(Load(DLG_SETUP), 0u);
    const std::vector<std::vector<USHORT>> groups = {
        {SETUP_CELSIUS, SETUP_FAHRENHEIT},
        {SETUP_SEL_INTERVAL, SETUP_SEL_VOLTAGE, SETUP_SEL_TEMPERATURE, SETUP_SEL_RPM},
    };
    // One dialog serves all six clicks and its state carries over, so the other group is compared
    // with its state just before the click, not with the template's. Clicking Fahrenheit must give
    // 0 and 1 in its own group and leave the other at 1, 0, 0, 0.
    for (size_t g = 0; g < groups.size(); ++g) {
        for (USHORT clicked : groups[g]) {
            SCOPED_TRACE("clicked " + std::to_string(clicked));
            std::vector<ULONG> othersBefore;
            for (size_t o = 0; o < groups.size(); ++o)
                if (o != g)
                    for (USHORT id : groups[o]) othersBefore.push_back(CheckOf(id));
            WinSendDlgItemMsg(dlg_, clicked, BM_CLICK, 0, 0);
            // Handles whatever the click left in the queue, so that the checks below read a
            // settled state.
            test_support::DispatchQueued(connection_.hab);
            for (USHORT id : groups[g]) EXPECT_EQ(CheckOf(id), id == clicked ? 1u : 0u) << id;
            std::vector<ULONG> othersAfter;
            for (size_t o = 0; o < groups.size(); ++o)
                if (o != g)
                    for (USHORT id : groups[o]) othersAfter.push_back(CheckOf(id));
            EXPECT_EQ(othersAfter, othersBefore) << "the other group is left alone";
        }
    }
}

// The focus item each dialog's procedure is told of when it starts.
HWND initialFocusSeen = 1;
// A window procedure has no access to the fixture, hence the variable at namespace scope. Passing
// each message on, WM_INITDLG included, keeps the dialog's default behaviour.
MRESULT EXPENTRY FocusRecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) initialFocusSeen = HWNDFROMMP(mp1);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(DialogOnScreen, NoDialogNamesAnItemToTakeTheFocus) {
    for (ULONG id : {DLG_MAIN, DLG_ABOUT, DLG_SETUP}) {
        // Any value but NULLHANDLE will do: if WM_INITDLG did not arrive, the 1 would remain and
        // the check would fail instead of passing by accident.
        initialFocusSeen = 1;
        dlg_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, FocusRecordingProc, NULLHANDLE, id, nullptr);
        ASSERT_NE(dlg_, 0u) << id;
        EXPECT_EQ(initialFocusSeen, NULLHANDLE) << "dialog " << id;
        WinDestroyWindow(dlg_);
        // Cleared so that TearDown does not destroy the same window again.
        dlg_ = 0;
    }
}

TEST(AboutDialogTemplate, TextHasThreeLinesEndingInTheRevision) {
    const std::string text = aboutText;
    const size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos);
    const size_t second = text.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(text.find('\n', second + 1), std::string::npos);
    const std::string authorship = text.substr(0, first);
    EXPECT_NE(authorship.find("2026"), std::string::npos) << authorship;
    // The distance between the two line breaks less one is the length of the middle line; two
    // breaks side by side give 0 and fail.
    EXPECT_GT(second - first - 1, 0u) << "a credits line";
    EXPECT_EQ(text.substr(second + 1), " Revision 0.15");
}

TEST(AboutDialogTemplate, CreditsTheDisplayInUse) {
    struct Case {
        const char* library;
        const char* credits;
    };
    // An empty library name must drop the joining "and" too, leaving "With fontconfig" rather than
    // a gap.
    for (const Case& c : {Case{"Xlib", "With Xlib and fontconfig"}, Case{"Wayland", "With Wayland and fontconfig"},
                          Case{"", "With fontconfig"}}) {
        const std::string text = AboutText(c.library);
        EXPECT_EQ(text, std::string("(C) 2026 The Torvis developers\n") + c.credits + "\n Revision 0.15") << c.library;
    }
    // Ties the fixed text to the function: aboutText must stay equal to the result for no library.
    EXPECT_EQ(AboutText(""), aboutText);
}

}  // namespace
