// The refresh cycle against the main sensor window on the headless display:
// labels, colours and alarm sound requests, minimised frames, coalesced ticks
// and a window that goes away while a cycle runs.
#include "tests/monitor/main_window_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>
#include <fstream>
#include <sstream>

#include "appbase/control_helpers.h"
#include "monitor/alarm_hooks.h"
#include "resources/resource_ids.h"

namespace {

using namespace testing_main_window;

class MonitorCycle : public MainWindowTest {
protected:
    // Runs one cycle on a thread of its own, as the monitor thread does, while
    // this thread serves the window calls it makes.
    void RunCycleServed() {
        std::atomic<bool> done{false};
        std::thread cycle([&] {
            RunMonitorCycle();
            done.store(true);
        });
        while (!done.load()) {
            Pump();
            std::this_thread::yield();
        }
        cycle.join();
        Pump();
    }

    std::string Label(USHORT id) const {
        char text[64] = {};
        WinQueryDlgItemText(dialog, id, sizeof text, text);
        return text;
    }

    // The label colour as red, green, blue.
    ColourRgb Colour(USHORT id) const {
        BYTE bgr[3] = {1, 1, 1};
        ULONG found = 0;
        WinQueryPresParam(WinWindowFromID(dialog, id), PP_FOREGROUNDCOLOR, 0, &found, sizeof bgr, bgr, QPF_NOINHERIT);
        return {bgr[2], bgr[1], bgr[0]};
    }

