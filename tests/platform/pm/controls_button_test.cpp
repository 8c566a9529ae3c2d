// Buttons driven by messages and by injected pointer and keyboard input:
// check states per style, clicks, notifications, commands, radio groups.
#include "tests/platform/pm/controls_fixture.h"

namespace controls_test {
namespace {

// The ids tie the template rows below to the tests; OK and Cancel use the standard DID_ values
// instead.
constexpr USHORT ID_PLAIN = 10, ID_AUTO = 11, ID_THREE = 12, ID_AUTO_THREE = 13;
constexpr USHORT ID_RADIO_A = 20, ID_RADIO_B = 21;

// The 2 is the starting check state, indeterminate, which the first test expects of ID_THREE
// before any click.
constexpr BTNCDATA STARTS_INDETERMINATE = {6, 2, 0};
constexpr ULONG TAB = WS_VISIBLE | WS_TABSTOP;

// WS_GROUP starts a new group at each check box, so each stands alone. Radio B lacks it and so
// belongs to Radio A's group, which lets the radio test show that even group members do not
// uncheck each other in the plain style.
const DLGTITEM BUTTON_ITEMS[] = {
    {WC_BUTTON, TAB | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT, DID_OK, 4, 4, 40, 12, "OK"},
    {WC_BUTTON, TAB | BS_PUSHBUTTON, DID_CANCEL, 50, 4, 40, 12, "Cancel"},
    {WC_BUTTON, TAB | WS_GROUP | BS_CHECKBOX, ID_PLAIN, 4, 20, 56, 8, "Plain"},
    {WC_BUTTON, TAB | WS_GROUP | BS_AUTOCHECKBOX, ID_AUTO, 4, 30, 56, 8, "Auto"},
    {WC_BUTTON, TAB | WS_GROUP | BS_3STATE, ID_THREE, 4, 40, 56, 8, "Three", {}, &STARTS_INDETERMINATE},
    {WC_BUTTON, TAB | WS_GROUP | BS_AUTO3STATE, ID_AUTO_THREE, 4, 50, 56, 8, "Auto three"},
    {WC_BUTTON, TAB | WS_GROUP | BS_RADIOBUTTON, ID_RADIO_A, 64, 20, 50, 8, "Radio A"},
    {WC_BUTTON, TAB | BS_RADIOBUTTON, ID_RADIO_B, 64, 30, 50, 8, "Radio B"},
};
const DLGTEMPLATE BUTTON_DIALOG = {
    {WC_FRAME, WS_VISIBLE | FS_DLGBORDER, 100, 20, 20, 124, 66, "Buttons"},
    0,
    BUTTON_ITEMS,
};

using ButtonTest = ControlsTest;

// What clicking does to each check box style: the states after each of
// three BM_CLICKs, starting from the template's state.
TEST_F(ButtonTest, ClickStepsThroughTheStatesOfEachStyle) {
    Open(BUTTON_DIALOG);
    struct Case {
        USHORT id;
        ULONG initial;
        ULONG afterClicks[3];
    };
    // The plain styles keep their state and leave any change to the owner. The automatic two-state
    // box goes 0, 1, 0, 1 and the automatic three-state box 0, 1, 2, 0.
    const Case cases[] = {
        {ID_PLAIN, 0, {0, 0, 0}},
        {ID_AUTO, 0, {1, 0, 1}},
        {ID_THREE, 2, {2, 2, 2}},
        {ID_AUTO_THREE, 0, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckOf(c.id), c.initial) << c.id;
        for (ULONG expected : c.afterClicks) {
            // Cleared before each click, so the size check below counts the reports of this click
            // alone.
            Reports().clear();
            Send(c.id, BM_CLICK);
            Pump();
            EXPECT_EQ(CheckOf(c.id), expected) << c.id;
            // Every click is reported, whether or not the box toggles itself.
            ASSERT_EQ(Reports().size(), 1u) << c.id;
            EXPECT_EQ(Reports()[0], (Report{WM_CONTROL, c.id, BN_CLICKED, 0, MPFROMHWND(Item(c.id))}));
        }
    }
}

TEST_F(ButtonTest, SetCheckReturnsTheOldStateAndKeepsWithinTheStyle) {
    Open(BUTTON_DIALOG);
    struct Case {
        USHORT id;
        ULONG set;
        ULONG old;
        ULONG now;
    };
    // In order: each row starts from the state the row before left.
    const Case cases[] = {
        {ID_AUTO, 1, 0, 1},       {ID_AUTO, 2, 1, 1},  // two-state: 2 counts as checked
        {ID_AUTO, 0, 1, 0},       {ID_THREE, 1, 2, 1},      {ID_THREE, 2, 1, 2},
        {ID_AUTO_THREE, 2, 0, 2}, {ID_AUTO_THREE, 7, 2, 2}, {DID_OK, 1, 0, 0},  // a push button has no check state
    };
    for (const Case& c : cases) {
        // BM_SETCHECK answers with the state before the change. ID_AUTO, for example, is 1 after
        // the first row; setting 2 then returns 1 and leaves 1. For ID_AUTO_THREE a 7 is held to
        // the highest state, 2.
        EXPECT_EQ(ULONG(Send(c.id, BM_SETCHECK, MPFROMSHORT(USHORT(c.set)))), c.old) << c.id;
        EXPECT_EQ(CheckOf(c.id), c.now) << c.id;
    }
    EXPECT_TRUE(Reports().empty());  // setting a state notifies nobody
}

TEST_F(ButtonTest, PushButtonPostsItsCommandToTheOwner) {
    Open(BUTTON_DIALOG);
    Send(DID_CANCEL, BM_CLICK);
    EXPECT_TRUE(ReportsOf(WM_COMMAND).empty());  // posted, not sent
    Pump();
    EXPECT_EQ(Reports(), (std::vector<Report>{{WM_COMMAND, DID_CANCEL, CMDSRC_PUSHBUTTON, 0, 0}}));

    Reports().clear();
    // A click by pointer must end in the same single command as BM_CLICK, with the same source
    // code.
    ClickCentre(Item(DID_OK));
    EXPECT_EQ(Reports(), (std::vector<Report>{{WM_COMMAND, DID_OK, CMDSRC_PUSHBUTTON, 0, 0}}));
}

TEST_F(ButtonTest, DefaultButtonAnswersAsDefaultUntilMoved) {
    Open(BUTTON_DIALOG);
    // A button tells whether it is the default through the DLGC_DEFAULT bit of its dialog code.
    auto isDefault = [&](USHORT id) { return (ULONG(Send(id, WM_QUERYDLGCODE)) & DLGC_DEFAULT) != 0; };
    EXPECT_TRUE(isDefault(DID_OK));
    EXPECT_FALSE(isDefault(DID_CANCEL));
    EXPECT_TRUE(ULONG(Send(DID_OK, WM_QUERYDLGCODE)) & DLGC_PUSHBUTTON);
    // The mark is moved in two steps, off the old button and onto the new one, so that only one
    // button answers as default when Enter is pressed.
    Send(DID_OK, BM_SETDEFAULT, FALSE);
    Send(DID_CANCEL, BM_SETDEFAULT, TRUE);
    EXPECT_FALSE(isDefault(DID_OK));
    EXPECT_TRUE(isDefault(DID_CANCEL));
    // Enter now gives the default button's command.
    WinSetFocus(HWND_DESKTOP, Item(ID_AUTO));
    // The focus is on a check box, so the command that Enter brings must come from the default
    // button and not from a focused push button.
    Pump();
    Reports().clear();
    Key(VK_NEWLINE);
    EXPECT_EQ(ReportsOf(WM_COMMAND).size(), 1u);
    EXPECT_EQ(ReportsOf(WM_COMMAND).at(0).id, DID_CANCEL);
}

TEST_F(ButtonTest, PointerClickTogglesAndReleaseOutsideCancels) {
    Open(BUTTON_DIALOG);
    HWND box = Item(ID_AUTO);
    ClickCentre(box);
    EXPECT_EQ(CheckOf(ID_AUTO), 1u);
    EXPECT_EQ(Reports(), (std::vector<Report>{{WM_CONTROL, ID_AUTO, BN_CLICKED, 0, MPFROMHWND(box)}}));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), box);

