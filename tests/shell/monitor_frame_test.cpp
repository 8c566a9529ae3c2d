// The program's frame object on the headless display: its message handler,
// and its create hook with and without a monitoring chip.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "monitor/monitor_cycle.h"
#include "platform/hw/emulated/board.h"
#include "platform/hw/hardware.h"
#include "platform/hw/pci_host.h"
#include "platform/os/startup_data.h"
#include "resources/resource_ids.h"
#include "sensors/sensor_readings.h"
#include "settings/settings.h"
#include "shell/monitor_app.h"
#include "shell/monitor_frame.h"
#include "tests/appbase/headless_session.h"

namespace {

// Namespace-scope initialisation registers the environment before main starts the tests.
// GoogleTest takes ownership of the object and deletes it, so nothing here may delete it through
// this pointer.
testing::Environment* const session = testing::AddGlobalTestEnvironment(new HeadlessSession);

// The frame's handler without the create hook's interactive life.
class HandlerOnlyFrame : public MonitorFrame {
public:
    // With the hook empty, Create in SetUp comes back with the windows made and no main sensor
    // window running, so a test can send messages to the client itself.
    void AfterCreate() override {}
    ~HandlerOnlyFrame() { Destroy(); }
};

// Each test gets a new visible frame and talks to its client window directly, so one message and
// its effect can be checked at a time.
class MonitorFrameHandler : public testing::Test {
protected:
    void SetUp() override {
        frame.Create("TORVISTEST", PROGRAM_TITLE, FRAME_CREATION_FLAGS, true);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test sends messages
        // to a null client handle.
        ASSERT_NE(frame.client, NULLHANDLE);
        // Four different numbers, so a swapped or lost coordinate would show when the activation
        // test reads them back.
        WinSetWindowPos(frame.frame, HWND_TOP, 40, 50, 120, 80, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        // Clears what creation and placement left in the queue, so later drains see just the
        // messages a test caused.
        DrainQueue();
    }
    void TearDown() override { DrainQueue(); }

    // WinSendMsg returns after the handler has run, so its result and side effects can be checked
    // on the next line without draining the queue.
    MRESULT Send(ULONG msg, MPARAM mp1, MPARAM mp2) { return WinSendMsg(frame.client, msg, mp1, mp2); }

    HandlerOnlyFrame frame;
};

TEST_F(MonitorFrameHandler, ActivationOfTheFrameShowsItAgainWithoutMovingIt) {
    WinShowWindow(frame.frame, FALSE);
    ASSERT_FALSE(WinIsWindowVisible(frame.frame));
    // mp1 carries the active flag and mp2 the window concerned. The frame is shown again when the
    // flag is set and the window is the frame; the next test breaks one condition at a time.
    EXPECT_EQ(Send(WM_ACTIVATE, MPFROMSHORT(1), MPFROMHWND(frame.frame)), 0u);
    EXPECT_TRUE(WinIsWindowVisible(frame.frame));
    SWP swp;
    WinQueryWindowPos(frame.frame, &swp);
    EXPECT_EQ(swp.x, 40);
    EXPECT_EQ(swp.y, 50);
    EXPECT_EQ(swp.cx, 120);
    EXPECT_EQ(swp.cy, 80);
}

TEST_F(MonitorFrameHandler, DeactivationOrAnotherWindowChangesNothing) {
    WinShowWindow(frame.frame, FALSE);
    EXPECT_EQ(Send(WM_ACTIVATE, MPFROMSHORT(0), MPFROMHWND(frame.frame)), 0u);
    EXPECT_FALSE(WinIsWindowVisible(frame.frame));
    EXPECT_EQ(Send(WM_ACTIVATE, MPFROMSHORT(1), MPFROMHWND(frame.client)), 0u);
    EXPECT_FALSE(WinIsWindowVisible(frame.frame));
}

TEST_F(MonitorFrameHandler, MinMaxFrameFlipsFrameMinimizedWhateverItSays) {
    frameMinimized = 0;
    EXPECT_EQ(Send(WM_MINMAXFRAME, MPVOID, MPVOID), 0u);
    EXPECT_EQ(frameMinimized.load(), 1);
    // The odd parameters show that the handler flips the flag without reading them: 0 becomes 1,
    // then 1 becomes 0. A lost or doubled message would therefore leave the flag inverted.
    EXPECT_EQ(Send(WM_MINMAXFRAME, 12345, 678), 0u);
    EXPECT_EQ(frameMinimized.load(), 0);
}

TEST_F(MonitorFrameHandler, MinimisingAndRestoringTheFrameEndsAtZero) {
    frameMinimized = 0;
    // Here the window system produces the notifications instead of the test. Starting from 0, one
    // flip for the minimise and one for the restore must bring the flag back to 0.
    WinSetWindowPos(frame.frame, HWND_TOP, 0, 0, 0, 0, SWP_MINIMIZE);
    DrainQueue();
    EXPECT_EQ(frameMinimized.load(), 1);
    WinSetWindowPos(frame.frame, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE);
    DrainQueue();
    EXPECT_EQ(frameMinimized.load(), 0);
}

TEST_F(MonitorFrameHandler, CloseCreateEraseAndSize) {
    EXPECT_EQ(Send(WM_CLOSE, MPVOID, MPVOID), 0u);
    // DrainQueue returns the number of WM_QUIT messages it met. Closing only asks the loop to end;
    // the windows stay alive, which the sends below rely on.
    EXPECT_EQ(DrainQueue(), 1) << "exactly one WM_QUIT";
    EXPECT_EQ(Send(WM_CREATE, MPVOID, MPVOID), 0u);
    // In Presentation Manager, a result of 1 (TRUE) asks the system to erase the area with the
    // window background colour.
    EXPECT_EQ(Send(WM_ERASEBACKGROUND, MPVOID, MPVOID), 1u);
    // mp2 packs the new width in its low half and the height in its high half. The handler must
    // record both and still return what the default procedure returns.
    EXPECT_EQ(Send(WM_SIZE, MPVOID, MPFROM2SHORT(77, 33)),
              WinDefWindowProc(frame.client, WM_SIZE, MPVOID, MPFROM2SHORT(77, 33)));
    EXPECT_EQ(frame.clientWidth, 77u);
    EXPECT_EQ(frame.clientHeight, 33u);
}

// Runs each create-hook test in a folder of its own, where the profile lives.
class MonitorFrameCreateHook : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.empty());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        // Argument 0 alone leaves saving on exit enabled and gives the profile its name,
        // torvis.INI.
        SetStartupData({"torvis"}, {});
        SetDefaults();
        DrainQueue();
    }
    void TearDown() override {
        // The frame goes first and its remaining messages are drained while the test's board is
        // still installed. Only then do the host hardware and the old working directory come back
        // for the next test.
        frame.Destroy();
        DrainQueue();
        InstallHostHardware();
        std::filesystem::current_path(previous);
    }

    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the hook can read it. Existing content is replaced.
    void WriteProfile(const std::string& text) { std::ofstream(folder / "torvis.INI") << text; }

    std::filesystem::path previous;
    // Must be declared before folder, whose initialiser calls Path() on it.
    test_support::ScratchDir scratch{"frame_hook"};
    std::filesystem::path folder = scratch.Path();
    MonitorFrame frame;
};