    // The face the label is drawn on, when it has one of its own.
    std::optional<ColourRgb> Face(USHORT id) const {
        BYTE bgr[3] = {1, 1, 1};
        ULONG found = 0;
        const ULONG n = WinQueryPresParam(WinWindowFromID(dialog, id), PP_HILITEBACKGROUNDCOLOR, 0, &found, sizeof bgr,
                                          bgr, QPF_NOINHERIT);
        if (n < 3) return std::nullopt;
        return ColourRgb{bgr[2], bgr[1], bgr[0]};
    }
};

// A stand-in for the beeper: one thread blocked in Wait on the beep semaphore.
class BeepWatcher {
public:
    BeepWatcher() : thread_([] { beepSemaphore.Wait(); }) {
        while (beepSemaphore.Counter() > -1) std::this_thread::yield();
    }
    ~BeepWatcher() {
        // Released only while still waiting: a request may have released it
        // before the thread got to note so, and a second release would stay
        // banked for the next watcher.
        if (beepSemaphore.Counter() < 0) beepSemaphore.Signal();
        thread_.join();
    }
    // True once a request reached the waiting beeper.
    bool Requested() {
        // A release hands the counter back to 0 at once, under the lock.
        return beepSemaphore.Counter() == 0;
    }

private:
    std::thread thread_;
};

TEST_F(MonitorCycle, LabelsShowTheReadingsInBlack) {
    Load();
    RunCycleServed();
    EXPECT_EQ(Label(CHK_FAN1), "4500 rpm");
    EXPECT_EQ(Label(CHK_FAN2), "5000 rpm");
    EXPECT_EQ(Label(CHK_FAN3), "n/a");
    EXPECT_EQ(Label(CHK_TEMP1),
              "33 \xF8"
              "C");
    EXPECT_EQ(Label(CHK_TEMP2),
              "41 \xF8"
              "C");
    EXPECT_EQ(Label(CHK_VCORE), "+2.80 V");
    EXPECT_EQ(Label(CHK_M12V), "-12.00 V");
    for (USHORT id = CHK_FAN1; id <= CHK_TEMP3; ++id) EXPECT_EQ(Colour(id), ALARM_COLOUR_OFF) << id;
}

TEST_F(MonitorCycle, TheUnitAndLimitsOfTheSettingsApplyFromTheNextCycle) {
    Load();
    RunCycleServed();
    settings.optionFlags &= uint16_t(~OPT_CELSIUS);
    settings.temperatureLimit = 40;
    RunCycleServed();
    EXPECT_EQ(Label(CHK_TEMP1),
              "91 \xF8"
              "F");
    EXPECT_EQ(Colour(CHK_TEMP1), ALARM_COLOUR_OFF);
    EXPECT_EQ(Label(CHK_TEMP2),
              "105 \xF8"
              "F");
    EXPECT_EQ(Colour(CHK_TEMP2), ALARM_COLOUR_ON);
}

TEST_F(MonitorCycle, AChannelInAlarmTurnsRedAndSoundsOnlyWhenChecked) {
    settings.temperatureLimit = 40;  // only Temp2 (41) is above it
    Load();
    {
        BeepWatcher beeper;
        RunCycleServed();
        EXPECT_EQ(Colour(CHK_TEMP2), ALARM_COLOUR_ON);
        EXPECT_EQ(Colour(CHK_TEMP1), ALARM_COLOUR_OFF);
        EXPECT_FALSE(beeper.Requested());
    }
    SetCheck(dialog, CHK_TEMP1, 1);  // checked but not in alarm
    {
        BeepWatcher beeper;
        RunCycleServed();
        EXPECT_FALSE(beeper.Requested());
    }
    SetCheck(dialog, CHK_TEMP2, 1);
    {
        BeepWatcher beeper;
        RunCycleServed();
        EXPECT_TRUE(beeper.Requested());
    }
}

TEST_F(MonitorCycle, AnAlarmsLabelGetsItsOwnFaceUntilTheAlarmEnds) {
    settings.temperatureLimit = 40;  // only Temp2 (41) is above it
    Load();
    RunCycleServed();
    EXPECT_EQ(Face(CHK_TEMP2), std::optional<ColourRgb>(ALARM_FACE));
    for (USHORT id : {CHK_TEMP1, CHK_FAN1, CHK_FAN3, CHK_VCORE}) EXPECT_EQ(Face(id), std::nullopt) << id;
    settings.temperatureLimit = 60;
    RunCycleServed();
    EXPECT_EQ(Face(CHK_TEMP2), std::nullopt);
    EXPECT_EQ(Colour(CHK_TEMP2), ALARM_COLOUR_OFF);
}

// The alarm hooks as the cycle drives them, with the host's services: a real
// log file and a real command, on the cycle's own thread.
TEST_F(MonitorCycle, AlarmHooksHearOfEntryAndClearanceOnce) {
    const std::string stem = ::testing::TempDir() + "torvis_cycle_hooks." + std::to_string(getpid());
    const std::string log = stem + ".log", record = stem + ".record";
    std::remove(log.c_str());
    std::remove(record.c_str());
    ConfigureAlarmHooks(alarmHooks,
                        "printf '%s %s %s\\n' \"$TORVIS_SLOT\" \"$TORVIS_STATE\" \"$TORVIS_VALUE\" >> \"$RECORD\"",
                        log.c_str(), {"RECORD=" + record});
    settings.temperatureLimit = 40;  // only Temp2 (41) is above it
    Load();
    SetCheck(dialog, CHK_TEMP2, 1);
    RunCycleServed();
    RunCycleServed();  // still in alarm: nothing new
    settings.temperatureLimit = 60;
    RunCycleServed();
    // Both commands have been started; the cycle reaps them once they end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (alarmHooks.channels[CHK_TEMP2 - 3001].command.pid != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        RunCycleServed();
    }
    ConfigureAlarmHooks(alarmHooks, nullptr, nullptr, {});
    std::ifstream logFile(log), recordFile(record);
    std::string first, second, extra;
    ASSERT_TRUE(std::getline(logFile, first));
    ASSERT_TRUE(std::getline(logFile, second));
    EXPECT_FALSE(std::getline(logFile, extra)) << extra;
    EXPECT_EQ(first.substr(25), " Temp2 alarm 41 \u00B0C");
    EXPECT_EQ(second.substr(25), " Temp2 clear 41 \u00B0C");
    std::ostringstream runs;
    runs << recordFile.rdbuf();
    EXPECT_EQ(runs.str(), "Temp2 alarm 41\nTemp2 clear 41\n");
    std::remove(log.c_str());
    std::remove(record.c_str());
}