    // Pressed on the box but released elsewhere: no click.
    Reports().clear();
    SWP swp = PosOf(box);
    // Both points are in the box's own coordinates, with y growing upwards: the first is its
    // centre, the second lies 30 above its top edge.
    POINTL inside = OnScreen(box, swp.cx / 2, swp.cy / 2);
    POINTL outside = OnScreen(box, swp.cx / 2, swp.cy + 30);
    Screen()->Press(inside.x, inside.y);
    Pump();
    Screen()->MoveTo(outside.x, outside.y);
    Pump();
    Screen()->Release(outside.x, outside.y);
    Pump();
    EXPECT_EQ(CheckOf(ID_AUTO), 1u);
    EXPECT_TRUE(Reports().empty());
    // The capture must end with the release even when no click results, or later pointer input
    // would keep going to the box.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);

    // Dragged out and back in before the release: the click counts.
    Screen()->Press(inside.x, inside.y);
    Pump();
    Screen()->MoveTo(outside.x, outside.y);
    Pump();
    Screen()->MoveTo(inside.x, inside.y);
    Pump();
    Screen()->Release(inside.x, inside.y);
    Pump();
    // The box was still checked from the first click, so the one click that counts here takes it
    // back to 0.
    EXPECT_EQ(CheckOf(ID_AUTO), 0u);
    EXPECT_EQ(ReportsOf(WM_CONTROL).size(), 1u);
}

