// The main sensor window on the headless display: start-up, every command of
// the popup menu, the gestures, the views' frame sizes and the check states.
#include "tests/monitor/main_window_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appbase/control_helpers.h"
#include "platform/os/startup_data.h"
#include "platform/pm/core.h"
#include "platform/pm/display/display.h"
#include "platform/pm/display/headless_display.h"
#include "resources/resource_ids.h"
#include "sensors/chip_select.h"
#include "sensors/kernel_readout.h"
#include "sensors/via_detect.h"
#include "settings/profile.h"
#include "settings/setup_dialog.h"
#include "tests/support/test_files.h"

namespace {

using namespace testing_main_window;
namespace fs = std::filesystem;

// Adds nothing to the fixture; it gives these tests a suite name of their own beside the VIA and
// kernel suites below.
class MainDialog : public MainWindowTest {};

// TRUE in the query makes the menu search its submenus as well, which the items of the Views
// submenu need. The mask limits the answer to the check mark.
bool MenuItemChecked(HWND menu, USHORT id) {
    const MRESULT attr = WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_CHECKED));
    return (SHORT1FROMMR(attr) & MIA_CHECKED) != 0;
}

uint16_t Options() { return settings.optionFlags; }

// The window's refresh timer as the window system keeps it on this thread.
struct RefreshTimer {
    // Stays false when the window has no such timer, so a test must assert it before it compares
    // the other two fields.
    bool running = false;
    std::chrono::milliseconds period{0};
    // The moment of the next tick. Starting the timer again would move it even when the period
    // stays the same, so it tells a restart from no change.
    pm::core::Clock::time_point due;
};
// Looks through the timers of the calling thread, so it must run on the thread that owns the
// window. The lock is held while the list is read, and the result is a copy that stays valid for a
// comparison after the list has changed.
RefreshTimer RefreshTimerOf(HWND window) {
    pm::core::Guard lock(pm::core::Lock());
    for (const pm::core::Timer& t : pm::core::CurrentThread()->timers)
        if (t.hwnd == window && t.id == REFRESH_TIMER_ID) return {true, t.period, t.due};
    return {};
}

// Screen point of a point given in dialog coordinates.
POINTL ScreenPoint(HWND dialog, LONG x, LONG y) {
    // PositionOf gives places relative to the parent, while the injected pointer events take
    // screen coordinates. The mapping has to be repeated after the dialog has moved.
    POINTL p{x, y};
    WinMapWindowPoints(dialog, HWND_DESKTOP, &p, 1);
    return p;
}

// ---------------------------------------------------------------------------
// Start-up

TEST_F(MainDialog, StartPlacesTheFrameAroundTheWholeDialogWithTitleBar) {
    Load();
    EXPECT_EQ(mainDialogWindow.load(), dialog);
    const SWP d = PositionOf(dialog);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    const SWP f = FramePos();
    EXPECT_EQ(f.x, 100);
    EXPECT_EQ(f.y, 100);
    // The frame is the dialog plus a border on both sides; in height the title bar comes on top of
    // that.
    EXPECT_EQ(f.cx, 2 * Bx() + d.cx);
    EXPECT_EQ(f.cy, 2 * By() + d.cy + Tb());
    EXPECT_TRUE(WinIsWindowVisible(frame));
    EXPECT_EQ(initialPlacementFlags, SWP_SIZE | SWP_MOVE | SWP_ACTIVATE | SWP_SHOW);
}

TEST_F(MainDialog, AStoredPositionOffTheScreenIsMovedJustFarEnoughOntoIt) {
    const LONG w = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), h = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // Each start on a fresh frame, as the program has one.
    auto start = [&](bool titleBar, int16_t x, int16_t y) {
        // Ends the window of the start before and builds a new one. The settings have to be
        // written between SetUp and Load, because Load takes the position from them.
        TearDown();
        SetUp();
        if (!titleBar) settings.optionFlags &= uint16_t(~OPT_TITLEBAR);
        settings.windowX = x;
        settings.windowY = y;
        Load();
        return FramePos();
    };
    for (bool titleBar : {true, false}) {
        // A first start at a place that fits gives the frame's size, from which the cases are
        // computed. It is measured for each title bar state, as the height differs.
        const SWP fits = start(titleBar, 100, 100);
        const LONG cx = fits.cx, cy = fits.cy, bar = Tb();
        // y counts upwards from the bottom of the screen, so a frame may hang below it as long as
        // its top strip shows. With a height of 150 and a bar of 20 the lowest place is y = -130.
        // The same strip is kept when the title bar is off. The last case takes both ends of the
        // 16-bit range.
        const struct {
            int16_t x, y;  // stored
            LONG wantX, wantY;
        } cases[] = {
            {100, 100, 100, 100},  // fits: as stored
            {0, 0, 0, 0},
            {int16_t(w - cx), int16_t(h - cy), w - cx, h - cy},          // flush with the top right corner
            {int16_t(w - cx + 1), int16_t(h - cy + 1), w - cx, h - cy},  // a pixel beyond it
            {-5000, 100, 0, 100},                                        // left of the screen
            {3000, 100, w - cx, 100},                                    // right of it
            {100, -3000, 100, bar - cy},                                 // below: only the bar comes up
            {100, int16_t(bar - cy), 100, bar - cy},                     // just the bar on the screen: fits
            {100, int16_t(bar - cy - 1), 100, bar - cy},
            {100, 5000, 100, h - cy},  // above
            {-32768, 32767, 0, h - cy},
        };
        for (const auto& c : cases) {
            const SWP f = start(titleBar, c.x, c.y);
            EXPECT_EQ(f.x, c.wantX) << c.x << "," << c.y << " title bar " << titleBar;
            EXPECT_EQ(f.y, c.wantY) << c.x << "," << c.y << " title bar " << titleBar;
            EXPECT_EQ(f.cx, cx);
            EXPECT_EQ(f.cy, cy);
        }
    }
}

// Two monitors side by side, the right one smaller and aligned at the top,
// the left one under a panel 30 pixels high along its top.
TEST_F(MainDialog, AStoredPositionGoesOnTheMonitorItOverlapsMostInsideItsWorkArea) {
    pm::HeadlessDisplay& screen = *pm::HeadlessDisplay::Current();
    // The rectangles are x, y, width and height with y upwards. The left one ends at 738, 30 below
    // the screen's top at 768; the right one spans 368 to 768, which leaves a gap of 368 below it.
    const gfx::Rect left{0, 0, 600, 738}, right{600, 368, 424, 400};
    screen.SetWorkAreas({left, right});
    auto start = [&](int16_t x, int16_t y) {
        TearDown();
        SetUp();
        settings.windowX = x;
        settings.windowY = y;
        Load();
        return FramePos();
    };
    const SWP fits = start(100, 100);
    const LONG cx = fits.cx, cy = fits.cy;
    // A taller frame would reach into other areas than the descriptions below say, so a change of
    // the layout must stop the test here.
    ASSERT_LT(cy, 160);  // the cases below are laid out for a frame of this size
    // At x = 580 only 20 pixels lie on the left monitor, so the frame moves right to 600. With its
    // right edge at 620 only 20 lie on the right one, and it moves back until that edge is at 600.
    // In the last case the title bar alone stays above the right area's bottom edge at 368.
    const struct {
        const char* what;
        int16_t x, y;
        LONG wantX, wantY;
    } cases[] = {
        {"inside the left one: as stored", 100, 100, 100, 100},
        {"inside the right one: as stored", 700, 500, 700, 500},
        {"under the panel: down below it", 100, int16_t(768 - cy), 100, 738 - cy},
        {"across both, mostly on the right", 580, 500, 600, 500},
        {"across both, mostly on the left", int16_t(620 - cx), 500, 600 - cx, 500},
        {"in the gap below the right one: to the nearer left one", 700, 100, 600 - cx, 100},
        {"on a monitor no longer there, right of the screen", 2000, 500, 1024 - cx, 500},
        {"below the right one's bottom edge, beside nothing", 1500, 200, 1024 - cx, 368 + Tb() - cy},
    };
    for (const auto& c : cases) {
        const SWP f = start(c.x, c.y);
        EXPECT_EQ(f.x, c.wantX) << c.what;
        EXPECT_EQ(f.y, c.wantY) << c.what;
    }
    // The work areas belong to the display and outlast TearDown and SetUp, as the restarts above
    // rely on. They must be taken off here or later tests would see two monitors.
    screen.SetWorkAreas({});
}