TEST_F(MonitorCycle, WhileMinimisedSoundsGoOnAndLabelsKeepTheirLastValues) {
    settings.temperatureLimit = 40;
    Load();
    SetCheck(dialog, CHK_TEMP2, 1);
    RunCycleServed();
    ASSERT_EQ(Label(CHK_TEMP2),
              "41 \xF8"
              "C");
    frameMinimized.store(1);
    settings.optionFlags &= uint16_t(~OPT_CELSIUS);
    settings.temperatureLimit = 35;  // Temp2 still in alarm: must sound
    {
        BeepWatcher beeper;
        RunCycleServed();
        EXPECT_TRUE(beeper.Requested());
    }
    EXPECT_EQ(Label(CHK_TEMP2),
              "41 \xF8"
              "C");  // not refreshed while minimised
    EXPECT_EQ(Label(CHK_TEMP1),
              "33 \xF8"
              "C");
    EXPECT_EQ(Colour(CHK_TEMP1), ALARM_COLOUR_OFF);
    frameMinimized.store(0);
    RunCycleServed();
    EXPECT_EQ(Label(CHK_TEMP2),
              "105 \xF8"
              "F");
    EXPECT_EQ(Colour(CHK_TEMP1), ALARM_COLOUR_OFF);  // 33 is below 35
    EXPECT_EQ(Colour(CHK_TEMP2), ALARM_COLOUR_ON);
}

TEST_F(MonitorCycle, AFanMissingAtStartIsDisabledButItsLabelStillFollows) {
    settings.checkedBoxes[2].checked = 1;
    Load();
    ASSERT_FALSE(IsControlEnabled(dialog, CHK_FAN3));
    // Fan3 starts to turn after the baseline was taken.
    std::string error;
    BoardAction turn;
    turn.kind = BoardAction::PHYSICAL;
    turn.channel = BoardChannel::FAN3;
    turn.physical = 3000;
    ASSERT_TRUE(board->Apply(turn, &error)) << error;
    alarmBaseline.learning = false;  // the baseline is frozen with Fan3 missing
    BeepWatcher beeper;
    RunCycleServed();
    EXPECT_NE(Label(CHK_FAN3), "n/a");
    EXPECT_EQ(Colour(CHK_FAN3), ALARM_COLOUR_ON);
    EXPECT_FALSE(beeper.Requested());  // a disabled box is never checked
}

TEST_F(MonitorCycle, TicksWhileACycleRunsAreDroppedNotQueued) {
    Load();
    // A monitor thread whose cycle takes until we let it go.
    std::atomic<int> cycles{0};
    std::atomic<bool> finishCycle{false};
    std::atomic<bool> stop{false};
    std::thread monitor([&] {
        for (;;) {
            refreshSemaphore.Wait();
            if (stop.load()) return;
            cycles.fetch_add(1);
            while (!finishCycle.load()) std::this_thread::yield();
            finishCycle.store(false);
        }
    });
    // The release of the main window's start runs the first cycle at once.
    while (cycles.load() < 1) std::this_thread::yield();
    for (int tick = 0; tick < 5; ++tick) WinSendMsg(dialog, WM_TIMER, MPFROMSHORT(REFRESH_TIMER_ID), 0);
    finishCycle.store(true);
    while (refreshSemaphore.Counter() > -1) std::this_thread::yield();  // idle again
    EXPECT_EQ(cycles.load(), 1);
    // The next tick finds it idle and runs exactly one more.
    WinSendMsg(dialog, WM_TIMER, MPFROMSHORT(REFRESH_TIMER_ID), 0);
    while (cycles.load() < 2) std::this_thread::yield();
    finishCycle.store(true);
    while (refreshSemaphore.Counter() > -1) std::this_thread::yield();
    EXPECT_EQ(cycles.load(), 2);
    stop.store(true);
    refreshSemaphore.Signal();
    monitor.join();
}