// Each coordinate is two hexadecimal bytes, low byte first: C8 00 is 0x00C8, which is 200.
constexpr const char* STORED_PROFILE =
    "[Calvane]\n"
    "WindowPos=C8 00 96 00\n";  // x 200, y 150

TEST_F(MonitorFrameCreateHook, NoChipShowsOneBoxAndClosesWithoutTouchingTheSettings) {
    InstallBoard(std::make_shared<EmulatedBoard>(BoardKind::NONE));
    WriteProfile(STORED_PROFILE);
    const std::string before = ReadTextFile(folder / "torvis.INI");
    // Values that differ from the stored 200 and 150, so loading the profile by mistake would be
    // noticed.
    settings.windowX = 7;
    settings.windowY = 9;

    BoxWatcher watcher({NO_CHIP_TEXT});
    // Armed before Create because the box opens and ends inside that call.
    watcher.Arm();
    frame.Create(CLIENT_CLASS_NAME, PROGRAM_TITLE, FRAME_CREATION_FLAGS, true);

    EXPECT_EQ(chipKind, CHIP_NONE);
    ASSERT_EQ(watcher.seen.size(), 1u);
    const std::vector<std::string>& texts = watcher.seen[0].texts;
    EXPECT_EQ(texts.front(), "Calvane");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Cannot find a monitoring IC "), texts.end());
    EXPECT_NE(watcher.seen[0].owner, frame.frame) << "the desktop owns the box, not the frame";

    EXPECT_EQ(DrainQueue(), 1) << "the posted close ends in one WM_QUIT";
    EXPECT_EQ(settings.windowX, 7) << "the settings were not loaded";
    EXPECT_EQ(settings.windowY, 9);
    EXPECT_EQ(ReadTextFile(folder / "torvis.INI"), before) << "nor saved";
    SWP swp;
    WinQueryWindowPos(frame.frame, &swp);
    EXPECT_EQ(swp.x, 0) << "the frame was never placed";
    EXPECT_EQ(swp.y, 0);
}

