// The program's own monitor and beeper threads, started as start-up starts
// them, against the main sensor window on the headless display. The sound
// goes to a log file, one "FREQUENCY DURATION" line per tone.
#include "tests/monitor/main_window_fixture.h"

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "appbase/control_helpers.h"
#include "resources/resource_ids.h"
#include "tests/support/test_files.h"

namespace {

using namespace testing_main_window;

std::string BeepLogPath() {
    static const std::string path =
        (test_support::OutputRoot() / ("monitor-threads-" + std::to_string(getpid()) + ".log")).string();
    return path;
}

std::vector<std::string> BeepLines() {
    std::vector<std::string> lines;
    std::ifstream in(BeepLogPath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class MonitorThreads : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        std::remove(BeepLogPath().c_str());
        setenv("TORVIS_BEEP", ("log:" + BeepLogPath()).c_str(), 1);
        StartMonitoring();
    }
    static void TearDownTestSuite() { std::remove(BeepLogPath().c_str()); }

    void SetUp() override {
        MainWindowTest::SetUp();
        // No tick comes during a test: whatever runs was released by the start.
        settings.refreshInterval = 60000;
    }

    std::string Label(USHORT id) const {
        char text[64] = {};
        WinQueryDlgItemText(dialog, id, sizeof text, text);
        return text;
    }

    // Serves the monitor thread's window calls until done() holds; false if it
    // never does within a generous bound (a hang, not a speed measure).
    template <typename Done>
    bool ServeUntil(Done done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(MonitorThreads, TheFirstCycleRunsAtStartAndAnAlarmOfACheckedChannelSoundsTwoTones) {
    settings.temperatureLimit = 40;         // Temp2 reads 41
    settings.checkedBoxes[10].checked = 1;  // Temp2
    Load();
    ASSERT_TRUE(ServeUntil([&] {
        return Label(CHK_TEMP2) ==
               "41 \xF8"
               "C";
    }));
    ASSERT_TRUE(ServeUntil([] { return BeepLines().size() >= 2; }));
    const std::vector<std::string> lines = BeepLines();
    EXPECT_EQ(lines[0], "1000 100");
    EXPECT_EQ(lines[1], "2000 100");
    // Requests while the sound plays are dropped: whole two-tone sounds only.
    ASSERT_TRUE(ServeUntil([] { return BeepLines().size() % 2 == 0; }));
    for (size_t i = 0; i < BeepLines().size(); ++i) EXPECT_EQ(BeepLines()[i], i % 2 ? "2000 100" : "1000 100");
}

TEST_F(MonitorThreads, ATickReleasesOneMoreCycle) {
    Load();
    ASSERT_TRUE(ServeUntil([&] { return Label(CHK_FAN1) == "4500 rpm"; }));
    ASSERT_TRUE(ServeUntil([] { return refreshSemaphore.Counter() == -1; }));  // the thread waits again
    std::string error;
    BoardAction slower;
    slower.kind = BoardAction::PHYSICAL;
    slower.channel = BoardChannel::FAN1;
    slower.physical = 3000;
    ASSERT_TRUE(board->Apply(slower, &error)) << error;
    WinSendMsg(dialog, WM_TIMER, MPFROMSHORT(REFRESH_TIMER_ID), 0);
    EXPECT_TRUE(ServeUntil([&] { return Label(CHK_FAN1) != "4500 rpm"; }));
}

}  // namespace