// While the setup dialog or the About box runs its modal loop, the refresh
// timer keeps ticking and each tick still releases a cycle: a stand-in
// monitor thread waits for one release and then ends the box.
TEST_F(MonitorCycle, TicksGoOnWhileTheSetupDialogOrTheAboutBoxIsOpen) {
    settings.refreshInterval = 100;
    Load();
    DrainSemaphores();  // the release of the start
    struct Box {
        USHORT command;
        const char* name;
    };
    for (const Box box : {Box{CMD_SETUP, "setup"}, Box{CMD_ABOUT, "about"}}) {
        std::atomic<bool> released{false};
        std::atomic<bool> ended{false};
        std::thread monitor([&] {
            refreshSemaphore.Wait();
            released.store(!ended.load());
            // End the box that runs on the window's thread now.
            WinPostMsg(WinQueryActiveWindow(HWND_DESKTOP), WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
        });
        // If no tick ever comes, give up after a generous bound (a hang, not
        // a speed measure): release the stand-in, which then ends the box.
        std::thread watchdog([&] {
            for (int i = 0; i < 2000 && !released.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!released.load()) {
                ended.store(true);
                refreshSemaphore.Signal();
            }
        });
        while (refreshSemaphore.Counter() > -1) std::this_thread::yield();
        Command(box.command);
        monitor.join();
        released.store(true);
        watchdog.join();
        EXPECT_FALSE(ended.load()) << box.name;
        DrainSemaphores();
    }
}

// A cycle on a thread that already has a queue cannot make its own: the
// window shows the window system's reason in the error box, once a run, and
// the readings still reach the labels.
TEST_F(MonitorCycle, AQueueThatCannotBeMadeIsShownOnceInTheErrorBox) {
    Load();
    RunMonitorCycle();  // on this thread, which has its queue
    EXPECT_EQ(Label(CHK_FAN1), "4500 rpm");
    EXPECT_NE(CycleFailureText().find("already has a queue"), std::string::npos) << CycleFailureText();
    std::vector<std::string> boxTexts;
    PostStep([&] {
        const HWND box = WinQueryActiveWindow(HWND_DESKTOP);
        char text[256] = {};
        WinQueryWindowText(box, sizeof text, text);
        boxTexts.emplace_back(text);
        for (HWND child = WinQueryWindow(box, QW_TOP); child != NULLHANDLE; child = WinQueryWindow(child, QW_NEXT)) {
            WinQueryWindowText(child, sizeof text, text);
            boxTexts.emplace_back(text);
        }
        WinPostMsg(box, WM_COMMAND, MPFROMSHORT(MBID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    });
    Pump();  // the report, whose box runs the step
    ASSERT_FALSE(boxTexts.empty()) << "no box came";
    EXPECT_EQ(boxTexts.front(), "Error Returned");
    EXPECT_NE(std::find(boxTexts.begin(), boxTexts.end(), CycleFailureText()), boxTexts.end());

    RunMonitorCycle();
    QMSG pending;
    EXPECT_FALSE(WinPeekMsg(anchorBlock, &pending, dialog, WM_CYCLE_FAILED, WM_CYCLE_FAILED, PM_NOREMOVE))
        << "the same failure again is not shown again";
}

TEST_F(MonitorCycle, ACycleAfterTheWindowEndedTouchesNothing) {
    Load();
    const HWND ended = dialog;
    EndMainDialog(dialog);
    dialog = NULLHANDLE;
    BeepWatcher beeper;
    settings.temperatureLimit = 30;
    RunCycleServed();  // must neither crash nor reach a window
    EXPECT_FALSE(WinIsWindow(anchorBlock, ended));
    EXPECT_FALSE(beeper.Requested());
}

TEST_F(MonitorCycle, TheWindowMayEndWhileACycleRuns) {
    Load();
    std::atomic<bool> done{false};
    std::thread cycle([&] {
        for (int i = 0; i < 5; ++i) RunMonitorCycle();
        done.store(true);
    });
    // Serve a few calls, then end the window in the middle of the cycles.
    for (int i = 0; i < 20; ++i) Pump();
    EndMainDialog(dialog);
    dialog = NULLHANDLE;
    while (!done.load()) {
        Pump();
        std::this_thread::yield();
    }
    cycle.join();
    EXPECT_EQ(mainDialogWindow.load(), NULLHANDLE);
}

// Services for the hooks that record what the publish step asked of them.
struct HookRecord {
    std::vector<std::string> commands;  // TORVIS_STATE of each command started
    std::vector<std::string> logLines;
};
HookRecord& Recorded() {
    static HookRecord record;
    return record;
}
const AlarmHookServices RECORDING_SERVICES = {
    [](const std::string&, const std::vector<std::string>& environment, int*) -> PID {
        for (const std::string& entry : environment)
            if (entry.rfind("TORVIS_STATE=", 0) == 0) Recorded().commands.push_back(entry.substr(13));
        return 4242;
    },
    [](PID) { return 0; },
    [](PID, bool) {},
    [](const std::string&, const std::string& line, int*) {
        Recorded().logLines.push_back(line);
        return true;
    },
    [] { return std::string("2024-05-01T14:03:07+00:00"); },
    [](const std::string&) {},
    [] { return ULONG(0); },
};

class PublishStep : public MonitorCycle {
protected:
    void SetUp() override {
        MonitorCycle::SetUp();
        Recorded() = {};
        alarmHooks.services = &RECORDING_SERVICES;
        ConfigureAlarmHooks(alarmHooks, "true", "alarm.log", {});
        Load();
        WinSetDlgItemText(dialog, CHK_TEMP2, "before");
    }
    void TearDown() override {
        ConfigureAlarmHooks(alarmHooks, nullptr, nullptr, {});
        alarmHooks.services = &HOST_ALARM_HOOK_SERVICES;
        frameMinimized.store(0);
        MonitorCycle::TearDown();
    }
    // One channel published and the cycle's hooks finished, as a cycle does.
    void Publish(bool alarm, const char* text) {
        PublishChannel(CHK_TEMP2, text, alarm);
        FinishAlarmCycle(alarmHooks, SensorReadings{});
    }
};

// Each case of the publish step: the sound for a checked channel in alarm,
// the alarm command and log at every entry whether or not the frame is
// minimised, and the label and its colour only while it is shown.
TEST_F(PublishStep, SoundHooksAndLabelForEachState) {
    struct Case {
        bool minimised, checked, alarm;
        bool beep, hooks, label;
    };
    const Case cases[] = {
        {false, false, false, false, false, true}, {false, false, true, false, false, true},
        {false, true, false, false, false, true},  {false, true, true, true, true, true},
        {true, false, false, false, false, false}, {true, false, true, false, false, false},
        {true, true, false, false, false, false},  {true, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "minimised " << c.minimised << " checked " << c.checked << " alarm "
                                        << c.alarm);
        Recorded() = {};
        ConfigureAlarmHooks(alarmHooks, "true", "alarm.log", {});
        WinSetDlgItemText(dialog, CHK_TEMP2, "before");
        SetCheck(dialog, CHK_TEMP2, c.checked ? 1 : 0);
        frameMinimized.store(c.minimised ? 1 : 0);
        {
            BeepWatcher beeper;
            Publish(c.alarm, "41 C");
            EXPECT_EQ(beeper.Requested(), c.beep);
        }
        EXPECT_EQ(Recorded().commands, c.hooks ? std::vector<std::string>{"alarm"} : std::vector<std::string>{});
        ASSERT_EQ(Recorded().logLines.size(), c.hooks ? 1u : 0u);
        if (c.hooks) {
            EXPECT_EQ(Recorded().logLines[0], "2024-05-01T14:03:07+00:00 Temp2 alarm 41 C");
        }
        EXPECT_EQ(Label(CHK_TEMP2), c.label ? "41 C" : "before");
        if (c.label) {
            EXPECT_EQ(Colour(CHK_TEMP2), c.alarm ? ALARM_COLOUR_ON : ALARM_COLOUR_OFF);
        }
    }
}

// The clearance of an announced channel reaches the command and the log
// while minimised too, whatever its box says by then.
TEST_F(PublishStep, ClearanceIsToldWhileMinimised) {
    for (const bool checkedAtClearance : {true, false}) {
        SCOPED_TRACE(checkedAtClearance ? "checked" : "unchecked");
        ConfigureAlarmHooks(alarmHooks, "true", "alarm.log", {});
        SetCheck(dialog, CHK_TEMP2, 1);
        frameMinimized.store(0);
        Publish(true, "41 C");
        Recorded() = {};
        frameMinimized.store(1);
        SetCheck(dialog, CHK_TEMP2, checkedAtClearance ? 1 : 0);
        Publish(false, "33 C");
        EXPECT_EQ(Recorded().commands, std::vector<std::string>{"clear"});
        EXPECT_EQ(Recorded().logLines, std::vector<std::string>{"2024-05-01T14:03:07+00:00 Temp2 clear 33 C"});
        EXPECT_EQ(Label(CHK_TEMP2), "41 C");
    }
}

}  // namespace