TEST_F(MonitorFrameCreateHook, WithAChipPlacesTheFrameRunsTheWindowAndStoresWhereItEnded) {
    InstallBoard(EmulatedBoard::Demo());
    WriteProfile(STORED_PROFILE);
    // Starts at the wrong value on purpose, so the 0 read while the window runs proves that the
    // hook resets it.
    frameMinimized = 1;

    SWP placed;
    // Neither flag state, so an action that never ran cannot pass for a 0.
    uint8_t minimizedWhileRunning = 2;
    // Create does not return until the main sensor window ends, so the user's part has to run
    // inside its message loop. It waits for the dialog handle, and it must be posted before Create
    // is called.
    RunInsideLoop user([] { return mainDialogWindow.load() != NULLHANDLE; },
                       [&] {
                           WinQueryWindowPos(frame.frame, &placed);
                           minimizedWhileRunning = frameMinimized.load();
                           // The user drags the frame, then chooses Exit.
                           WinSetWindowPos(frame.frame, HWND_TOP, 321, 123, 0, 0, SWP_MOVE);
                           // Posted rather than sent, so this action finishes before the dialog
                           // handles the command and closes.
                           WinPostMsg(mainDialogWindow.load(), WM_COMMAND, MPFROMSHORT(CMD_EXIT),
                                      MPFROM2SHORT(CMDSRC_MENU, FALSE));
                       });
    user.Post();
    frame.Create(CLIENT_CLASS_NAME, PROGRAM_TITLE, FRAME_CREATION_FLAGS, true);

    // Fatal, because placed is filled in only by the action.
    ASSERT_TRUE(user.ran) << "the main sensor window ran";
    EXPECT_EQ(chipKind, CHIP_WINBOND);
    EXPECT_EQ(placed.x, 200) << "placed at the stored position";
    EXPECT_EQ(placed.y, 150);
    EXPECT_TRUE(WinIsWindowVisible(frame.frame));
    EXPECT_EQ(minimizedWhileRunning, 0);
    EXPECT_EQ(settings.windowX, 321);
    EXPECT_EQ(settings.windowY, 123);
    const std::string profile = ReadTextFile(folder / "torvis.INI");
    // The final position in the profile's byte order: 321 is 0x0141, written 41 01, and 123 is
    // 0x7B, written 7B 00.
    EXPECT_NE(profile.find("WindowPos=41 01 7B 00"), std::string::npos) << profile;
    EXPECT_NE(profile.find("Options="), std::string::npos) << profile;
    EXPECT_NE(profile.find("CheckedBoxes="), std::string::npos) << profile;
    EXPECT_EQ(DrainQueue(), 1) << "WM_QUIT already waits when the hook returns";
}

// Forwards to the board and counts every PCI configuration access.
class CountingPci : public PciHost {
public:
    explicit CountingPci(std::shared_ptr<EmulatedBoard> board) : board_(std::move(board)) {}
    // Even the presence query counts, so a total of 0 means the PCI side was not consulted in any
    // way. Results pass through unchanged.
    bool Present() override {
        ++calls;
        return board_->Present();
    }
    PciStatus Find(uint16_t vendor, uint16_t device, uint8_t index, uint8_t& bus, uint8_t& devFunc) override {
        ++calls;
        return board_->Find(vendor, device, index, bus, devFunc);
    }
    PciStatus ReadConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t& value) override {
        ++calls;
        return board_->ReadConfig(bus, devFunc, reg, size, value);
    }
    PciStatus WriteConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t value) override {
        ++calls;
        return board_->WriteConfig(bus, devFunc, reg, size, value);
    }
    int calls = 0;

private:
    std::shared_ptr<EmulatedBoard> board_;
};

// Chooses Exit as soon as the main sensor window runs.
std::unique_ptr<RunInsideLoop> ExitOnceTheWindowRuns() {
    // Kept on the heap so that the posted object has the same address after it is returned.
    // Callers hold it across Create and then read ran.
    auto user = std::make_unique<RunInsideLoop>([] { return mainDialogWindow.load() != NULLHANDLE; },
                                                [] {
                                                    WinPostMsg(mainDialogWindow.load(), WM_COMMAND,
                                                               MPFROMSHORT(CMD_EXIT), MPFROM2SHORT(CMDSRC_MENU, FALSE));
                                                });
    user->Post();
    return user;
}

TEST_F(MonitorFrameCreateHook, WinbondClassChipWinsWithoutAnyPciAccess) {
    auto board = std::make_shared<EmulatedBoard>(BoardKind::WINBOND_VIA686);
    auto pci = std::make_shared<CountingPci>(board);
    // One board answers both ways, with its PCI side routed through the counter. It carries both
    // chips, so a count of 0 shows that the Winbond search comes first and a hit ends detection.
    InstallHardware(board, pci);
    const auto user = ExitOnceTheWindowRuns();
    frame.Create(CLIENT_CLASS_NAME, PROGRAM_TITLE, FRAME_CREATION_FLAGS, true);
    EXPECT_TRUE(user->ran);
    EXPECT_EQ(chipKind, CHIP_WINBOND);
    EXPECT_EQ(pci->calls, 0);
    EXPECT_EQ(DrainQueue(), 1);
}