TEST_F(MainDialog, StartHiddenKeepsTheFrameHidden) {
    Load(true);
    // Size and position are still set, with SWP_HIDE in place of SWP_SHOW, so the frame is already
    // in its place when it is shown later.
    EXPECT_EQ(initialPlacementFlags, SWP_SIZE | SWP_MOVE | SWP_ACTIVATE | SWP_HIDE);
    EXPECT_FALSE(WinIsWindowVisible(frame));
}

TEST_F(MainDialog, StartReleasesTheFirstCycleAndTakesTheBaseline) {
    Load();
    EXPECT_EQ(refreshSemaphore.Counter(), 1);  // banked: runs even before the thread waits
    EXPECT_TRUE(alarmBaseline.learning);
    // The reference is taken during Load itself; here it already holds the first fan's reading
    // from the emulated board.
    EXPECT_EQ(alarmBaseline.reference.fans[0], 4500);
}

TEST_F(MainDialog, StartWithoutTitleBarShrinksTheFrameByItsHeight) {
    settings.optionFlags &= uint16_t(~OPT_TITLEBAR);
    Load();
    const SWP d = PositionOf(dialog);
    EXPECT_FALSE(frameDecorations.attached);
    EXPECT_EQ(FramePos().cy, 2 * By() + d.cy);
    // The title bar control is not destroyed but moved below the object window, from where it can
    // be attached again.
    EXPECT_EQ(WinQueryWindow(frameDecorations.titleBar, QW_PARENT), HWND_OBJECT);
}

TEST_F(MainDialog, CheckStatesAreRestoredAndAMissingChannelIsDisabledAndKept) {
    for (CheckedBox& box : settings.checkedBoxes) box.checked = 1;
    settings.checkedBoxes[1].checked = 0;  // Fan2
    Load();
    // The emulated board has no third fan: its box cannot sound, its entry stays.
    EXPECT_FALSE(IsControlEnabled(dialog, CHK_FAN3));
    // The box on the screen and the stored entry differ on purpose: the box shows no check, while
    // the entry keeps its 1.
    EXPECT_FALSE(IsChecked(dialog, CHK_FAN3));
    EXPECT_EQ(settings.checkedBoxes[2].checked, 1);
    EXPECT_TRUE(IsChecked(dialog, CHK_FAN1));
    EXPECT_FALSE(IsChecked(dialog, CHK_FAN2));
    // Relies on the ids running without a gap from VCore to Temp3.
    for (USHORT id = CHK_VCORE; id <= CHK_TEMP3; ++id) {
        EXPECT_TRUE(IsControlEnabled(dialog, id)) << id;
        EXPECT_TRUE(IsChecked(dialog, id)) << id;
    }
}

TEST_F(MainDialog, EndStoresTheBoxStatesAndClearsTheWindowHandle) {
    settings.checkedBoxes[2].checked = 1;  // Fan3, disabled at start
    Load();
    SetCheck(dialog, CHK_VCORE, 1);
    SetCheck(dialog, CHK_TEMP2, 1);
    EndMainDialog(dialog);
    // Keeps the handle for the check below, since dialog is cleared once the window has ended.
    const HWND ended = dialog;
    dialog = NULLHANDLE;
    EXPECT_EQ(mainDialogWindow.load(), NULLHANDLE);
    EXPECT_FALSE(WinIsWindow(anchorBlock, ended));
    for (const CheckedBox& box : settings.checkedBoxes) {
        const uint16_t id = box.id;
        // Fan3 is expected to be set although its box was disabled and unchecked: at the end only
        // enabled boxes write their state back.
        const bool expected = id == CHK_VCORE || id == CHK_TEMP2 || id == CHK_FAN3;
        EXPECT_EQ(box.checked, expected ? 1 : 0) << uint16_t(box.id);
    }
}

// A profile's check of a channel missing this run is saved back as it was,
// beside the changes of the run.
TEST_F(MainDialog, ASavedCheckOfAMissingChannelSurvivesTheSave) {
    test_support::ScratchDir scratch{"kept-check"};
    const fs::path previous = fs::current_path();
    // The profile is opened by a relative name, here and by the settings code, so the working
    // directory decides which file is used.
    fs::current_path(scratch.Path());
    SetStartupData({"/opt/calvane/torvis"}, {});
    {
        // The block closes the stream, so the text is in the file before LoadSettings reads it.
        std::ofstream profile("torvis.INI");
        profile << "[Calvane]\nCheckedBoxes=B9 0B 01 BA 0B 00 BB 0B 01 BC 0B 00 BD 0B 00 BE 0B 00 BF 0B 00 C0 0B 00 "
                   "C1 0B 00 C2 0B 00 C3 0B 00 C4 0B 00\n";
    }
    LoadSettings();
    Load();
    ASSERT_FALSE(IsControlEnabled(dialog, CHK_FAN3));
    SetCheck(dialog, CHK_FAN1, 0);  // the user's changes of this run
    SetCheck(dialog, CHK_TEMP3, 1);
    EndMainDialog(dialog);
    dialog = NULLHANDLE;
    SaveSettings();
    // Read by its relative name, so this has to come before the working directory is put back.
    const std::string saved = test_support::ReadFile("torvis.INI");
    fs::current_path(previous);
    // The saved line differs from the loaded one only at Fan1 and Temp3, the two boxes changed in
    // this run. Fan3 was disabled throughout and still has its stored check.
    EXPECT_NE(
        saved.find("CheckedBoxes=B9 0B 00 BA 0B 00 BB 0B 01 BC 0B 00 BD 0B 00 BE 0B 00 BF 0B 00 C0 0B 00 C1 0B 00 "
                   "C2 0B 00 C3 0B 00 C4 0B 01\n"),
        std::string::npos)
        << saved;
}

