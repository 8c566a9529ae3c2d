// The built-in demo board with the default settings: its wandering readings
// never leave the default limits, whatever baseline was taken, so that the
// only alarm is the deliberate stop of its second fan.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "monitor/reading_text.h"
#include "platform/hw/emulated/board.h"
#include "platform/hw/hardware.h"
#include "sensors/chip_select.h"
#include "settings/settings.h"

namespace {

struct ChannelAlarms {
    bool volts[6] = {};
    bool fans[3] = {};
    bool temps[3] = {};
};

// One monitor cycle: follow the baseline, then each channel's text and alarm.
ChannelAlarms Cycle() {
    SensorReadings r;
    ReadSelectedSensors(r);
    FollowSnapshot(r);
    ChannelAlarms a;
    for (int i = 1; i <= 3; ++i) {
        FormatFan(i, r.fans[i - 1]);
        a.fans[i - 1] = FanAlarm(i, r.fans[i - 1]);
        FormatTemperature(r.temps[i - 1]);
        a.temps[i - 1] = TemperatureAlarm(r.temps[i - 1]);
    }
    for (int i = 1; i <= 6; ++i) {
        FormatVoltage(r.volts[i - 1]);
        a.volts[i - 1] = VoltageAlarm(i, r.volts[i - 1]);
    }
    return a;
}

class DemoBoard : public ::testing::Test {
protected:
    void SetUp() override {
        settings = Settings{};
        SetDefaults();
    }
    void TearDown() override { InstallHostHardware(); }
    uint64_t ms = 0;
};

TEST_F(DemoBoard, NothingIsRedButTheStoppedFan) {
    // Fresh jitter seeds each board; several boards and many cycles meet
    // every combination of baseline and reading offsets.
    for (int run = 0; run < 20; ++run) {
        ms = 0;
        InstallBoard(EmulatedBoard::Demo([this] { return ms; }));
        ASSERT_EQ(SelectChip(), CHIP_WINBOND);
        BeginBaseline();
        for (int cycle = 0; cycle < 300; ++cycle, ms += 400) {
            const ChannelAlarms a = Cycle();
            for (int i = 0; i < 6; ++i)
                ASSERT_FALSE(a.volts[i]) << "voltage " << i + 1 << " run " << run << " cycle " << cycle;
            for (int i = 0; i < 3; ++i)
                ASSERT_FALSE(a.fans[i]) << "fan " << i + 1 << " run " << run << " cycle " << cycle;
            for (int i = 0; i < 3; ++i) ASSERT_FALSE(a.temps[i]) << "temperature " << i + 1;
        }
        ASSERT_FALSE(alarmBaseline.learning) << "the demo's fans settle";
        ms = 155000;  // Fan2 stands still
        const ChannelAlarms stopped = Cycle();
        EXPECT_TRUE(stopped.fans[1]);
        EXPECT_FALSE(stopped.fans[0]);
        EXPECT_FALSE(stopped.fans[2]);
        for (bool on : stopped.volts) EXPECT_FALSE(on);
        ms = 165000;  // turning again
        EXPECT_FALSE(Cycle().fans[1]);
    }
}

}  // namespace
