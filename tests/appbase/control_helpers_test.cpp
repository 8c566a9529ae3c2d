// The control helpers on real controls of the main dialog template and the
// popup menu, on the headless display; the error box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "appbase/control_helpers.h"
#include "tests/appbase/headless_session.h"

namespace {

// Initialising this variable registers the session before main runs; GoogleTest owns the object
// and calls its SetUp once, ahead of all tests.
testing::Environment* const session = testing::AddGlobalTestEnvironment(new HeadlessSession);

// Loads a new main dialog for each test, so check marks, disabled controls and added children do
// not carry over to the next one.
class ControlHelpers : public testing::Test {
protected:
    void SetUp() override {
        dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, DLG_MAIN, nullptr);
        // A fatal failure here skips the test body, which would otherwise work on a null dialog.
        ASSERT_NE(dialog, NULLHANDLE);
    }
    void TearDown() override {
        WinDestroyWindow(dialog);
        // Dispatches what the destroyed dialog left in the queue, so the next test does not meet
        // it.
        DrainQueue();
    }

    // A child at an exact pixel rectangle.
    HWND AddStatic(USHORT id, LONG x, LONG y, LONG cx, LONG cy) {
        // The dialog is parent and owner, so the child goes away with it in TearDown.
        return WinCreateWindow(dialog, WC_STATIC, "", WS_VISIBLE | SS_TEXT, x, y, cx, cy, dialog, HWND_TOP, id, nullptr,
                               nullptr);
    }

    // Asks the button itself, so that SetCheck is verified without relying on IsChecked.
    ULONG QueryCheck(USHORT id) { return LONGFROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, MPVOID, MPVOID)); }

    HWND dialog = NULLHANDLE;
};

TEST_F(ControlHelpers, SetCheckAndIsChecked) {
    SetCheck(dialog, CHK_FAN1, 1);
    EXPECT_EQ(QueryCheck(CHK_FAN1), 1u);
    EXPECT_TRUE(IsChecked(dialog, CHK_FAN1));
    EXPECT_FALSE(IsChecked(dialog, CHK_FAN2)) << "only the box named";
    SetCheck(dialog, CHK_FAN1, 0);
    EXPECT_EQ(QueryCheck(CHK_FAN1), 0u);
    EXPECT_FALSE(IsChecked(dialog, CHK_FAN1));
}

TEST_F(ControlHelpers, AnIndeterminateBoxIsNotChecked) {
    const USHORT id = 77;
    ASSERT_NE(WinCreateWindow(dialog, WC_BUTTON, "three", WS_VISIBLE | BS_AUTO3STATE, 0, 0, 40, 10, dialog, HWND_TOP,
                              id, nullptr, nullptr),
              NULLHANDLE);
    SetCheck(dialog, id, 2);
    // The box really holds state 2, yet IsChecked must say false: a plain test for non-zero would
    // fail here.
    EXPECT_EQ(QueryCheck(id), 2u);
    EXPECT_FALSE(IsChecked(dialog, id));
    SetCheck(dialog, id, 1);
    EXPECT_TRUE(IsChecked(dialog, id));
}

TEST_F(ControlHelpers, AnUnknownIdChangesNothingAndReadsFalse) {
    SetCheck(dialog, 9999, 1);
    EXPECT_FALSE(IsChecked(dialog, 9999));
    EnableControl(dialog, 9999, 0);
    EXPECT_FALSE(IsControlEnabled(dialog, 9999));
    // Looks for side effects on the template's own boxes. The loop needs every id from CHK_FAN1 to
    // CHK_TEMP3 to exist, because a missing one would read as disabled.
    for (USHORT id = CHK_FAN1; id <= CHK_TEMP3; ++id) {
        EXPECT_EQ(QueryCheck(id), 0u) << id;
        EXPECT_TRUE(IsControlEnabled(dialog, id)) << id;
    }
}

