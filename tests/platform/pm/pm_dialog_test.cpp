// Dialogs: loading from templates in dialog units, WM_INITDLG, the modal
// loop and its result, the owner's input while it runs, the dialog
// keyboard, and clicks that group boxes let through.
#include "platform/pm/pm_internal.h"
#include "tests/platform/pm/pm_fixture.h"

namespace pm_test {
namespace {

constexpr USHORT DLG_ID = 900;
constexpr USHORT UNIT_GROUP = 5006, CELSIUS = 5007, FAHRENHEIT = 5008;
constexpr USHORT SLIDER_GROUP = 5009, SLIDER = 5010, TEXT = 5011;
constexpr USHORT SELECT_GROUP = 5015, SEL1 = 5016, SEL2 = 5017, SEL3 = 5018, SEL4 = 5019;

const PRESPARAM FONT[] = {{PP_FONTNAMESIZE, "9.WarpSans"}};
const PRESPARAM USER[] = {{PP_USER, "10.System Proportional Non-ISO"}};
// Given to CELSIUS and SEL1, so each radio group starts with its first button checked. The Tab and
// arrow tests rely on this.
const BTNCDATA START_CHECKED{6, 1, 0};
// Radio buttons do not carry WS_GROUP; the item before them in the template opens their group, and
// the next item with WS_GROUP ends it. CELSIUS and FAHRENHEIT follow UNIT_GROUP and end at
// SLIDER_GROUP, so the order of the items matters as much as their styles.
constexpr ULONG RADIO = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr ULONG GROUP_BOX = WS_VISIBLE | WS_GROUP | SS_GROUPBOX;

// The layout of a setup dialog: two radio groups made by the group boxes.
const DLGTITEM SETUP_ITEMS[] = {
    {WC_BUTTON, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT, DID_OK, 35, 7, 38, 12, "OK"},
    {WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, DID_CANCEL, 120, 7, 38, 12, "Cancel"},
    {WC_STATIC, GROUP_BOX, UNIT_GROUP, 4, 54, 91, 20, "Temperature"},
    {WC_BUTTON, RADIO, CELSIUS, 10, 56, 38, 10, "Celsius", FONT, &START_CHECKED},
    {WC_BUTTON, RADIO, FAHRENHEIT, 52, 56, 42, 10, "Fahrenheit", FONT},
    {WC_STATIC, GROUP_BOX, SLIDER_GROUP, 4, 24, 91, 28, "Refresh Interval", FONT},
    {WC_SCROLLBAR, WS_VISIBLE | SBS_HORZ, SLIDER, 10, 36, 79, 8, ""},
    {WC_STATIC, WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER | DT_VCENTER, TEXT, 12, 28, 74, 8, "seconds", FONT},
    {WC_STATIC, GROUP_BOX, SELECT_GROUP, 98, 24, 89, 50, "Slider Select"},
    {WC_BUTTON, RADIO, SEL1, 102, 56, 68, 10, "Refresh Interval", FONT, &START_CHECKED},
    {WC_BUTTON, RADIO, SEL2, 102, 46, 68, 10, "Voltage Limits", FONT},
    {WC_BUTTON, RADIO, SEL3, 102, 36, 68, 10, "Temperature Limits", FONT},
    {WC_BUTTON, RADIO, SEL4, 102, 26, 68, 10, "RPM Limits", FONT},
};
// The size of 190 by 77 is that of the inside, in dialog units. The title bar and border are added
// around it, as DialogUnitsFollowTheDialogFont works out.
const DLGTEMPLATE SETUP{{WC_FRAME, WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_NOBYTEALIGN | FS_DLGBORDER, DLG_ID,
                         6, 58, 190, 77, "Setup Dialog", USER},
                        FCF_TITLEBAR | FCF_SYSMENU,
                        SETUP_ITEMS};

class PmDialog : public PmTest {
protected:
    // The base fixture is set up first. The template is then registered under DLG_ID, which is how
    // WinLoadDlg finds it in the tests; SETUP is static, so its address stays valid throughout.
    void SetUp() override {
        PmTest::SetUp();
        WinRegisterDialogResource(NULLHANDLE, DLG_ID, &SETUP);
    }
    // Pumps before it returns, so a test that checks what happens during the load itself must call
    // WinLoadDlg directly. The address of params reaches the dialog procedure as mp2 of
    // WM_INITDLG.
    HWND Load(HWND parent = HWND_DESKTOP, HWND owner = HWND_DESKTOP) {
        HWND dlg = WinLoadDlg(parent, owner, RecordingDlgProc, NULLHANDLE, DLG_ID, &params);
        Pump();
        return dlg;
    }
    HWND Item(HWND dlg, USHORT id) { return WinWindowFromID(dlg, id); }
    // The ids of the logged WM_COMMAND messages, oldest first, taken from the low word of mp1.
    // Tests clear the log beforehand to count only their own keys.
    std::vector<USHORT> Commands(HWND dlg) {
        std::vector<USHORT> ids;
        for (const Seen& s : LogOf(dlg, WM_COMMAND)) ids.push_back(SHORT1FROMMP(s.mp1));
        return ids;
    }
    int params = 77;
};

TEST_F(PmDialog, InitDialogComesBeforeTheLoadReturnsWithTheDialogsOwnHandle) {
    HWND seenInInit = 0;
    PVOID paramsInInit = nullptr;
    // The hook writes to locals of this test by reference, so the dialog is destroyed before they
    // go out of scope.
    Answer() = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM mp2, bool*) -> MRESULT {
        if (msg == WM_INITDLG) {
            seenInInit = hwnd;
            paramsInInit = PVOIDFROMMP(mp2);
            // The items exist already.
            EXPECT_NE(WinWindowFromID(hwnd, SLIDER), 0u);
        }
        return 0;
    };
    // Nothing is pumped after this call, so the values the hook stored prove that WM_INITDLG was
    // sent during the load and not left in the queue.
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingDlgProc, NULLHANDLE, DLG_ID, &params);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(seenInInit, dlg);
    EXPECT_EQ(paramsInInit, &params);
    // An id without a registered template gives a null handle and sets the error code.
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, 4242, nullptr), 0u);
    EXPECT_EQ(WinGetLastError(hab), PMERR_RESOURCE_NOT_FOUND);
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, DialogUnitsFollowTheDialogFont) {
    HWND dlg = Load();
    pm::DialogUnits du = pm::CurrentDialogUnits();
    gfx::Font& f = pm::DialogFont();
    EXPECT_EQ(du.avgCharWidth, f.AverageCharWidth());
    EXPECT_EQ(du.charHeight, f.CharHeight());
    SWP d = PosOf(dlg), ok = PosOf(Item(dlg, DID_OK)), slider = PosOf(Item(dlg, SLIDER));
    // The template gives the inside; border and title bar come around it.
    LONG b = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    LONG tb = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    // Across, a dialog unit is a quarter of the average character width; upwards, an eighth of the
    // character height. The product is formed before the division, which truncates: with a width
    // of 7, 190 units are 1330 / 4 = 332 pixels. Dividing first would lose far more.
    EXPECT_EQ(d.cx, 190 * du.avgCharWidth / 4 + 2 * b);
    EXPECT_EQ(d.cy, 77 * du.charHeight / 8 + 2 * b + tb);
    // Items are placed from the lower left corner of the whole window, so the border is added to
    // both coordinates. The title bar is at the top and does not shift them.
    EXPECT_EQ(ok.x, b + 35 * du.avgCharWidth / 4);
    EXPECT_EQ(ok.y, b + 7 * du.charHeight / 8);
    // The highest item ends below the title bar.
    SWP title = PosOf(WinWindowFromID(dlg, FID_TITLEBAR));
    SWP unit = PosOf(Item(dlg, UNIT_GROUP));
    EXPECT_LE(unit.y + unit.cy, title.y);
    EXPECT_EQ(slider.cx, 79 * du.avgCharWidth / 4);
    EXPECT_EQ(slider.cy, 8 * du.charHeight / 8);
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, TheModalLoopEndsAtDismissWithItsResult) {
    HWND dlg = Load();
    // The dismissal must be queued before WinProcessDlg, which does not return until the dialog
    // ends. The action runs from inside the modal loop.
    Screen()->QueueIdleAction([dlg] { WinDismissDlg(dlg, 1234); });
    EXPECT_EQ(WinProcessDlg(dlg), 1234u);
    EXPECT_FALSE(WinIsWindowVisible(dlg));
    EXPECT_TRUE(WinIsWindow(hab, dlg));  // dismissed, not destroyed
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, TheModalLoopNoticesADestroyedDialog) {
    HWND dlg = Load();
    Screen()->QueueIdleAction([dlg] { WinDestroyWindow(dlg); });
    // No result was ever set, so the loop reports DID_ERROR instead of waiting for a dialog that
    // is gone.
    EXPECT_EQ(WinProcessDlg(dlg), ULONG(DID_ERROR));
}