TEST_F(MainDialog, ModalRunEndsOnExitOnlyAndClosesTheFrame) {
    settings.checkedBoxes[0].checked = 1;
    bool ranWhileOpen = false;
    // RunMainDialog does not return before the dialog ends, so what happens inside it is posted
    // beforehand and runs from its message loop. The first step must leave the dialog open; the
    // second proves that it did and then ends it.
    PostStep([&] {
        const HWND open = mainDialogWindow.load();
        // Enter and Esc reach the dialog as DID_OK and DID_CANCEL: ignored.
        WinSendMsg(open, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_OTHER, 0));
        WinSendMsg(open, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, 0));
    });
    PostStep([&] {
        ranWhileOpen = WinIsWindow(anchorBlock, mainDialogWindow.load()) != FALSE;
        SetCheck(mainDialogWindow.load(), CHK_12V, 1);
        WinSendMsg(mainDialogWindow.load(), WM_COMMAND, MPFROMSHORT(CMD_EXIT), MPFROM2SHORT(CMDSRC_MENU, 0));
    });
    // Only the CMD_EXIT of the second step lets this call return.
    RunMainDialog(frame, client, false);
    EXPECT_TRUE(ranWhileOpen);
    EXPECT_EQ(ClientCloses(), 1);
    EXPECT_EQ(mainDialogWindow.load(), NULLHANDLE);
    // The stored check of Fan1 and the 12V check made during the run are both in the settings
    // after the modal run, so it saves the boxes on its way out.
    EXPECT_EQ(settings.checkedBoxes[0].checked, 1);
    EXPECT_EQ(settings.checkedBoxes[7].checked, 1);  // 12V
}

TEST_F(MainDialog, EnterAndEscapeKeysLeaveTheWindowOpenAndUnchanged) {
    bool stillOpen = false;
    uint16_t optionsSeen = 0;
    PostStep([&] {
        const HWND open = mainDialogWindow.load();
        // With the focus on a check box the keys take the usual way through a control to the
        // dialog, instead of being sent to it as ready commands.
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(open, CHK_VCORE));
        for (USHORT vk : {VK_NEWLINE, VK_ENTER, VK_ESC}) {
            pm::input::Key(vk, vk == VK_ESC ? 0x1B : '\r', 0);
            pm::input::Key(vk, vk == VK_ESC ? 0x1B : '\r', KC_KEYUP);
        }
        // The injected keys are only queued so far. Without this the two checks below would look
        // before the dialog had seen any of them.
        Pump();  // the keys and the commands they make
        stillOpen = WinIsWindowVisible(open) != FALSE;
        // Taken while the dialog is still open, so that the exit cannot hide a change made by the
        // keys.
        optionsSeen = Options();
        WinPostMsg(open, WM_COMMAND, MPFROMSHORT(CMD_EXIT), MPFROM2SHORT(CMDSRC_MENU, 0));
    });
    // The step is posted but has not run yet, so this is still the state before the keys.
    const uint16_t before = Options();
    RunMainDialog(frame, client, false);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(optionsSeen, before);
    EXPECT_EQ(ClientCloses(), 1);
}

// ---------------------------------------------------------------------------
// Commands

TEST_F(MainDialog, AlwaysOnTopOnlyFlipsTheOptionAndTheNextTickRaisesTheFrame) {
    Load();
    ULONG flags = TEST_FRAME_FLAGS;
    HWND otherClient = NULLHANDLE;
    const HWND other =
        WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "TORVIS_TEST", "Other", WS_VISIBLE, 0, 0, &otherClient);
    // Puts a second window in front, so that raising the frame becomes visible as a change of the
    // top window.
    WinSetWindowPos(other, HWND_TOP, 0, 0, 50, 50, SWP_SIZE | SWP_SHOW | SWP_ZORDER);
    ASSERT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), other);

    EXPECT_EQ(Command(CMD_ALWAYS_ON_TOP), 0u);
    EXPECT_TRUE(Options() & OPT_ALWAYS_ON_TOP);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), other);  // nothing at once

    // The tick messages are sent by hand, so the test does not wait for the real timer. The first
    // one arrives while the frame counts as minimised and must not raise it.
    frameMinimized.store(1);
    WinSendMsg(dialog, WM_TIMER, MPFROMSHORT(REFRESH_TIMER_ID), 0);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), other);  // not while minimised
    frameMinimized.store(0);
    WinSendMsg(dialog, WM_TIMER, MPFROMSHORT(REFRESH_TIMER_ID + 1), 0);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), other);  // another timer: ignored
    WinSendMsg(dialog, WM_TIMER, MPFROMSHORT(REFRESH_TIMER_ID), 0);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), frame);

    Command(CMD_ALWAYS_ON_TOP);
    EXPECT_FALSE(Options() & OPT_ALWAYS_ON_TOP);
    // Brings the other window to the front again, because the tick above left the frame on top.
    // With the option off the next tick must leave the order alone.
    WinSetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    WinSendMsg(dialog, WM_TIMER, MPFROMSHORT(REFRESH_TIMER_ID), 0);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), other);
    WinDestroyWindow(other);
}

TEST_F(MainDialog, TitleBarCommandTakesItOffAndPutsItBack) {
    Load();
    const SWP start = FramePos();
    const LONG h = PositionOf(frameDecorations.titleBar).cy;
    EXPECT_EQ(Command(CMD_TITLEBAR), 0u);
    EXPECT_FALSE(Options() & OPT_TITLEBAR);
    EXPECT_FALSE(frameDecorations.attached);
    // The three controls leave and return together; one left behind would stay on a frame that has
    // no room for it.
    for (HWND control : {frameDecorations.titleBar, frameDecorations.minMax, frameDecorations.systemMenu})
        EXPECT_EQ(WinQueryWindow(control, QW_PARENT), HWND_OBJECT);
    SWP now = FramePos();
    // The frame shrinks by exactly the height of the title bar, so the dialog keeps its size.
    EXPECT_EQ(now.cy, start.cy - h);
    EXPECT_EQ(now.cx, start.cx);
    EXPECT_EQ(now.x, start.x);
    EXPECT_EQ(now.y, start.y);  // the lower-left corner stays

    Command(CMD_TITLEBAR);
    EXPECT_TRUE(Options() & OPT_TITLEBAR);
    for (HWND control : {frameDecorations.titleBar, frameDecorations.minMax, frameDecorations.systemMenu})
        EXPECT_EQ(WinQueryWindow(control, QW_PARENT), frame);
    now = FramePos();
    EXPECT_EQ(now.cy, start.cy);
    EXPECT_EQ(now.y, start.y);
}

TEST_F(MainDialog, SetAttachedTwiceResizesOnce) {
    Load();
    const SWP start = FramePos();
    const LONG h = PositionOf(frameDecorations.titleBar).cy;
    frameDecorations.SetAttached(false);
    // The second call finds the controls already detached and must return early; otherwise the
    // frame would lose the height twice.
    frameDecorations.SetAttached(false);
    EXPECT_EQ(FramePos().cy, start.cy - h);
    frameDecorations.SetAttached(true);
    frameDecorations.SetAttached(true);
    EXPECT_EQ(FramePos().cy, start.cy);
}

TEST_F(MainDialog, SetAttachedWithoutTitleBarControlDoesNothing) {
    Load();
    const SWP start = FramePos();
    FrameDecorations bare;  // bound to nothing
    bare.SetAttached(false);
    // With no control bound the call returns before it changes the flag, so attached still has its
    // initial value.
    EXPECT_TRUE(bare.attached);
    EXPECT_EQ(FramePos().cy, start.cy);
}

TEST_F(MainDialog, PuttingTheTitleBarBackShowsAHiddenFrame) {
    settings.optionFlags &= uint16_t(~OPT_TITLEBAR);
    Load();
    // The start without a title bar matters: the next command then attaches it, which also shows
    // the frame.
    Command(CMD_HIDDEN);
    ASSERT_FALSE(WinIsWindowVisible(frame));
    Command(CMD_TITLEBAR);
    EXPECT_TRUE(WinIsWindowVisible(frame));
}

TEST_F(MainDialog, HiddenHidesTheFrameAndKeepsItsPlace) {
    Load();
    const SWP before = FramePos();
    EXPECT_EQ(Command(CMD_HIDDEN), 0u);
    EXPECT_FALSE(WinIsWindowVisible(frame));
    const SWP after = FramePos();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(after.cy, before.cy);
}