TEST_F(MonitorFrameCreateHook, ViaMonitorIsFoundWhenNoWinbondClassChipAnswers) {
    auto board = std::make_shared<EmulatedBoard>(BoardKind::VIA686);
    auto pci = std::make_shared<CountingPci>(board);
    InstallHardware(board, pci);
    const auto user = ExitOnceTheWindowRuns();
    frame.Create(CLIENT_CLASS_NAME, PROGRAM_TITLE, FRAME_CREATION_FLAGS, true);
    EXPECT_TRUE(user->ran);
    EXPECT_EQ(chipKind, CHIP_VIA);
    // Also shows that the counter is really in the path, which gives the 0 in the previous test
    // its meaning.
    EXPECT_GT(pci->calls, 0);
    EXPECT_EQ(DrainQueue(), 1);
}

// A frame that is minimised or hidden when the window ends: the position kept
// is whatever the window system reports for it then.
class MonitorFrameEndsAway : public MonitorFrameCreateHook, public testing::WithParamInterface<ULONG> {};

TEST_P(MonitorFrameEndsAway, StoresTheReportedPosition) {
    InstallBoard(EmulatedBoard::Demo());
    WriteProfile(STORED_PROFILE);
    SWP reported;
    RunInsideLoop user([] { return mainDialogWindow.load() != NULLHANDLE; },
                       [&] {
                           WinSetWindowPos(frame.frame, HWND_TOP, 0, 0, 0, 0, GetParam());
                           // Read after the state change and before Exit, so the expected position
                           // comes from the window system and not from a fixed number.
                           WinQueryWindowPos(frame.frame, &reported);
                           WinPostMsg(mainDialogWindow.load(), WM_COMMAND, MPFROMSHORT(CMD_EXIT),
                                      MPFROM2SHORT(CMDSRC_MENU, FALSE));
                       });
    user.Post();
    frame.Create(CLIENT_CLASS_NAME, PROGRAM_TITLE, FRAME_CREATION_FLAGS, true);
    ASSERT_TRUE(user.ran);
    // SWP coordinates are wider than the stored 16-bit ones, so the expected value is narrowed
    // before comparing.
    EXPECT_EQ(settings.windowX, SHORT(reported.x));
    EXPECT_EQ(settings.windowY, SHORT(reported.y));
    EXPECT_EQ(DrainQueue(), 1);
}

INSTANTIATE_TEST_SUITE_P(MinimisedOrHidden, MonitorFrameEndsAway, testing::Values(SWP_MINIMIZE, SWP_HIDE));

TEST_F(MonitorFrameCreateHook, StartedWithArgumentsLeavesTheProfileAlone) {
    InstallBoard(EmulatedBoard::Demo());
    WriteProfile(STORED_PROFILE);
    const std::string before = ReadTextFile(folder / "torvis.INI");
    // Replaces the single argument from SetUp. An argument beyond argument 0 turns saving off,
    // whatever the switch itself does.
    SetStartupData({"torvis", "/T70"}, {});
    const auto user = ExitOnceTheWindowRuns();
    frame.Create(CLIENT_CLASS_NAME, PROGRAM_TITLE, FRAME_CREATION_FLAGS, true);
    ASSERT_TRUE(user->ran);
    EXPECT_EQ(ReadTextFile(folder / "torvis.INI"), before);
    EXPECT_EQ(DrainQueue(), 1);
}

// Terminate through slot 0 runs the application's version: the frame goes
// first, then the queue.
TEST(MonitorAppDeathTest, TerminateDestroysTheFrameThenTheQueue) {
    // This style starts the test binary afresh for the child, which avoids forking a process that
    // may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so ending it leaves the test run alone. Exit code 3 means
    // the frame never existed, 4 that it survived Terminate, 5 that the queue did, and 0 that both
    // are gone. The call goes through an Application reference to exercise virtual dispatch.
    EXPECT_EXIT(
        {
            InstallBoard(std::make_shared<EmulatedBoard>(BoardKind::NONE));
            static MonitorApp app;
            BoxWatcher watcher({NO_CHIP_TEXT});
            watcher.Arm();
            app.mainFrame.Create(CLIENT_CLASS_NAME, PROGRAM_TITLE, FRAME_CREATION_FLAGS, true);
            DrainQueue();
            const HWND frame = app.mainFrame.frame;
            if (!WinIsWindow(anchorBlock, frame)) std::_Exit(3);
            Application& base = app;
            base.Terminate();
            if (WinIsWindow(anchorBlock, frame)) std::_Exit(4);
            std::_Exit(WinQueryQueue(anchorBlock) == NULLHANDLE ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