TEST_F(PmDialog, DlgBoxRunsTheDefaultProcedureUntilAButtonIsPressed) {
    // WinDlgBox loads and runs the dialog in a single call, so the test never holds its handle.
    // The action finds it as the active window once the loop is running.
    Screen()->QueueIdleAction([] {
        HWND dlg = WinQueryActiveWindow(HWND_DESKTOP);
        Screen()->ClickWindow(WinWindowFromID(dlg, DID_CANCEL));
    });
    // The default procedure dismisses the dialog with the id of the button as the result.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, DLG_ID, nullptr), ULONG(DID_CANCEL));
}

TEST_F(PmDialog, WhileModalTheOwnerTakesNoInput) {
    ULONG flags = FCF_TITLEBAR | FCF_DLGBORDER;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, RECORDER, "Owner", WS_VISIBLE, 0, 0, &client);
    WinSetWindowPos(frame, HWND_TOP, 600, 20, 200, 150, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    HWND dlg = Load(HWND_DESKTOP, client);
    POINTL inClient = OnScreen(client, 10, 10);
    // The click must come before the dismissal, so that it falls into the time when the owner is
    // blocked.
    Screen()->QueueIdleAction([&] { Screen()->Click(inClient.x, inClient.y); });
    Screen()->QueueIdleAction([&] { WinDismissDlg(dlg, 1); });
    Log().clear();
    EXPECT_EQ(WinProcessDlg(dlg), 1u);
    EXPECT_TRUE(LogOf(client, WM_BUTTON1DOWN).empty());
    // Afterwards it takes input again.
    Screen()->Click(inClient.x, inClient.y);
    Pump();
    // The same point now gives one button message, which also shows that the earlier click was
    // aimed at the client and was held back by the modal loop.
    EXPECT_EQ(LogOf(client, WM_BUTTON1DOWN).size(), 1u);
    WinDestroyWindow(dlg);
    WinDestroyWindow(frame);
}