TEST_F(MainDialog, ExitDismissesAndSendsCloseToTheFrame) {
    Load();
    EXPECT_EQ(Command(CMD_EXIT), 0u);
    EXPECT_EQ(ClientCloses(), 1);  // the frame hands WM_CLOSE to its client
}

TEST_F(MainDialog, AboutRunsModallyAndItsButtonOnlyClosesIt) {
    Load();
    HWND about = NULLHANDLE;
    // CMD_ABOUT does not return while the box is open. The step runs from the box's own message
    // loop, where the box is the active window.
    PostStep([&] {
        about = WinQueryActiveWindow(HWND_DESKTOP);
        // The About box's button has the number of the setup command.
        WinSendMsg(WinWindowFromID(about, ABOUT_OK), BM_CLICK, 0, 0);
    });
    const uint16_t before = Options();
    EXPECT_EQ(Command(CMD_ABOUT), 0u);
    ASSERT_NE(about, NULLHANDLE);
    EXPECT_NE(about, dialog);
    EXPECT_FALSE(WinIsWindow(anchorBlock, about));
    // Had the button's number reached the main dialog as a command, it would have opened the setup
    // dialog.
    EXPECT_EQ(setupDialogWindow, NULLHANDLE);
    EXPECT_EQ(Options(), before);
    EXPECT_TRUE(WinIsWindowVisible(dialog));
}