TEST_F(ControlHelpers, EnableControlTakesAnyNonZeroByteAsEnable) {
    EnableControl(dialog, CHK_M12V, 0);
    EXPECT_FALSE(IsControlEnabled(dialog, CHK_M12V));
    // Asks the window system directly, so an error shared by the two helpers would still show.
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(dialog, CHK_M12V)));
    EXPECT_TRUE(IsControlEnabled(dialog, CHK_FAN3));
    // 2 instead of 1 shows that the value is not compared with TRUE.
    EnableControl(dialog, CHK_M12V, 2);
    EXPECT_TRUE(IsControlEnabled(dialog, CHK_M12V));
}

// Packs a signed point as a mouse message does: -5 travels as 0xFFFB and has to be read back as a
// signed 16-bit number.
MPARAM Point(int x, int y) { return MPFROM2SHORT(USHORT(SHORT(x)), USHORT(SHORT(y))); }

TEST_F(ControlHelpers, ControlContainsPointIncludesAllFourEdges) {
    const USHORT id = 78;
    // Starts at 10,20 and measures 30 by 5, so the far edges lie at 10 + 30 = 40 and 20 + 5 = 25.
    // Both still count as inside, which makes x = 40 a hit and x = 41 a miss.
    ASSERT_NE(AddStatic(id, 10, 20, 30, 5), NULLHANDLE);
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {
        {10, 20, true}, {40, 20, true},  {10, 25, true},  {40, 25, true},   // corners
        {25, 20, true}, {25, 25, true},  {10, 22, true},  {40, 22, true},   // edges
        {25, 22, true},                                                     // middle
        {9, 22, false}, {41, 22, false}, {25, 19, false}, {25, 26, false},  // one outside
        {9, 19, false}, {41, 26, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ControlContainsPoint(dialog, id, Point(c.x, c.y)), c.inside) << c.x << "," << c.y;
    }
}

TEST_F(ControlHelpers, ControlContainsPointWithNegativeCoordinates) {
    const USHORT id = 79;
    // Covers x from -5 to 5 and y from -8 to -4. Coordinates read as unsigned would turn -5 into
    // 65531 and miss the first point.
    ASSERT_NE(AddStatic(id, -5, -8, 10, 4), NULLHANDLE);
    EXPECT_TRUE(ControlContainsPoint(dialog, id, Point(-5, -8)));
    EXPECT_TRUE(ControlContainsPoint(dialog, id, Point(5, -4)));
    EXPECT_FALSE(ControlContainsPoint(dialog, id, Point(-6, -6)));
    EXPECT_FALSE(ControlContainsPoint(dialog, id, Point(0, -9)));
    EXPECT_FALSE(ControlContainsPoint(dialog, id, Point(6, -6)));
}

// TRUE makes the menu search its submenus too. The answer is masked with MIA_CHECKED, so it is
// either 0 or that bit.
ULONG CheckedAttribute(HWND menu, USHORT item) {
    return LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(item, TRUE), MPFROMSHORT(USHORT(MIA_CHECKED))));
}

TEST_F(ControlHelpers, SetMenuItemCheckedReachesIntoTheViewsSubmenu) {
    const HWND menu = WinLoadMenu(dialog, NULLHANDLE, MENU_POPUP);
    ASSERT_NE(menu, NULLHANDLE);
    // Establishes the unchecked start, without which the later checks on untouched items would
    // prove nothing.
    for (USHORT item : {CMD_TITLEBAR, CMD_ALWAYS_ON_TOP, CMD_VIEW_ALL, CMD_VIEW_FANS}) {
        EXPECT_EQ(CheckedAttribute(menu, item), 0u) << "no item starts checked: " << item;
    }
    SetMenuItemChecked(menu, CMD_VIEW_FANS, true);
    SetMenuItemChecked(menu, CMD_TITLEBAR, true);
    EXPECT_EQ(CheckedAttribute(menu, CMD_VIEW_FANS), MIA_CHECKED);
    EXPECT_EQ(CheckedAttribute(menu, CMD_TITLEBAR), MIA_CHECKED);
    EXPECT_EQ(CheckedAttribute(menu, CMD_VIEW_ALL), 0u);
    EXPECT_EQ(CheckedAttribute(menu, CMD_ALWAYS_ON_TOP), 0u);
    // Clearing one item must leave the other one checked.
    SetMenuItemChecked(menu, CMD_VIEW_FANS, false);
    EXPECT_EQ(CheckedAttribute(menu, CMD_VIEW_FANS), 0u);
    EXPECT_EQ(CheckedAttribute(menu, CMD_TITLEBAR), MIA_CHECKED);
    WinDestroyWindow(menu);
}