TEST_F(PmDialog, ADialogInsideItsOwnerLeavesTheOwnerFrameWorking) {
    ULONG flags = FCF_TITLEBAR | FCF_MINBUTTON | FCF_HIDEBUTTON | FCF_DLGBORDER;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, RECORDER, "Owner", WS_VISIBLE, 0, 0, &client);
    WinSetWindowPos(frame, HWND_TOP, 100, 100, 500, 400, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    // Here the dialog is a child of the frame's client and the frame is its owner. The modal loop
    // must still let the owner's title bar take the mouse, or the window holding the panel could
    // not be moved.
    HWND dlg = Load(client, frame);
    HWND title = WinWindowFromID(frame, FID_TITLEBAR);
    SWP t = PosOf(title);
    POINTL from = OnScreen(title, t.cx / 2, t.cy / 2);
    Screen()->QueueIdleAction([&] { Screen()->Drag(from.x, from.y, from.x + 10, from.y + 10); });
    Screen()->QueueIdleAction([&] { WinDismissDlg(dlg, 2); });
    EXPECT_EQ(WinProcessDlg(dlg), 2u);
    // The frame started at x = 100 and was dragged 10 pixels to the right.
    EXPECT_EQ(PosOf(frame).x, 110);
    // The dialog lies inside the client, so it goes with the frame and needs no destroying of its
    // own.
    WinDestroyWindow(frame);
}