TEST_F(ButtonTest, DoubleClickTogglesTwiceAndReportsTheDoubleClick) {
    Open(BUTTON_DIALOG);
    int x, y;
    ASSERT_TRUE(pm::HeadlessDisplay::CentreOf(Item(ID_AUTO), &x, &y));
    Screen()->DoubleClick(x, y);
    Pump();
    // Both presses toggle, 0 to 1 and back to 0, so the state alone would look untouched; the two
    // reports show that both were handled.
    EXPECT_EQ(CheckOf(ID_AUTO), 0u);
    std::vector<Report> reports = ReportsOf(WM_CONTROL);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].code, BN_CLICKED);
    EXPECT_EQ(reports[1].code, BN_DBLCLICKED);
}

TEST_F(ButtonTest, SpaceClicksTheFocusedButton) {
    Open(BUTTON_DIALOG);
    WinSetFocus(HWND_DESKTOP, Item(ID_AUTO_THREE));
    Pump();
    // Each press of Space steps the box like a click, 0 to 1 and then 1 to 2.
    Key(VK_SPACE);
    EXPECT_EQ(CheckOf(ID_AUTO_THREE), 1u);
    Key(VK_SPACE);
    EXPECT_EQ(CheckOf(ID_AUTO_THREE), 2u);
    // The release of the key does not click once more.
    Key(VK_SPACE, KC_KEYUP);
    EXPECT_EQ(CheckOf(ID_AUTO_THREE), 2u);

    WinSetFocus(HWND_DESKTOP, Item(DID_CANCEL));
    Pump();
    Reports().clear();
    // On a push button the same key gives a posted command, not a WM_CONTROL report.
    Key(VK_SPACE);
    EXPECT_EQ(Reports(), (std::vector<Report>{{WM_COMMAND, DID_CANCEL, CMDSRC_PUSHBUTTON, 0, 0}}));
}

TEST_F(ButtonTest, DisabledButtonTakesNoInputButKeepsItsState) {
    Open(BUTTON_DIALOG);
    // Checked before it is disabled, so a toggle by mistake would show as 0.
    Send(ID_AUTO, BM_SETCHECK, 1);
    WinEnableWindow(Item(ID_AUTO), FALSE);
    ClickCentre(Item(ID_AUTO));
    // BM_CLICK counts as input too: sent straight to a disabled button, it neither toggles nor
    // reports.
    Send(ID_AUTO, BM_CLICK);
    Pump();
    EXPECT_EQ(CheckOf(ID_AUTO), 1u);
    EXPECT_TRUE(Reports().empty());
    // The program may still set and read it.
    Send(ID_AUTO, BM_SETCHECK, 0);
    EXPECT_EQ(CheckOf(ID_AUTO), 0u);
}

TEST_F(ButtonTest, PlainRadioButtonsLeaveTheirStateToTheOwner) {
    Open(BUTTON_DIALOG);
    ClickCentre(Item(ID_RADIO_B));
    // The click is reported, but the button stays unchecked until the owner sends BM_SETCHECK.
    EXPECT_EQ(CheckOf(ID_RADIO_B), 0u);
    EXPECT_EQ(ReportsOf(WM_CONTROL).size(), 1u);
    Send(ID_RADIO_A, BM_SETCHECK, 1);
    Send(ID_RADIO_B, BM_SETCHECK, 1);
    // Only the automatic style keeps its group exclusive.
    EXPECT_EQ(CheckOf(ID_RADIO_A), 1u);
    EXPECT_EQ(CheckOf(ID_RADIO_B), 1u);
}