TEST(Beep, OneThousandHertzForAHundredMilliseconds) {
    test_support::ScratchDir scratch("helpers_beep");
    const std::string log = scratch.File("tones.log");
    // The log form writes each tone to a file as frequency and duration, which makes the sound
    // testable.
    setenv("TORVIS_BEEP", ("log:" + log).c_str(), 1);
    Beep();
    // Back to silence, so that later tests in this process do not write to the scratch log.
    setenv("TORVIS_BEEP", "off", 1);
    EXPECT_EQ(ReadTextFile(log), "1000 100\n");
}

// The first message text of a window-system error record.
std::string ErrorText(const ERRINFO* info) {
    const char* record = reinterpret_cast<const char*>(info);
    USHORT offset = 0;
    // offaoffszMsg leads from the start of the record to an array of 16-bit offsets, whose first
    // entry leads, again from the start, to the text. memcpy reads that entry without assuming
    // alignment.
    std::memcpy(&offset, record + info->offaoffszMsg, sizeof offset);
    return record + offset;
}

// Errors left by earlier tests are fetched and freed first, since a single pending one would bring
// up the box.
TEST(ReportPmError, WithNoPendingErrorShowsNothing) {
    while (ERRINFO* stale = WinGetErrorInfo(anchorBlock)) WinFreeErrorInfo(stale);
    BoxWatcher watcher({"Error Returned"});
    // Armed although no box is expected: if one did appear, it would be recorded and answered
    // instead of blocking the test.
    watcher.Arm();
    ReportPmError();
    DrainQueue();
    EXPECT_TRUE(watcher.seen.empty());
}

TEST(ReportPmError, ShowsTheLastErrorsTextInABoxTitledErrorReturned) {
    // The text a failing call leaves, read once to know it.
    EXPECT_FALSE(WinSetWindowPos(0xDEAD, HWND_TOP, 0, 0, 0, 0, SWP_SHOW));
    ERRINFO* info = WinGetErrorInfo(anchorBlock);
    ASSERT_NE(info, nullptr);
    ASSERT_GT(info->cDetailLevel, 0u);
    // Copied into a string before the record is freed.
    const std::string expected = ErrorText(info);
    WinFreeErrorInfo(info);
    ASSERT_FALSE(expected.empty());

    // Fetching the error above also removed it, so the same failing call is made again to leave an
    // identical one for ReportPmError.
    EXPECT_FALSE(WinSetWindowPos(0xDEAD, HWND_TOP, 0, 0, 0, 0, SWP_SHOW));
    BoxWatcher watcher({"Error Returned"});
    // Must come before ReportPmError: the box runs its own modal loop, and the call returns only
    // after the message posted here has pressed the button.
    watcher.Arm();
    ReportPmError();
    ASSERT_EQ(watcher.seen.size(), 1u);
    const std::vector<std::string>& texts = watcher.seen[0].texts;
    EXPECT_EQ(texts.front(), "Error Returned");
    // The caption comes first in the list; the message may be in any child, so the whole list is
    // searched.
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    DrainQueue();
}

TEST(ReportPmError, TheBoxBelongsToTheWindowActiveAtThatMoment) {
    ULONG flags = FCF_TITLEBAR | FCF_DLGBORDER;
    HWND client = NULLHANDLE;
    const HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "Active", 0, NULLHANDLE, 0, &client);
    WinSetWindowPos(frame, HWND_TOP, 10, 10, 120, 80, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    DrainQueue();
    // The owner check below means something only if this frame is really the active window.
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);

    EXPECT_FALSE(WinSetWindowPos(0xDEAD, HWND_TOP, 0, 0, 0, 0, SWP_SHOW));
    BoxWatcher watcher({"Error Returned"});
    watcher.Arm();
    ReportPmError();
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].owner, frame);
    DrainQueue();
    WinDestroyWindow(frame);
}

}  // namespace