TEST_F(PmDialog, TabMovesAmongTabStopsAndLandsOnTheCheckedRadioButton) {
    HWND dlg = Load();
    // The dialog must be active before keys are sent, because they go to the window with the
    // focus.
    WinSetActiveWindow(HWND_DESKTOP, dlg);
    Pump();
    // The first tab stop has the focus.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, DID_OK));
    Key(VK_TAB);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, DID_CANCEL));
    Key(VK_TAB);
    // FAHRENHEIT is a tab stop too, but Tab enters a radio group at its checked button.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, CELSIUS));
    Key(VK_TAB);  // the rest of the unit group is skipped
    // The slider has no WS_TABSTOP and is passed over as well.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, SEL1));
    Key(VK_TAB);  // wraps
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, DID_OK));
    Key(VK_TAB, KC_SHIFT);
    // Going backwards from the first stop wraps to the checked button of the last group, not to
    // SEL4, although SEL4 is the last tab stop in the template.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, SEL1));
    Key(VK_BACKTAB);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, CELSIUS));
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, ArrowsMoveWithinTheRadioGroupAndCheckWhatTheyReach) {
    HWND dlg = Load();
    WinSetActiveWindow(HWND_DESKTOP, dlg);
    WinSetFocus(HWND_DESKTOP, Item(dlg, SEL1));
    Pump();
    // Cleared after the focus has been set, so the control messages read below come from the arrow
    // key.
    Log().clear();
    Key(VK_DOWN);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, SEL2));
    EXPECT_EQ(WinSendDlgItemMsg(dlg, SEL2, BM_QUERYCHECK, 0, 0), 1u);
    EXPECT_EQ(WinSendDlgItemMsg(dlg, SEL1, BM_QUERYCHECK, 0, 0), 0u);
    // The other group is untouched.
    EXPECT_EQ(WinSendDlgItemMsg(dlg, CELSIUS, BM_QUERYCHECK, 0, 0), 1u);
    auto notes = LogOf(dlg, WM_CONTROL);
    ASSERT_FALSE(notes.empty());
    // The low word of mp1 is the id of the control; the last notification must come from the
    // button just reached.
    EXPECT_EQ(SHORT1FROMMP(notes.back().mp1), SEL2);
    // The first Up goes from SEL2 back to SEL1, the second past the start of the group.
    Key(VK_UP);
    Key(VK_UP);  // wraps to the last of the four
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, SEL4));
    Key(VK_RIGHT);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, SEL1));
    // In the unit group the arrows stay among its two buttons.
    WinSetFocus(HWND_DESKTOP, Item(dlg, CELSIUS));
    // The group has two buttons, so the first Right reaches the other one and the second wraps
    // back.
    Key(VK_RIGHT);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, FAHRENHEIT));
    Key(VK_RIGHT);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, CELSIUS));
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, EnterGivesTheDefaultButtonAndEscCancel) {
    HWND dlg = Load();
    WinSetActiveWindow(HWND_DESKTOP, dlg);
    // The focus is on a radio button, which does not take Enter for itself, so the key goes to the
    // button with BS_DEFAULT.
    WinSetFocus(HWND_DESKTOP, Item(dlg, SEL2));
    Pump();
    Log().clear();
    // Marking WM_COMMAND as handled keeps it from the default procedure, which would dismiss the
    // dialog at the first key and leave nothing for the others.
    Answer() = [](HWND, ULONG msg, MPARAM, MPARAM, bool* handled) -> MRESULT {
        *handled = msg == WM_COMMAND;  // keep the dialog
        return 0;
    };
    Key(VK_NEWLINE);
    Key(VK_ESC);
    // On a push button Enter presses that one.
    WinSetFocus(HWND_DESKTOP, Item(dlg, DID_CANCEL));
    Key(VK_NEWLINE);
    // In order: Enter on the radio button, Esc, and Enter on the Cancel button.
    EXPECT_EQ(Commands(dlg), (std::vector<USHORT>{DID_OK, DID_CANCEL, DID_CANCEL}));
    WinDestroyWindow(dlg);
}