// The setup dialog's two radio groups, formed by WS_GROUP on the group
// boxes and the static text between them.
class SetupRadioTest : public ControlsTest {
protected:
    void SetUp() override {
        // The base set-up comes first: it checks that the window system is connected, which Open
        // needs.
        ControlsTest::SetUp();
        Open(setupDialogTemplate);
    }
    // The values follow the order of the ids listed here, and the expected vectors in the tests
    // rely on that order.
    std::vector<ULONG> Unit() { return {CheckOf(SETUP_CELSIUS), CheckOf(SETUP_FAHRENHEIT)}; }
    std::vector<ULONG> Selection() {
        return {CheckOf(SETUP_SEL_INTERVAL), CheckOf(SETUP_SEL_VOLTAGE), CheckOf(SETUP_SEL_TEMPERATURE),
                CheckOf(SETUP_SEL_RPM)};
    }
};

TEST_F(SetupRadioTest, ControlDataChecksTheFirstButtonOfEachGroup) {
    // Nothing has been clicked or set yet, so these states come from the template alone.
    EXPECT_EQ(Unit(), (std::vector<ULONG>{1, 0}));
    EXPECT_EQ(Selection(), (std::vector<ULONG>{1, 0, 0, 0}));
}

TEST_F(SetupRadioTest, ClickChecksOneButtonOfItsOwnGroupOnly) {
    ClickCentre(Item(SETUP_FAHRENHEIT));
    EXPECT_EQ(Unit(), (std::vector<ULONG>{0, 1}));
    EXPECT_EQ(Selection(), (std::vector<ULONG>{1, 0, 0, 0}));
    EXPECT_EQ(Reports(),
              (std::vector<Report>{{WM_CONTROL, SETUP_FAHRENHEIT, BN_CLICKED, 0, MPFROMHWND(Item(SETUP_FAHRENHEIT))}}));

    ClickCentre(Item(SETUP_SEL_RPM));
    EXPECT_EQ(Selection(), (std::vector<ULONG>{0, 0, 0, 1}));
    EXPECT_EQ(Unit(), (std::vector<ULONG>{0, 1}));
    // The index counts from 0 within the group, so the last of the four buttons gives 3.
    EXPECT_EQ(ULONG(Send(SETUP_SEL_RPM, BM_QUERYCHECKINDEX)), 3u);
}

TEST_F(SetupRadioTest, SetCheckOfAnAutomaticButtonUnchecksTheRest) {
    Send(SETUP_FAHRENHEIT, BM_SETCHECK, 1);
    Send(SETUP_SEL_TEMPERATURE, BM_SETCHECK, 1);
    EXPECT_EQ(Unit(), (std::vector<ULONG>{0, 1}));
    EXPECT_EQ(Selection(), (std::vector<ULONG>{0, 0, 1, 0}));
    // Unchecking the checked button picks no replacement, so a group may be left with none
    // checked.
    Send(SETUP_SEL_TEMPERATURE, BM_SETCHECK, 0);
    EXPECT_EQ(Selection(), (std::vector<ULONG>{0, 0, 0, 0}));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SetupRadioTest, ClickOnTheCheckedButtonStillNotifies) {
    // Interval is checked from the start, so the click changes no state, yet the owner still hears
    // of it.
    Send(SETUP_SEL_INTERVAL, BM_CLICK);
    EXPECT_EQ(Selection(), (std::vector<ULONG>{1, 0, 0, 0}));
    EXPECT_EQ(ReportsOf(WM_CONTROL).size(), 1u);
    EXPECT_EQ(ReportsOf(WM_CONTROL).at(0).id, SETUP_SEL_INTERVAL);
}

TEST_F(SetupRadioTest, ArrowsMoveTheCheckWithinTheGroupAndWrap) {
    // Temperature is the third of four. Down moves the check to the fourth, Down again wraps to
    // the first, and Up wraps back to the fourth.
    WinSetFocus(HWND_DESKTOP, Item(SETUP_SEL_TEMPERATURE));
    Pump();
    Key(VK_DOWN);
    EXPECT_EQ(Selection(), (std::vector<ULONG>{0, 0, 0, 1}));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(SETUP_SEL_RPM));
    Key(VK_DOWN);  // past the last: back to the first of the same group
    EXPECT_EQ(Selection(), (std::vector<ULONG>{1, 0, 0, 0}));
    Key(VK_UP);
    EXPECT_EQ(Selection(), (std::vector<ULONG>{0, 0, 0, 1}));
    EXPECT_EQ(Unit(), (std::vector<ULONG>{1, 0}));
    // One report for each of the three arrow keys; setting the focus at the start added none.
    EXPECT_EQ(ReportsOf(WM_CONTROL).size(), 3u);
}

}  // namespace
}  // namespace controls_test