TEST_F(MainDialog, SetupWithOkAndANewIntervalRestartsTheTimer) {
    Load();
    const RefreshTimer before = RefreshTimerOf(dialog);
    ASSERT_TRUE(before.running);
    EXPECT_EQ(before.period, std::chrono::milliseconds(2000));
    // Runs inside the setup dialog's loop, when setupDialogWindow is set. The slider acts on the
    // interval without a selection first, so one line to the right adds 100 ms to the 2000 before
    // OK applies it.
    PostStep([] {
        // One line right on the interval: 2.0 to 2.1 seconds.
        WinSendMsg(setupDialogWindow, WM_HSCROLL, MPFROMSHORT(SETUP_SLIDER), MPFROM2SHORT(0, SB_LINERIGHT));
        WinSendMsg(setupDialogWindow, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    });
    EXPECT_EQ(Command(CMD_SETUP), 0u);
    EXPECT_EQ(settings.refreshInterval, 2100);
    const RefreshTimer after = RefreshTimerOf(dialog);
    ASSERT_TRUE(after.running);
    EXPECT_EQ(after.period, std::chrono::milliseconds(2100));
}

TEST_F(MainDialog, SetupWithOkAndTheSameIntervalLeavesTheTimerRunningAsItWas) {
    Load();
    const RefreshTimer before = RefreshTimerOf(dialog);
    ASSERT_TRUE(before.running);
    PostStep([] {
        // A limit changes, and the interval goes away and back.
        WinSendDlgItemMsg(setupDialogWindow, SETUP_SEL_RPM, BM_CLICK, 0, 0);
        WinSendMsg(setupDialogWindow, WM_HSCROLL, MPFROMSHORT(SETUP_SLIDER), MPFROM2SHORT(0, SB_LINERIGHT));
        WinSendDlgItemMsg(setupDialogWindow, SETUP_SEL_INTERVAL, BM_CLICK, 0, 0);
        WinSendMsg(setupDialogWindow, WM_HSCROLL, MPFROMSHORT(SETUP_SLIDER), MPFROM2SHORT(0, SB_LINERIGHT));
        WinSendMsg(setupDialogWindow, WM_HSCROLL, MPFROMSHORT(SETUP_SLIDER), MPFROM2SHORT(0, SB_LINELEFT));
        WinSendMsg(setupDialogWindow, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    });
    Command(CMD_SETUP);
    EXPECT_EQ(settings.rpmLimit, 21);
    EXPECT_EQ(settings.refreshInterval, 2000);
    const RefreshTimer after = RefreshTimerOf(dialog);
    ASSERT_TRUE(after.running);
    EXPECT_EQ(after.period, before.period);
    // The period alone could not show a restart, because it is 2000 ms either way.
    EXPECT_EQ(after.due, before.due);  // not started again
}

TEST_F(MainDialog, SetupCancelChangesNothing) {
    Load();
    PostStep([] {
        // A whole page, so the value in the dialog has really changed by the time Cancel throws it
        // away.
        WinSendMsg(setupDialogWindow, WM_HSCROLL, MPFROMSHORT(SETUP_SLIDER), MPFROM2SHORT(0, SB_PAGERIGHT));
        WinSendMsg(setupDialogWindow, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    });
    Command(CMD_SETUP);
    EXPECT_EQ(settings.refreshInterval, 2000);
}

TEST_F(MainDialog, OtherCommandsGoToTheDefaultProcessingWhichEndsTheDialog) {
    Load();
    Command(CMD_ALWAYS_ON_TOP);
    EXPECT_TRUE(WinIsWindowVisible(dialog));
    // The default dialog procedure answers an unhandled WM_COMMAND by dismissing the dialog.
    // Dismissing hides the window and does not destroy it, so visibility is what the test asks
    // for.
    Command(CMD_VIEWS);  // the submenu's own id never comes from the menu
    EXPECT_FALSE(WinIsWindowVisible(dialog));
}

TEST_F(MainDialog, SystemCommandsArePassedToTheFrame) {
    Load();
    WinSendMsg(dialog, WM_SYSCOMMAND, MPFROMSHORT(SC_MOVE), MPFROM2SHORT(CMDSRC_MENU, 0));
    // The log holds what the frame received. One entry with both parameters unchanged means the
    // message was passed on once and as it was.
    ASSERT_EQ(FrameLog().size(), 1u);
    EXPECT_EQ(FrameLog()[0].msg, WM_SYSCOMMAND);
    EXPECT_EQ(FrameLog()[0].mp1, MPFROMSHORT(SC_MOVE));
    EXPECT_EQ(FrameLog()[0].mp2, MPFROM2SHORT(CMDSRC_MENU, 0));
}

// ---------------------------------------------------------------------------
// Views

struct ViewCase {
    USHORT command;
    uint16_t viewBits;
};

TEST_F(MainDialog, EveryViewSizesTheFrameAroundItsBoxesWithAndWithoutTitleBar) {
    Load();
    for (bool titleBar : {true, false}) {
        // The command is a toggle, so it is sent once, at the start of the second pass; the whole
        // row of views then runs again with the bar off.
        if (!titleBar) Command(CMD_TITLEBAR);
        const LONG tb = titleBar ? Tb() : 0;
        Command(CMD_VIEW_VOLTAGES);
        EXPECT_EQ(Options() & OPT_VIEW_MASK, OPT_VIEW_VOLTAGES);
        SWP g = GroupPos(GRP_VOLTAGES);
        SWP d = PositionOf(dialog);
        // The dialog itself is shifted inside the client until the box lies at the corner. With a
        // border of 4 and a box at x = 120 the dialog goes to x = -116.
        EXPECT_EQ(d.x + g.x, Bx());  // the box's lower-left corner at (bx, 0) in the client
        EXPECT_EQ(d.y + g.y, 0);
        // Two of the four Bx are the frame's borders, and the other two are a margin of the same
        // width left and right of the box. The height has the borders alone.
        EXPECT_EQ(FramePos().cx, 4 * Bx() + g.cx);
        EXPECT_EQ(FramePos().cy, 2 * By() + g.cy + tb);

        for (USHORT group : {GRP_FANS, GRP_TEMPERATURES}) {
            Command(group == GRP_FANS ? CMD_VIEW_FANS : CMD_VIEW_TEMPERATURES);
            g = GroupPos(group);
            d = PositionOf(dialog);
            EXPECT_EQ(d.x + g.x, Bx()) << group;
            EXPECT_EQ(d.y + g.y, 0) << group;
            EXPECT_EQ(FramePos().cx, 4 * Bx() + g.cx) << group;
            EXPECT_EQ(FramePos().cy, 2 * By() + g.cy + tb) << group;
        }
        EXPECT_EQ(Options() & OPT_VIEW_MASK, OPT_VIEW_TEMPERATURES);

        Command(CMD_VIEW_FANS_TEMP);
        EXPECT_EQ(Options() & OPT_VIEW_MASK, OPT_VIEW_FANS_TEMP);
        const SWP fans = GroupPos(GRP_FANS);
        d = PositionOf(dialog);
        EXPECT_EQ(d.x + fans.x, Bx());
        EXPECT_EQ(d.y + fans.y, 0);
        // The width comes from the voltages box even though that box is not the one shown. The
        // height is that of the fans box.
        EXPECT_EQ(FramePos().cx, 4 * Bx() + GroupPos(GRP_VOLTAGES).cx);
        EXPECT_EQ(FramePos().cy, 2 * By() + fans.cy + tb);

        Command(CMD_VIEW_ALL);
        // View "All" has no bit of its own: it is the state in which no view bit is set.
        EXPECT_EQ(Options() & OPT_VIEW_MASK, 0);
        d = PositionOf(dialog);
        EXPECT_EQ(d.x, 0);
        EXPECT_EQ(d.y, 0);
        EXPECT_EQ(FramePos().cx, 2 * Bx() + d.cx);
        EXPECT_EQ(FramePos().cy, 2 * By() + d.cy + tb);
    }
}

// While the desktop decorates the frame (a compositor's own title bar), the
// frame is its client alone: every view sizes it to the boxes' area, the
// title bar command changes no size, and the frame's own decoration comes
// back around the same inside when the desktop stops decorating.
TEST_F(MainDialog, DecoratedByTheDesktopEveryViewSizesTheFrameToItsClient) {
    Load();
    const SWP start = FramePos();
    pm::HeadlessDisplay::Current()->DecorateOnDesktop(frame, true);
    // The change reaches the frame through the message queue, so its size is right only after the
    // queue has been worked off.
    Pump();
    const SWP decorated = FramePos();
    // Both borders and the title bar go, and what stays is the client. The lower-left corner does
    // not move.
    EXPECT_EQ(decorated.cx, start.cx - 2 * Bx());
    EXPECT_EQ(decorated.cy, start.cy - 2 * By() - Tb());
    EXPECT_EQ(decorated.y, start.y);
    for (bool titleBar : {true, false}) {
        SCOPED_TRACE(titleBar);
        if (!titleBar) {
            Command(CMD_TITLEBAR);
            EXPECT_FALSE(Options() & OPT_TITLEBAR);
            // The command still flips the option, but there is no title bar inside the frame whose
            // height could be taken away.
            EXPECT_EQ(FramePos().cy, decorated.cy);
        }
        Command(CMD_VIEW_VOLTAGES);
        SWP g = GroupPos(GRP_VOLTAGES);
        // Of the 4 Bx in the plain frame only the two margins beside the box are left.
        EXPECT_EQ(FramePos().cx, 2 * Bx() + g.cx);
        EXPECT_EQ(FramePos().cy, g.cy);
        Command(CMD_VIEW_FANS_TEMP);
        EXPECT_EQ(FramePos().cx, 2 * Bx() + GroupPos(GRP_VOLTAGES).cx);
        EXPECT_EQ(FramePos().cy, GroupPos(GRP_FANS).cy);
        Command(CMD_VIEW_ALL);
        const SWP d = PositionOf(dialog);
        EXPECT_EQ(FramePos().cx, d.cx);
        EXPECT_EQ(FramePos().cy, d.cy);
        EXPECT_EQ(PositionOf(client).cx, d.cx);
        EXPECT_EQ(PositionOf(client).cy, d.cy);
    }
    // The title bar is off: the frame's own edge comes back, no title bar.
    pm::HeadlessDisplay::Current()->DecorateOnDesktop(frame, false);
    Pump();
    EXPECT_EQ(FramePos().cx, start.cx);
    // The bar was switched off while the desktop decorated the frame, so the borders return and
    // the bar does not. The command below then brings the frame back to its start height.
    EXPECT_EQ(FramePos().cy, start.cy - Tb());
    Command(CMD_TITLEBAR);
    EXPECT_EQ(FramePos().cy, start.cy);
    EXPECT_EQ(FramePos().y, start.y);
}

TEST_F(MainDialog, AllRestoresTheStartSizeAtTheCurrentCorner) {
    Load();
    const SWP start = FramePos();
    for (USHORT view : {CMD_VIEW_VOLTAGES, CMD_VIEW_FANS, CMD_VIEW_TEMPERATURES, CMD_VIEW_FANS_TEMP}) {
        Command(view);
        // Moves the frame while a single view is shown. "All" must take its size from the start
        // but its place from here; the remainder varies x with the view's id.
        WinSetWindowPos(frame, HWND_TOP, 300 + view % 7, 200, 0, 0, SWP_MOVE);
        Command(CMD_VIEW_ALL);
        const SWP now = FramePos();
        EXPECT_EQ(now.cx, start.cx) << view;
        EXPECT_EQ(now.cy, start.cy) << view;
        EXPECT_EQ(now.x, 300 + view % 7) << view;
        EXPECT_EQ(now.y, 200) << view;
    }
}

TEST_F(MainDialog, ViewChangesKeepTheFramesLowerLeftCorner) {
    Load();
    const SWP start = FramePos();
    for (USHORT view : {CMD_VIEW_VOLTAGES, CMD_VIEW_FANS_TEMP, CMD_VIEW_TEMPERATURES, CMD_VIEW_ALL}) {
        Command(view);
        EXPECT_EQ(FramePos().x, start.x) << view;
        EXPECT_EQ(FramePos().y, start.y) << view;
    }
}

struct StoredViewCase {
    uint16_t flags;
    // Zero stands for no group, and the test then checks the size of the whole dialog and skips
    // the box checks.
    USHORT shownGroup;  // 0: "All"; GRP_FANS with wide frame: "Fans & Temp"
    bool fansAndTemp;
};

TEST_F(MainDialog, StoredViewIsShownAtStartInOrderOfPrecedence) {
    // The bits are 0x10 for Voltages, 0x20 for Fans, 0x40 for Temperatures and 0x80 for Fans &
    // Temp. Where two are set, Fans & Temp wins over Voltages, Voltages over Fans and Fans over
    // Temperatures.
    const StoredViewCase cases[] = {
        {0x0000, 0, false},
        {0x0090, GRP_FANS, true},       // Voltages and Fans & Temp: Fans & Temp
        {0x0030, GRP_VOLTAGES, false},  // Voltages and Fans: Voltages
        {0x0060, GRP_FANS, false},      // Fans and Temperatures: Fans
        {0x0040, GRP_TEMPERATURES, false},
    };
    for (const StoredViewCase& c : cases) {
        // Each stored value needs a start of its own, because the view is taken from the settings
        // during Load.
        TearDown();
        SetUp();
        settings.optionFlags = uint16_t(OPT_TITLEBAR | OPT_CELSIUS | c.flags);
        Load();
        const SWP d = PositionOf(dialog);
        if (c.shownGroup == 0) {
            EXPECT_EQ(d.x, 0) << c.flags;
            EXPECT_EQ(FramePos().cx, 2 * Bx() + d.cx) << c.flags;
            continue;
        }
        const SWP g = GroupPos(c.shownGroup);
        EXPECT_EQ(d.x + g.x, Bx()) << c.flags;
        EXPECT_EQ(d.y + g.y, 0) << c.flags;
        // Fans & Temp begins at the same box as Fans alone, so only the width tells the two apart.
        const LONG width = c.fansAndTemp ? GroupPos(GRP_VOLTAGES).cx : g.cx;
        EXPECT_EQ(FramePos().cx, 4 * Bx() + width) << c.flags;
        EXPECT_EQ(FramePos().cy, 2 * By() + g.cy + Tb()) << c.flags;
        // A stored pair such as 0x0030 is shown as one view but not reduced to one bit.
        EXPECT_EQ(settings.optionFlags & OPT_VIEW_MASK, c.flags) << "the stored bits are kept";
    }
}

// ---------------------------------------------------------------------------
// Gestures

TEST_F(MainDialog, PressingTheButtonOutsideTheBoxesDragsTheFrame) {
    Load();
    // The dialog does not move anything itself: it asks the frame to track the move, which also
    // takes the pointer over for the drag.
    EXPECT_EQ(WinSendMsg(dialog, WM_BUTTON1DOWN, MPFROM2SHORT(1, 1), 0), 0u);
    ASSERT_EQ(FrameLog().size(), 1u);
    EXPECT_EQ(FrameLog()[0].msg, WM_TRACKFRAME);
    EXPECT_EQ(FrameLog()[0].mp1, TF_MOVE);
    EXPECT_EQ(FrameLog()[0].mp2, 0u);
}

TEST_F(MainDialog, ClickOnACheckBoxTogglesItAndDoesNotDrag) {
    Load();
    const SWP box = PositionOf(WinWindowFromID(dialog, CHK_VCORE));
    const POINTL p = ScreenPoint(dialog, box.x + box.cx / 2, box.y + box.cy / 2);
    // Goes in as pointer input, so the window system picks the window under the point. A message
    // sent to the dialog would pass the check box by.
    pm::input::PointerButton(1, true, p.x, p.y, 1);
    pm::input::PointerButton(1, false, p.x, p.y, 1);
    Pump();
    EXPECT_TRUE(IsChecked(dialog, CHK_VCORE));
    EXPECT_TRUE(FrameLog().empty());
}

TEST_F(MainDialog, DoubleClickOnAGroupShowsItAloneAndASecondReturnsToAll) {
    Load();
    const SWP start = FramePos();
    // PointInside packs a point of the group box for the mouse message, in dialog coordinates.
    const MPARAM onFans = PointInside(GRP_FANS);
    EXPECT_EQ(WinSendMsg(dialog, WM_BUTTON1DBLCLK, onFans, 0), 0u);
    EXPECT_EQ(Options() & OPT_VIEW_MASK, OPT_VIEW_FANS);
    EXPECT_EQ(FramePos().cx, 4 * Bx() + GroupPos(GRP_FANS).cx);
    // The box has moved with the dialog: ask at its new place.
    WinSendMsg(dialog, WM_BUTTON1DBLCLK, PointInside(GRP_FANS), 0);
    EXPECT_EQ(Options() & OPT_VIEW_MASK, 0);
    EXPECT_EQ(FramePos().cx, start.cx);
    EXPECT_EQ(FramePos().cy, start.cy);
    // A double-click outside the boxes toggles the title bar; one inside a box must change the
    // view only.
    EXPECT_TRUE(Options() & OPT_TITLEBAR);
}

TEST_F(MainDialog, PointerGesturesInsideAGroupBoxReachTheDialog) {
    Load();
    // Inside the fans box, below its lowest check box.
    const SWP g = GroupPos(GRP_FANS);
    // The group box is a control with an area of its own. The drag and the double-click work here
    // only if it lets the pointer through to the dialog.
    const POINTL p = ScreenPoint(dialog, g.x + 3, g.y + 1);
    pm::input::PointerButton(1, true, p.x, p.y, 1);
    pm::input::PointerButton(1, false, p.x, p.y, 1);
    Pump();
    ASSERT_EQ(FrameLog().size(), 1u);  // the press starts a frame drag
    EXPECT_EQ(FrameLog()[0].msg, WM_TRACKFRAME);
    // The last argument is the click count: 2 makes this press arrive as a double-click.
    pm::input::PointerButton(1, true, p.x, p.y, 2);
    pm::input::PointerButton(1, false, p.x, p.y, 2);
    Pump();
    EXPECT_EQ(Options() & OPT_VIEW_MASK, OPT_VIEW_FANS);
}

TEST_F(MainDialog, DoubleClickOnACheckBoxChangesNoView) {
    Load();
    const SWP start = FramePos();
    const SWP box = PositionOf(WinWindowFromID(dialog, CHK_FAN2));
    const POINTL p = ScreenPoint(dialog, box.x + box.cx / 2, box.y + box.cy / 2);
    // A real double-click sends a plain press first and then one with count 2, and the check box
    // has to take both.
    for (int clicks : {1, 2}) {
        pm::input::PointerButton(1, true, p.x, p.y, clicks);
        pm::input::PointerButton(1, false, p.x, p.y, clicks);
    }
    Pump();
    // The options as they were at the start, with no view bit among them.
    EXPECT_EQ(Options(), 0x000A);
    EXPECT_EQ(FramePos().cy, start.cy);
    EXPECT_TRUE(FrameLog().empty());
}

TEST_F(MainDialog, DoubleClickOnABoxOfFansAndTempShowsThatBoxAlone) {
    Load();
    Command(CMD_VIEW_FANS_TEMP);
    // From the combined view a double-click narrows to the single box. Only a box already shown
    // alone goes back to "All".
    WinSendMsg(dialog, WM_BUTTON1DBLCLK, PointInside(GRP_TEMPERATURES), 0);
    EXPECT_EQ(Options() & OPT_VIEW_MASK, OPT_VIEW_TEMPERATURES);
    EXPECT_EQ(FramePos().cx, 4 * Bx() + GroupPos(GRP_TEMPERATURES).cx);
}

TEST_F(MainDialog, DoubleClickElsewhereTogglesTheTitleBarExceptWhileMinimised) {
    Load();
    const SWP start = FramePos();
    // Above the voltages box, outside every group.
    const SWP v = GroupPos(GRP_VOLTAGES);
    // One pixel above the upper edge of the voltages box, since y grows upwards. The view stays
    // "All", so the box does not move and the same point serves all three double-clicks.
    const MPARAM outside = MPFROM2SHORT(USHORT(v.x + 1), USHORT(v.y + v.cy + 1));
    WinSendMsg(dialog, WM_BUTTON1DBLCLK, outside, 0);
    EXPECT_FALSE(Options() & OPT_TITLEBAR);
    EXPECT_LT(FramePos().cy, start.cy);
    frameMinimized.store(1);
    WinSendMsg(dialog, WM_BUTTON1DBLCLK, outside, 0);
    EXPECT_FALSE(Options() & OPT_TITLEBAR);
    frameMinimized.store(0);
    WinSendMsg(dialog, WM_BUTTON1DBLCLK, outside, 0);
    EXPECT_TRUE(Options() & OPT_TITLEBAR);
    EXPECT_EQ(FramePos().cy, start.cy);
    EXPECT_EQ(Options() & OPT_VIEW_MASK, 0);
}

TEST_F(MainDialog, RightClickShowsTheMenuWithTheOptionsCheckedAsTheyAre) {
    Load();
    for (uint16_t options : {uint16_t(OPT_TITLEBAR), uint16_t(OPT_ALWAYS_ON_TOP), uint16_t(0),
                             uint16_t(OPT_TITLEBAR | OPT_ALWAYS_ON_TOP)}) {
        // Replaces just the two bits under test and keeps the others. The options are set
        // directly, so the marks must come from the settings and not from earlier commands.
        settings.optionFlags = uint16_t((settings.optionFlags & ~(OPT_TITLEBAR | OPT_ALWAYS_ON_TOP)) | options);
        // In the first round there is no earlier menu. From the second on the old handle must be
        // dead once a new menu has opened.
        const HWND previous = popupMenuWindow;
        EXPECT_EQ(WinSendMsg(dialog, WM_BUTTON2DOWN, MPFROM2SHORT(10, 10), 0), 0u);
        ASSERT_NE(popupMenuWindow, NULLHANDLE);
        EXPECT_NE(popupMenuWindow, previous);
        if (previous != NULLHANDLE) {
            EXPECT_FALSE(WinIsWindow(anchorBlock, previous));
        }
        EXPECT_TRUE(WinIsWindowVisible(popupMenuWindow));
        EXPECT_EQ(MenuItemChecked(popupMenuWindow, CMD_TITLEBAR), (options & OPT_TITLEBAR) != 0) << options;
        EXPECT_EQ(MenuItemChecked(popupMenuWindow, CMD_ALWAYS_ON_TOP), (options & OPT_ALWAYS_ON_TOP) != 0) << options;
        WinSendMsg(popupMenuWindow, MM_ENDMENUMODE, TRUE, 0);
    }
}

TEST_F(MainDialog, TheViewsSubmenuMarksTheViewShown) {
    const USHORT views[] = {CMD_VIEW_ALL, CMD_VIEW_VOLTAGES, CMD_VIEW_TEMPERATURES, CMD_VIEW_FANS, CMD_VIEW_FANS_TEMP};
    // A stored view, then each menu choice, then double-clicks on the boxes.
    settings.optionFlags = uint16_t(OPT_TITLEBAR | OPT_CELSIUS | OPT_VIEW_TEMPERATURES);
    Load();
    // Opens the menu anew each time, as its marks are set when it opens. It collects every marked
    // view, so a second mark left from an earlier choice would fail the comparison as well.
    const auto marked = [&] {
        WinSendMsg(dialog, WM_BUTTON2DOWN, MPFROM2SHORT(10, 10), 0);
        EXPECT_NE(popupMenuWindow, NULLHANDLE);
        std::vector<USHORT> out;
        for (USHORT v : views)
            if (MenuItemChecked(popupMenuWindow, v)) out.push_back(v);
        WinSendMsg(popupMenuWindow, MM_ENDMENUMODE, TRUE, 0);
        return out;
    };
    EXPECT_EQ(marked(), std::vector<USHORT>{CMD_VIEW_TEMPERATURES});
    for (USHORT v : {CMD_VIEW_FANS_TEMP, CMD_VIEW_VOLTAGES, CMD_VIEW_FANS, CMD_VIEW_ALL, CMD_VIEW_TEMPERATURES}) {
        Command(v);
        EXPECT_EQ(marked(), std::vector<USHORT>{v}) << v;
    }
    Command(CMD_VIEW_ALL);
    ToggleGroupView(dialog, GRP_FANS);  // what a double-click on the Fans box does
    EXPECT_EQ(marked(), std::vector<USHORT>{CMD_VIEW_FANS});
    ToggleGroupView(dialog, GRP_FANS);
    EXPECT_EQ(marked(), std::vector<USHORT>{CMD_VIEW_ALL});
}

TEST_F(MainDialog, TheMenuKeyAndShiftF10OpenTheMenuInTheWindow) {
    Load();
    Pump();
    // KeyPress goes in at the display, so the keys pass through focus and translation as a user's
    // would.
    pm::HeadlessDisplay* screen = pm::HeadlessDisplay::Current();
    const SWP d = PositionOf(dialog);
    POINTL middle{d.cx / 2, d.cy / 2};
    WinMapWindowPoints(dialog, HWND_DESKTOP, &middle, 1);
    // The modifiers must match exactly: Shift opens the menu with F10, but Ctrl added to it or Alt
    // with the menu key does not.
    struct Case {
        USHORT vk, kc;
        bool opens;
    } cases[] = {
        {VK_CONTEXTMENU, 0, true},           {VK_F10, KC_SHIFT, true},        {VK_F10, 0, false},
        {VK_F10, KC_SHIFT | KC_CTRL, false}, {VK_CONTEXTMENU, KC_ALT, false}, {VK_F1, KC_SHIFT, false},
    };
    for (const Case& c : cases) {
        // Ending a menu leaves its handle set, so without this a key that opens nothing would seem
        // to have opened one.
        popupMenuWindow = NULLHANDLE;
        screen->KeyPress(c.vk, 0, c.kc);
        Pump();
        EXPECT_EQ(popupMenuWindow != NULLHANDLE, c.opens) << c.vk << "/" << c.kc;
        if (popupMenuWindow == NULLHANDLE) continue;
        EXPECT_TRUE(WinIsWindowVisible(popupMenuWindow));
        const SWP m = PositionOf(popupMenuWindow);
        // Opened at the middle of the window, kept on the screen.
        EXPECT_LE(m.x, middle.x);
        EXPECT_GE(m.x + m.cx, middle.x);
        EXPECT_LE(m.y, middle.y);
        EXPECT_GE(m.y + m.cy, middle.y);
        WinSendMsg(popupMenuWindow, MM_ENDMENUMODE, TRUE, 0);
        Pump();
    }
}

TEST_F(MainDialog, TheMenuKeyOpensNoMenuWhileMinimised) {
    Load();
    Pump();
    frameMinimized.store(1);
    pm::HeadlessDisplay::Current()->KeyPress(VK_CONTEXTMENU);
    Pump();
    EXPECT_EQ(popupMenuWindow, NULLHANDLE);
    frameMinimized.store(0);
}

// Windows kept by the window system outside the frame: top-level windows and
// object windows, with everything below them.
int WindowsBelow(HWND parent) {
    // QW_TOP gives the first child and QW_NEXT the next sibling. Each window counts as one plus
    // everything below it, so a menu left behind is found with its submenus.
    int count = 0;
    for (HWND w = WinQueryWindow(parent, QW_TOP); w != NULLHANDLE; w = WinQueryWindow(w, QW_NEXT))
        count += 1 + WindowsBelow(w);
    return count;
}
int AllWindows() { return WindowsBelow(HWND_DESKTOP) + WindowsBelow(HWND_OBJECT); }

TEST_F(MainDialog, RightClicksDoNotPileUpMenus) {
    Load();
    WinSendMsg(dialog, WM_BUTTON2DOWN, MPFROM2SHORT(10, 10), 0);
    WinSendMsg(popupMenuWindow, MM_ENDMENUMODE, TRUE, 0);
    Pump();
    // The count includes the ended menu, which is kept until the next right click replaces it.
    // Later rounds must therefore come back to this very number, not to one without a menu.
    const int withOneMenu = AllWindows();
    // Ended without a choice, with a choice, and a right click while a menu
    // is still open.
    for (int round = 0; round < 3; ++round) {
        WinSendMsg(dialog, WM_BUTTON2DOWN, MPFROM2SHORT(10, 10), 0);
        WinSendMsg(popupMenuWindow, MM_ENDMENUMODE, TRUE, 0);
        Pump();
        EXPECT_EQ(AllWindows(), withOneMenu) << round;
        WinSendMsg(dialog, WM_BUTTON2DOWN, MPFROM2SHORT(10, 10), 0);
        WinSendMsg(popupMenuWindow, MM_SELECTITEM, MPFROM2SHORT(CMD_ALWAYS_ON_TOP, TRUE), MPFROM2SHORT(0, TRUE));
        Pump();
        EXPECT_EQ(AllWindows(), withOneMenu) << round;
        WinSendMsg(dialog, WM_BUTTON2DOWN, MPFROM2SHORT(10, 10), 0);
        // The first menu is still open here and has to be replaced, not joined, by the second.
        WinSendMsg(dialog, WM_BUTTON2DOWN, MPFROM2SHORT(20, 20), 0);
        EXPECT_TRUE(WinIsWindowVisible(popupMenuWindow));
        WinSendMsg(popupMenuWindow, MM_ENDMENUMODE, TRUE, 0);
        Pump();
        EXPECT_EQ(AllWindows(), withOneMenu) << round;
    }
    // The menu goes with the window.
    EndMainDialog(dialog);
    dialog = NULLHANDLE;
    EXPECT_LT(AllWindows(), withOneMenu);
}

TEST_F(MainDialog, RightClickWhileMinimisedShowsNoMenu) {
    Load();
    frameMinimized.store(1);
    WinSendMsg(dialog, WM_BUTTON2DOWN, MPFROM2SHORT(10, 10), 0);
    EXPECT_EQ(popupMenuWindow, NULLHANDLE);
}

TEST_F(MainDialog, AMenuChoiceArrivesAsACommand) {
    Load();
    WinSendMsg(dialog, WM_BUTTON2DOWN, MPFROM2SHORT(10, 10), 0);
    ASSERT_NE(popupMenuWindow, NULLHANDLE);
    WinSendMsg(popupMenuWindow, MM_SELECTITEM, MPFROM2SHORT(CMD_VIEW_VOLTAGES, TRUE), MPFROM2SHORT(0, TRUE));
    // The choice is posted to the dialog as a command, so the view changes only when the queue is
    // worked off.
    Pump();
    EXPECT_EQ(Options() & OPT_VIEW_MASK, OPT_VIEW_VOLTAGES);
}

// ---------------------------------------------------------------------------
// The VIA monitor

class MainDialogVia : public MainWindowTest {
protected:
    void SetUp() override {
        // Set before the base SetUp, which builds the board from it. The detection has to follow,
        // as it needs the board in place.
        boardKind = BoardKind::VIA686;
        MainWindowTest::SetUp();
        ASSERT_TRUE(DetectViaMonitor());
    }
};

TEST_F(MainDialogVia, NegativeTwelveVoltsAndTheThirdFanAreAlwaysDisabled) {
    for (CheckedBox& box : settings.checkedBoxes) box.checked = 1;
    Load();
    // This monitor has no reading for either channel, so their boxes stay off although their
    // entries were checked.
    for (USHORT id : {CHK_M12V, CHK_FAN3}) {
        EXPECT_FALSE(IsControlEnabled(dialog, id)) << id;
        EXPECT_FALSE(IsChecked(dialog, id)) << id;
    }
    EXPECT_EQ(settings.checkedBoxes[2].checked, 1);  // Fan3: kept for a run that has it
    EXPECT_EQ(settings.checkedBoxes[8].checked, 1);  // M12V
    EXPECT_TRUE(IsControlEnabled(dialog, CHK_VCORE));
    EXPECT_TRUE(IsChecked(dialog, CHK_FAN1));
}

// ---------------------------------------------------------------------------
// The kernel's sensors

// A board monitor as a table: a fan at rest, one turning, a temperature below
// zero and one above the legacy chips' range.
class TableSensors : public KernelSensors {
public:
    TableSensors() {
        Add("fan1", KernelFeatureType::FAN, 0);
        Add("fan2", KernelFeatureType::FAN, 1500);
        Add("temp1", KernelFeatureType::TEMPERATURE, -5);
        Add("temp2", KernelFeatureType::TEMPERATURE, 130);
    }
    const std::vector<KernelFeature>& Features() const override { return features_; }
    // The handle is the index that Add gave out; a handle not from this table throws.
    bool Read(int handle, double& value) override {
        value = features_.at(size_t(handle)).value;
        return true;
    }

private:
    void Add(const char* name, KernelFeatureType type, double value) {
        KernelFeature f;
        f.chip = "nct6798-isa-0290";
        f.name = name;
        f.label = name;
        f.type = type;
        // Takes the number from the last character, so "temp2" gives 2. It works for single digits
        // only.
        f.number = name[std::strlen(name) - 1] - '0';
        f.value = value;
        // Read before the push, so it equals the index the feature is about to get: 0 for fan1, 3
        // for temp2.
        f.handle = int(features_.size());
        features_.push_back(f);
    }
    std::vector<KernelFeature> features_;
};

class MainDialogKernel : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The base SetUp has installed an emulated board. It is taken away first, so that
        // SelectChip finds nothing but the kernel's sensors.
        InstallNoHardware();
        InstallKernelSensors(std::make_shared<TableSensors>());
        ASSERT_EQ(SelectChip(), CHIP_KERNEL);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        // The chosen chip is global, so it is reset here; otherwise the tests that follow would
        // start with the kernel's sensors selected.
        chipKind = CHIP_NONE;
        DetectKernelSensors();
    }
};

TEST_F(MainDialogKernel, AStoppedFanAndTemperaturesOutsideTheLegacyRangeKeepTheirBoxes) {
    for (CheckedBox& box : settings.checkedBoxes) box.checked = 1;
    Load();
    // Turning fans are placed before resting ones: fan2 with 1500 rpm takes the first slot and
    // fan1 with 0 the second.
    EXPECT_EQ(alarmBaseline.reference.fans[0], 1500) << "the turning fan first";
    EXPECT_EQ(alarmBaseline.reference.fans[1], 0);
    for (USHORT id : {CHK_FAN1, CHK_FAN2, CHK_TEMP1, CHK_TEMP2}) {
        EXPECT_TRUE(IsControlEnabled(dialog, id)) << id;
        EXPECT_TRUE(IsChecked(dialog, id)) << id;
    }
    for (USHORT id : {CHK_FAN3, CHK_TEMP3, CHK_M12V}) EXPECT_FALSE(IsControlEnabled(dialog, id)) << id;
    // A fan at rest is a reading of 0 and not a missing channel, so it keeps its box and its text.
    EXPECT_EQ(FormatFan(2, alarmBaseline.reference.fans[1]), "0 rpm");
    EXPECT_TRUE(TemperatureAlarm(alarmBaseline.reference.temps[1])) << "130 degrees Celsius is above every limit";
    EndMainDialog(dialog);
    dialog = NULLHANDLE;
    // Holds for the disabled channels as well: their stored checks pass through the run unchanged.
    for (const CheckedBox& box : settings.checkedBoxes) EXPECT_EQ(box.checked, 1) << uint16_t(box.id);
}

}  // namespace