// A dialog the desktop decorates loses its own title bar and edge; its
// items keep their places inside it, and come back with the edge.
TEST_F(PmDialog, DecoratedByTheDesktopTheItemsKeepTheirPlacesInside) {
    HWND dlg = Load();
    // Sizes and places are saved with the border and title bar still there; the checks before and
    // after the change are made against these.
    const SWP own = PosOf(dlg);
    const LONG b = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    const LONG tb = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    const SWP item = PosOf(Item(dlg, SEL1));
    Screen()->DecorateOnDesktop(dlg, true);
    Pump();
    const SWP d = PosOf(dlg), moved = PosOf(Item(dlg, SEL1));
    // The border goes on both sides, but the title bar only from the height.
    EXPECT_EQ(d.cx, own.cx - 2 * b);
    EXPECT_EQ(d.cy, own.cy - 2 * b - tb);
    // Without its border the window begins at the inside corner, so an item's coordinates shrink
    // by one border width while it stays at the same place in the inside.
    EXPECT_EQ(moved.x, item.x - b);
    EXPECT_EQ(moved.y, item.y - b);
    EXPECT_EQ(moved.cx, item.cx);
    // The title bar window still exists and can be found by its id; it only has no height.
    EXPECT_EQ(PosOf(Item(dlg, FID_TITLEBAR)).cy, 0);
    // A click on the item still reaches it.
    WinSetActiveWindow(HWND_DESKTOP, dlg);
    Pump();
    ClickAt(Item(dlg, SEL2), 3, 3);
    EXPECT_EQ(WinSendMsg(Item(dlg, SEL2), BM_QUERYCHECK, 0, 0), MRESULT(1));
    Screen()->DecorateOnDesktop(dlg, false);
    Pump();
    // Taking the decoration back must restore the saved values exactly, without a rounding error
    // that would add up over repeated changes.
    EXPECT_EQ(PosOf(dlg).cx, own.cx);
    EXPECT_EQ(PosOf(dlg).cy, own.cy);
    EXPECT_EQ(PosOf(Item(dlg, SEL1)).x, item.x);
    EXPECT_EQ(PosOf(Item(dlg, SEL1)).y, item.y);
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, EnterWithoutADefaultButtonSendsOk) {
    // A check box is the only item, so there is no push button that Enter or Esc could press.
    const DLGTITEM items[] = {{WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 3004, 6, 44, 36, 8, "VCore"}};
    const DLGTEMPLATE panel{{WC_FRAME, WS_VISIBLE, 2000, 0, 0, 116, 60, "Calvane"}, 0, items};
    HWND dlg = WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingDlgProc, &panel, nullptr);
    Answer() = [](HWND, ULONG msg, MPARAM, MPARAM, bool* handled) -> MRESULT {
        *handled = msg == WM_COMMAND;
        return 0;
    };
    WinSetActiveWindow(HWND_DESKTOP, dlg);
    Pump();
    Key(VK_NEWLINE);
    Key(VK_ESC);
    // Both keys send their standard command even though no item in the dialog has that id.
    EXPECT_EQ(Commands(dlg), (std::vector<USHORT>{DID_OK, DID_CANCEL}));
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, AClickOnAGroupBoxReachesTheDialogAndOneOnAButtonDoesNot) {
    HWND dlg = Load();
    WinSetActiveWindow(HWND_DESKTOP, dlg);
    Pump();
    Log().clear();
    HWND group = Item(dlg, SELECT_GROUP);
    SWP g = PosOf(group);
    // Inside the group box, away from its buttons.
    ClickAt(group, g.cx - 3, 3);
    auto downs = LogOf(dlg, WM_BUTTON1DOWN);
    ASSERT_EQ(downs.size(), 1u);
    // The message carries coordinates of the dialog, not of the group box, so the position of the
    // box is added to the offset of the click.
    EXPECT_EQ(SHORT1FROMMP(downs[0].mp1), g.x + g.cx - 3);
    EXPECT_EQ(SHORT2FROMMP(downs[0].mp1), g.y + 3);
    Log().clear();
    ClickAt(Item(dlg, SEL3), 4, 4);
    // The button keeps the click for itself and becomes checked.
    EXPECT_TRUE(LogOf(dlg, WM_BUTTON1DOWN).empty());
    EXPECT_EQ(WinSendDlgItemMsg(dlg, SEL3, BM_QUERYCHECK, 0, 0), 1u);
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, ItemTextsAndItemMessages) {
    HWND dlg = Load();
    ASSERT_TRUE(WinSetDlgItemText(dlg, TEXT, "2.0 seconds"));
    char buf[32];
    // The returned length leaves out the closing zero: "2.0 seconds" has 11 characters.
    EXPECT_EQ(WinQueryDlgItemText(dlg, TEXT, sizeof buf, buf), 11u);
    EXPECT_STREQ(buf, "2.0 seconds");
    EXPECT_FALSE(WinSetDlgItemText(dlg, 4242, "x"));
    // Sets the position to 20 within a range of 10 to 100.
    WinSendDlgItemMsg(dlg, SLIDER, SBM_SETSCROLLBAR, MPFROMSHORT(20), MPFROM2SHORT(10, 100));
    EXPECT_EQ(WinSendDlgItemMsg(dlg, SLIDER, SBM_QUERYPOS, 0, 0), 20u);
    // A message to an item that does not exist returns 0, so a caller cannot tell it from a real
    // answer of 0.
    EXPECT_EQ(WinSendDlgItemMsg(dlg, 4242, SBM_QUERYPOS, 0, 0), 0u);
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, ADialogOnTheDesktopIsPlacedByItsOwnerAndKeptOnTheScreen) {
    // 2000 units are thousands of pixels, so without a correction the dialog would lie beyond the
    // right and top edges.
    const DLGTEMPLATE far{{WC_FRAME, WS_VISIBLE | FS_DLGBORDER, 1, 2000, 2000, 100, 40, "Far"}, 0, {}};
    HWND dlg = WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, &far, nullptr);
    SWP d = PosOf(dlg);
    EXPECT_LE(d.x + d.cx, Screen()->ScreenWidth());
    EXPECT_LE(d.y + d.cy, Screen()->ScreenHeight());
    WinDestroyWindow(dlg);
}

// A panel: a dialog of check boxes loaded into a frame's client, as a program
// shows its main window. The template names no focus item unless asked.
class PmPanelDialog : public PmDialog {
protected:
    // Takes an index into the items, not an id: 1 means the box with id 3005, and 0xFFFF means
    // none. Each call overwrites frame and client, so an earlier frame must be destroyed before
    // the next call; TearDown destroys only the last one.
    HWND LoadPanel(USHORT focusItem) {
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, RECORDER, "Panel", WS_VISIBLE, 0, 0, &client);
        WinSetWindowPos(frame, HWND_TOP, 100, 100, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
        panel.focusItem = focusItem;
        HWND dlg = WinCreateDlg(client, frame, RecordingDlgProc, &panel, nullptr);
        Pump();
        return dlg;
    }
    void TearDown() override {
        WinDestroyWindow(frame);
        PmDialog::TearDown();
    }
    // Each check box opens a group of its own, so every one is a separate stop for Tab.
    static constexpr ULONG CHECK = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX;
    // Must be declared before panel: members are initialised in the order of their declaration,
    // and panel is built from these items.
    const DLGTITEM items[2] = {{WC_BUTTON, CHECK, 3004, 6, 44, 36, 8, "VCore"},
                               {WC_BUTTON, CHECK, 3005, 6, 36, 36, 8, "3_3V"}};
    DLGTEMPLATE panel{
        {WC_FRAME, WS_VISIBLE | FS_NOBYTEALIGN | FS_SCREENALIGN, 2000, 0, 0, 116, 60, "Calvane"}, 0, items};
    HWND frame = 0, client = 0;
};

TEST_F(PmPanelDialog, NoItemTakesTheFocusUnlessTheTemplateNamesOne) {
    HWND dlg = LoadPanel(0xFFFF);
    // The checks of the focus mean something only while the frame around the panel is active.
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
    // The panel holds the focus itself, so its keys reach it, and no box shows a mark.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), dlg);
    // Activated again from elsewhere, the frame still gives no item the focus.
    HWND other = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingDlgProc, NULLHANDLE, DLG_ID, nullptr);
    WinSetActiveWindow(HWND_DESKTOP, other);
    Pump();
    WinSetActiveWindow(HWND_DESKTOP, frame);
    Pump();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), dlg);
    // Tab goes to the first tab stop, and the frame keeps that choice.
    Key(VK_TAB);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, 3004));
    WinSetActiveWindow(HWND_DESKTOP, other);
    Pump();
    WinSetActiveWindow(HWND_DESKTOP, frame);
    Pump();
    // The focus returns to the item chosen with Tab, although the template still names none.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, 3004));
    WinDestroyWindow(other);
    WinDestroyWindow(dlg);

    // A named item takes it.
    WinDestroyWindow(frame);
    // Builds a second frame and panel whose template names the item with index 1.
    dlg = LoadPanel(1);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, 3005));
    WinDestroyWindow(dlg);
}

}  // namespace
}  // namespace pm_test
