#include "monitor/reading_text.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <memory>
#include <string>
#include <vector>

#include "monitor/reading_value.h"
#include "platform/hw/emulated/scenario.h"
#include "platform/hw/hardware.h"
#include "sensors/chip_select.h"
#include "sensors/kernel_slots.h"
#include "settings/settings.h"

namespace {

const std::string DEG(1, DEGREE_SIGN);

SensorReadings Snapshot(uint16_t fan1, uint16_t fan2, uint16_t fan3) {
    SensorReadings r{};
    for (double& v : r.volts) v = 3.3;
    r.fans[0] = fan1;
    r.fans[1] = fan2;
    r.fans[2] = fan3;
    for (uint16_t& t : r.temps) t = 40;
    return r;
}

// Learning begins as the program begins it (BeginBaseline on the selected
// chip), with the given snapshot as the first one read.
void StartLearning(const SensorReadings& first) {
    BeginBaseline();
    alarmBaseline.reference = first;
}

// Each test runs on an emulated Winbond-class board, so BeginBaseline has a
// chip to read.
class ReadingText : public ::testing::Test {
protected:
    void SetUp() override {
        Scenario scenario;
        std::string error;
        ASSERT_TRUE(ParseScenario("board winbond\n", "reading_text.scenario", scenario, &error)) << error;
        auto board = BuildScenarioBoard(
            scenario, [] { return uint64_t(0); }, &error);
        ASSERT_TRUE(board) << error;
        InstallBoard(board);
        ASSERT_EQ(SelectChip(), CHIP_WINBOND);
        settings = Settings{};
        SetDefaults();
        StartLearning(Snapshot(3000, 3000, 3000));
        alarmBaseline.learning = false;
    }
    void TearDown() override { InstallHostHardware(); }
};

struct VoltageCase {
    double volts;
    const char* text;
};

TEST_F(ReadingText, VoltageTexts) {
    const VoltageCase cases[] = {
        {1024.0, "n/a"},
        {3.3, "+3.30 V"},
        {-12.1, "-12.10 V"},
        {0.0, "0.00 V"},
        {1.648, "+1.65 V"},
        {-5.02, "-5.02 V"},
        {0.125, "+0.12 V"},
        {0.375, "+0.38 V"},
        {-0.004, "-0.00 V"},
        {-0.125, "-0.12 V"},
        {0.004, "+0.00 V"},
        {0.006, "+0.01 V"},
        {12.0, "+12.00 V"},
        {1023.999, "+1024.00 V"},
        {-1024.0, "-1024.00 V"},
        {0.5, "+0.50 V"},
        {2.675, "+2.67 V"},  // 2.675 is stored as 2.67499999..., so it rounds down
        // 0.005 is stored as 0.00500000000000000010...: v x 100 truncates to
        // exactly 0.5, a half that goes to the even 0.
        {0.005, "+0.00 V"},
        {-0.005, "-0.00 V"},
        {0.015, "+0.01 V"},
        {1e20, "+100000000000000000000.00 V"},
    };
    for (const VoltageCase& c : cases) EXPECT_EQ(FormatVoltage(c.volts), c.text) << c.volts;
}

TEST_F(ReadingText, VoltageTextsIgnoreTheRoundingMode) {
    // The text truncates v x 100 and rounds that to nearest, halves to even,
    // by its own arithmetic: the thread's rounding mode changes nothing.
    const int modes[] = {FE_TOWARDZERO, FE_DOWNWARD, FE_UPWARD};
    for (int mode : modes) {
        ASSERT_EQ(std::fesetround(mode), 0);
        EXPECT_EQ(FormatVoltage(1.648), "+1.65 V");
        EXPECT_EQ(FormatVoltage(0.125), "+0.12 V");
        EXPECT_EQ(FormatVoltage(0.375), "+0.38 V");
        EXPECT_EQ(FormatVoltage(-0.004), "-0.00 V");
        EXPECT_EQ(FormatVoltage(3.3), "+3.30 V");
        EXPECT_EQ(FormatVoltage(-5.02), "-5.02 V");
        EXPECT_EQ(FormatVoltage(0.005), "+0.00 V");
    }
    std::fesetround(FE_TONEAREST);
}

TEST_F(ReadingText, FanTextsDivideTheSpeed) {
    struct {
        uint16_t speed, divisor;
        const char* text;
    } cases[] = {
        {4500, 2, "2250 rpm"},   {4501, 2, "2250 rpm"}, {4500, 1, "4500 rpm"}, {0, 1, "0 rpm"},
        {65534, 1, "65534 rpm"}, {1, 3, "0 rpm"},       {65535, 2, "n/a"},     {65535, 1, "n/a"},
    };
    for (const auto& c : cases) {
        settings.fanDivisor = c.divisor;
        EXPECT_EQ(FormatFan(2, c.speed), c.text) << c.speed << "/" << c.divisor;
    }
}

TEST_F(ReadingText, TemperatureTextsInBothUnits) {
    struct {
        uint16_t degrees;
        const char* celsius;
        const char* fahrenheit;
    } cases[] = {
        {45, "45", "113"}, {0, "0", "32"}, {120, "120", "248"}, {33, "33", "91"}, {60, "60", "140"},
    };
    for (const auto& c : cases) {
        settings.optionFlags = OPT_CELSIUS;
        EXPECT_EQ(FormatTemperature(c.degrees), std::string(c.celsius) + " " + DEG + "C");
        settings.optionFlags = 0;
        EXPECT_EQ(FormatTemperature(c.degrees), std::string(c.fahrenheit) + " " + DEG + "F");
    }
    for (uint16_t shownAsMissing : {uint16_t(121), uint16_t(255), uint16_t(65531)}) {
        settings.optionFlags = OPT_CELSIUS;
        EXPECT_EQ(FormatTemperature(shownAsMissing), "n/a");
        settings.optionFlags = 0;
        EXPECT_EQ(FormatTemperature(shownAsMissing), "n/a");
    }
    EXPECT_EQ(FormatTemperature(45).back(), 'F');
    EXPECT_EQ(uint8_t(FormatTemperature(45)[4]), 0xF8);
}

TEST_F(ReadingText, FahrenheitIsSixteenBitArithmetic) {
    EXPECT_EQ(CelsiusToFahrenheit(33), 91);
    EXPECT_EQ(CelsiusToFahrenheit(60), 140);
    EXPECT_EQ(CelsiusToFahrenheit(0), 32);
    EXPECT_EQ(CelsiusToFahrenheit(1), 33);  // 9 / 5 truncates
    // 65531 * 9 = 589779, modulo 65536 is 65491; / 5 = 13098; + 32.
    EXPECT_EQ(CelsiusToFahrenheit(65531), 13130);
    // 65535 * 9 mod 65536 = 65527 -> 13105 + 32.
    EXPECT_EQ(CelsiusToFahrenheit(65535), 13137);
}

TEST_F(ReadingText, TemperatureAlarmBoundaries) {
    settings.temperatureLimit = 60;
    struct {
        uint16_t degrees;
        bool alarm;
    } cases[] = {{60, false}, {61, true}, {119, true}, {120, false}, {121, false}, {65531, false}, {0, false}};
    for (const auto& c : cases) EXPECT_EQ(TemperatureAlarm(c.degrees), c.alarm) << c.degrees;
    // The limit is Celsius whatever the unit shown.
    settings.optionFlags = 0;
    EXPECT_TRUE(TemperatureAlarm(61));
}

TEST_F(ReadingText, FanAlarmBoundaries) {
    settings.rpmLimit = 20;
    alarmBaseline.reference.fans[1] = 3000;  // fan 2
    struct {
        uint16_t speed;
        bool alarm;
    } cases[] = {{2400, false}, {2370, true}, {3600, false}, {3700, true}, {3000, false}, {65535, true}};
    for (const auto& c : cases) EXPECT_EQ(FanAlarm(2, c.speed), c.alarm) << c.speed;
    // The raw speed is judged, not the divided one.
    settings.fanDivisor = 2;
    EXPECT_FALSE(FanAlarm(2, 3000));
}

TEST_F(ReadingText, FanAlarmWithUnavailableFans) {
    settings.rpmLimit = 20;
    alarmBaseline.reference.fans[2] = FAN_NOT_AVAILABLE;
    EXPECT_FALSE(FanAlarm(3, FAN_NOT_AVAILABLE));  // not available in both
    EXPECT_TRUE(FanAlarm(3, 3000));                // 95 % against the sentinel
    alarmBaseline.reference.fans[0] = 3000;
    EXPECT_TRUE(FanAlarm(1, FAN_NOT_AVAILABLE));  // stalled after the baseline
}

TEST_F(ReadingText, FanStoppedAtTheBaselineIsInAlarmOnlyWhenItsReadingIsLost) {
    settings.rpmLimit = 20;
    alarmBaseline.reference.fans[0] = 0;     // stopped at idle when the baseline was taken
    alarmBaseline.reference.fans[1] = 3000;  // spinning then
    const struct {
        int fan;
        uint16_t speed;
        bool alarm;
    } cases[] = {
        {1, 0, false}, {1, 1, false},    {1, 3000, false}, {1, 65534, false}, {1, FAN_NOT_AVAILABLE, true},
        {2, 0, true},  {2, 2400, false}, {2, 3000, false},
    };
    for (const auto& c : cases) EXPECT_EQ(FanAlarm(c.fan, c.speed), c.alarm) << c.fan << " at " << c.speed;
    EXPECT_EQ(FormatFan(1, 0), "0 rpm");
}

TEST_F(ReadingText, VoltageAlarmBoundaries) {
    settings.voltageLimit = 5;
    alarmBaseline.reference.volts[1] = 3.30;  // 3_3V
    EXPECT_FALSE(VoltageAlarm(2, 3.31));      // 3.03 per mille
    EXPECT_TRUE(VoltageAlarm(2, 3.32));       // 6.06 per mille
    EXPECT_TRUE(VoltageAlarm(2, 3.28));
    EXPECT_FALSE(VoltageAlarm(2, 3.30));

    // Exactly on the limit is no alarm (values chosen exact in binary).
    settings.voltageLimit = 125;
    alarmBaseline.reference.volts[0] = 1.0;
    EXPECT_FALSE(VoltageAlarm(1, 1.125));
    EXPECT_FALSE(VoltageAlarm(1, 0.875));
    EXPECT_TRUE(VoltageAlarm(1, 1.126));
}

TEST_F(ReadingText, VoltageAlarmOnNegativeAndMissingRails) {
    settings.voltageLimit = 5;
    alarmBaseline.reference.volts[5] = -12.0;  // M12V
    EXPECT_FALSE(VoltageAlarm(6, -12.05));
    EXPECT_TRUE(VoltageAlarm(6, -12.2));
    alarmBaseline.reference.volts[4] = VOLTS_NOT_AVAILABLE;
    EXPECT_FALSE(VoltageAlarm(5, VOLTS_NOT_AVAILABLE));
    EXPECT_TRUE(VoltageAlarm(5, 12.0));
}

TEST_F(ReadingText, VoltageAlarmAgainstAZeroReferenceNeverLatches) {
    settings.voltageLimit = 5;
    alarmBaseline.reference.volts[3] = 0.0;
    for (double v : {0.0, -5.0, 5.0, 0.001, VOLTS_NOT_AVAILABLE}) EXPECT_FALSE(VoltageAlarm(4, v)) << v;
}

TEST_F(ReadingText, ChannelsOutsideTheRangeAreNeverInAlarm) {
    settings.voltageLimit = 0;
    settings.rpmLimit = 0;
    EXPECT_FALSE(VoltageAlarm(0, 100.0));
    EXPECT_FALSE(VoltageAlarm(7, 100.0));
    EXPECT_FALSE(FanAlarm(0, 1));
    EXPECT_FALSE(FanAlarm(4, 1));
}

TEST_F(ReadingText, AlarmColours) {
    EXPECT_EQ(AlarmColour(true), (ColourRgb{255, 0, 0}));
    EXPECT_EQ(AlarmColour(false), (ColourRgb{0, 0, 0}));
    EXPECT_EQ(AlarmColour(true).Packed(), 0xFF0000u);
}

// One monitor cycle as the monitor thread runs it: follow, then fans,
// temperatures and voltages with their alarms. Returns whether any voltage or
// fan channel was in alarm.
bool Cycle(const SensorReadings& snapshot) {
    FollowSnapshot(snapshot);
    bool relativeAlarm = false;
    for (int i = 1; i <= 3; ++i) {
        FormatFan(i, snapshot.fans[i - 1]);
        relativeAlarm |= FanAlarm(i, snapshot.fans[i - 1]);
    }
    for (int i = 1; i <= 6; ++i) {
        FormatVoltage(snapshot.volts[i - 1]);
        relativeAlarm |= VoltageAlarm(i, snapshot.volts[i - 1]);
    }
    return relativeAlarm;
}

TEST_F(ReadingText, LearningEndsWithTheSecondFanOfTheSixthCycle) {
    SensorReadings s = Snapshot(4500, 4400, FAN_NOT_AVAILABLE);
    StartLearning(s);
    for (int cycle = 1; cycle <= 5; ++cycle) {
        EXPECT_FALSE(Cycle(s));
        EXPECT_TRUE(alarmBaseline.learning) << cycle;
    }
    // Cycle 1: each fan against its start value 1 resets; cycles 2..5 count 2 each.
    EXPECT_EQ(alarmBaseline.stableCount, 8);
    FollowSnapshot(s);
    FormatFan(1, s.fans[0]);
    EXPECT_TRUE(alarmBaseline.learning);
    FormatFan(2, s.fans[1]);
    EXPECT_FALSE(alarmBaseline.learning);
    EXPECT_EQ(alarmBaseline.lastFan[0], 4500);
    EXPECT_EQ(alarmBaseline.lastFan[1], 4400);
    EXPECT_EQ(alarmBaseline.lastFan[2], 1);  // never available: never seen
}

TEST_F(ReadingText, LearningFreezesTheReferenceOfItsLastCycle) {
    settings.rpmLimit = 20;
    SensorReadings s = Snapshot(4500, 4400, FAN_NOT_AVAILABLE);
    StartLearning(s);
    for (int cycle = 1; cycle <= 6; ++cycle) Cycle(s);
    ASSERT_FALSE(alarmBaseline.learning);
    SensorReadings stalled = s;
    stalled.fans[1] = FAN_NOT_AVAILABLE;
    stalled.volts[0] = 3.6;
    EXPECT_TRUE(Cycle(stalled));
    EXPECT_EQ(alarmBaseline.reference.fans[1], 4400);
    EXPECT_EQ(alarmBaseline.reference.volts[0], 3.3);
    EXPECT_FALSE(Cycle(s));  // the alarm clears when the readings come back
}

TEST_F(ReadingText, FansFarApartSettleEachAgainstItself) {
    // A CPU fan and a case fan: each is compared with its own last reading,
    // so learning ends and the alarms judge from then on.
    settings.rpmLimit = 20;
    settings.voltageLimit = 5;
    SensorReadings s = Snapshot(4500, 2000, FAN_NOT_AVAILABLE);
    StartLearning(s);
    for (int cycle = 1; cycle <= 6; ++cycle) {
        SensorReadings live = s;
        live.volts[0] = cycle % 2 ? 2.0 : 4.0;  // wild voltages are followed, not judged
        EXPECT_FALSE(Cycle(live)) << cycle;
    }
    EXPECT_FALSE(alarmBaseline.learning);
    SensorReadings stalled = s;
    stalled.fans[0] = FAN_NOT_AVAILABLE;
    EXPECT_TRUE(Cycle(stalled));
    SensorReadings low = s;
    low.volts[0] = 3.0;
    EXPECT_TRUE(Cycle(low));
}

TEST_F(ReadingText, FanReadingsThatJumpNeverSettle) {
    settings.voltageLimit = 5;
    SensorReadings s = Snapshot(4500, 2000, FAN_NOT_AVAILABLE);
    StartLearning(s);
    for (int cycle = 1; cycle <= 200; ++cycle) {
        SensorReadings live = s;
        live.fans[1] = cycle % 2 ? 2000 : 4500;  // fan 2 jumps by more than 40 % each cycle
        live.volts[0] = cycle % 2 ? 2.0 : 4.0;
        EXPECT_FALSE(Cycle(live));
    }
    EXPECT_TRUE(alarmBaseline.learning);
    EXPECT_EQ(alarmBaseline.stableCount, 0);  // fan 1 counts, fan 2 resets, every cycle
}

TEST_F(ReadingText, CyclesWithoutFansCountAsSettled) {
    settings.voltageLimit = 5;
    SensorReadings s = Snapshot(FAN_NOT_AVAILABLE, FAN_NOT_AVAILABLE, FAN_NOT_AVAILABLE);
    StartLearning(s);
    for (int cycle = 1; cycle <= 9; ++cycle) {
        EXPECT_FALSE(Cycle(s));
        EXPECT_TRUE(alarmBaseline.learning) << cycle;
    }
    SensorReadings last = s;
    last.volts[2] = 5.0;
    EXPECT_FALSE(Cycle(last));  // the tenth cycle: its snapshot becomes the reference
    EXPECT_FALSE(alarmBaseline.learning);
    EXPECT_EQ(alarmBaseline.reference.volts[2], 5.0);
    for (uint16_t seen : alarmBaseline.lastFan) EXPECT_EQ(seen, 1);  // the settle test never ran
    EXPECT_TRUE(Cycle(s));                                           // 3.3 V against the frozen 5.0 V
}

TEST_F(ReadingText, CyclesWithoutFansCountOnlyWhileNoFanIsAvailable) {
    SensorReadings none = Snapshot(FAN_NOT_AVAILABLE, FAN_NOT_AVAILABLE, FAN_NOT_AVAILABLE);
    SensorReadings one = Snapshot(3000, FAN_NOT_AVAILABLE, FAN_NOT_AVAILABLE);
    StartLearning(none);
    for (int cycle = 1; cycle <= 5; ++cycle) Cycle(none);
    EXPECT_EQ(alarmBaseline.stableCount, 5);
    Cycle(one);  // 3000 against the start value 1: unsettled
    EXPECT_EQ(alarmBaseline.stableCount, 0);
    Cycle(none);
    EXPECT_EQ(alarmBaseline.stableCount, 1);
    alarmBaseline.learning = false;  // after learning, nothing more is counted
    FollowSnapshot(none);
    EXPECT_EQ(alarmBaseline.stableCount, 1);
}

TEST_F(ReadingText, SettleTestLimits) {
    struct {
        std::vector<uint16_t> speeds;
        uint16_t stableCount;
    } cases[] = {
        {{1000, 1000, 1400}, 2},  // exactly 40 % is settled
        {{1000, 1000, 1409}, 2},  // 40.9 % truncates to 40: settled
        {{1000, 1000, 1410}, 0},  // 41 % is not
        {{1000, 1000, 600}, 2},   // 40 % down
        {{1000, 1000, 590}, 0},
        {{17999, 17999}, 1},  // just below the fast-fan limit
        {{18000, 18000}, 0},  // at the limit every reading is unsettled
        {{1, 1, 1}, 3},       // the first 1 compares with the start value 1
        {{0, 0}, 1},          // 0 vs 1 resets; 0 vs 0 is no change
    };
    for (const auto& c : cases) {
        StartLearning(Snapshot(0, 0, 0));
        for (uint16_t speed : c.speeds) FormatFan(3, speed);
        EXPECT_EQ(alarmBaseline.stableCount, c.stableCount) << c.speeds.back();
        EXPECT_EQ(alarmBaseline.lastFan[2], c.speeds.back());
        EXPECT_EQ(alarmBaseline.lastFan[0], 1);
    }
}

TEST_F(ReadingText, SettleTestIgnoresTheDivisorAndStopsAfterLearning) {
    settings.fanDivisor = 8;
    StartLearning(Snapshot(0, 0, 0));
    for (int i = 0; i < 11; ++i) FormatFan(1, 1);
    EXPECT_FALSE(alarmBaseline.learning);
    EXPECT_EQ(alarmBaseline.stableCount, FAN_SETTLE_READINGS);
    FormatFan(1, 5000);  // no longer learning: the settle state stays
    EXPECT_EQ(alarmBaseline.lastFan[0], 1);
    EXPECT_EQ(alarmBaseline.stableCount, FAN_SETTLE_READINGS);
}

TEST_F(ReadingText, FollowSnapshotOnlyWhileLearning) {
    SensorReadings first = Snapshot(1000, 1000, 1000);
    SensorReadings second = Snapshot(2000, 2000, 2000);
    StartLearning(first);
    FollowSnapshot(second);
    EXPECT_EQ(alarmBaseline.reference.fans[0], 2000);
    alarmBaseline.learning = false;
    FollowSnapshot(first);
    EXPECT_EQ(alarmBaseline.reference.fans[0], 2000);
}

}  // namespace

// BeginBaseline reads its first snapshot from the selected chip.
namespace {

// The kernel's sensors: signed temperatures with their own empty mark, judged
// however high; the legacy chips keep their rule on the same words.
class ReadingTextKernel : public ReadingText {
protected:
    void SetUp() override {
        ReadingText::SetUp();
        chipKind = CHIP_KERNEL;
    }
    void TearDown() override {
        chipKind = CHIP_NONE;
        ReadingText::TearDown();
    }
};

TEST_F(ReadingTextKernel, TemperaturesAreSignedAndShownHoweverHigh) {
    settings.temperatureLimit = 60;
    const struct {
        uint16_t word;
        const char* celsius;
        const char* fahrenheit;
        bool alarm;
        const char* legacy;  // the Winbond-class chip's text of the same word, Celsius
        bool legacyAlarm;
    } cases[] = {
        {45, "45", "113", false, "45", false},
        {60, "60", "140", false, "60", false},
        {61, "61", "141", true, "61", true},
        {120, "120", "248", true, "120", false},
        {130, "130", "266", true, "n/a", false},
        {0, "0", "32", false, "0", false},
        {0xFFFB, "-5", "23", false, "n/a", false},
        {0xFFFF, "-1", "30", false, "n/a", false},
        {uint16_t(-40), "-40", "-40", false, "n/a", false},
        {32767, "32767", "59012", true, "n/a", false},
        {0x8001, "-32767", "-58948", false, "n/a", false},
        {KERNEL_TEMP_NOT_AVAILABLE, "n/a", "n/a", false, "n/a", false},
    };
    auto text = [](uint16_t word, bool celsius) {
        if (celsius)
            settings.optionFlags |= OPT_CELSIUS;
        else
            settings.optionFlags &= uint16_t(~OPT_CELSIUS);
        return FormatTemperature(word);
    };
    for (const auto& c : cases) {
        const std::string unit = std::string(c.celsius) == "n/a" ? "" : " " + DEG;
        EXPECT_EQ(text(c.word, true), c.celsius + (unit.empty() ? "" : unit + "C")) << c.word;
        EXPECT_EQ(text(c.word, false), c.fahrenheit + (unit.empty() ? "" : unit + "F")) << c.word;
        EXPECT_EQ(TemperatureAlarm(c.word), c.alarm) << c.word;
        int celsius = 0;
        const ReadingValue value = ChannelValue(ReadingKind::TEMPERATURE, SensorReadings{{}, {}, {c.word}}, 0);
        EXPECT_EQ(value.available, SlotTemperature(c.word, celsius)) << c.word;
        if (value.available) {
            EXPECT_EQ(value.value, double(celsius)) << c.word;
        }
    }
    chipKind = CHIP_WINBOND;
    for (const auto& c : cases) {
        const std::string legacy = c.legacy;
        EXPECT_EQ(text(c.word, true), legacy == "n/a" ? legacy : legacy + " " + DEG + "C") << c.word;
        EXPECT_EQ(TemperatureAlarm(c.word), c.legacyAlarm) << c.word;
    }
}

TEST_F(ReadingTextKernel, AStoppedFanIsAReadingOfZero) {
    const SensorReadings r = Snapshot(0, FAN_NOT_AVAILABLE, 65534);
    const ReadingValue stopped = ChannelValue(ReadingKind::FAN, r, 0);
    EXPECT_TRUE(stopped.available);
    EXPECT_EQ(stopped.value, 0.0);
    EXPECT_FALSE(ChannelValue(ReadingKind::FAN, r, 1).available);
    EXPECT_EQ(ChannelValue(ReadingKind::FAN, r, 2).value, 65534.0);
    EXPECT_EQ(FormatFan(1, 0), "0 rpm");
}

class Baseline : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { InstallHostHardware(); }
};

TEST_P(Baseline, BeginsLearningFromAFreshSnapshot) {
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario(GetParam(), "baseline.scenario", scenario, &error)) << error;
    auto board = BuildScenarioBoard(
        scenario, [] { return uint64_t(0); }, &error);
    ASSERT_TRUE(board) << error;
    InstallBoard(board);
    ASSERT_NE(SelectChip(), CHIP_NONE);

    alarmBaseline.learning = false;
    for (uint16_t& last : alarmBaseline.lastFan) last = 777;
    alarmBaseline.stableCount = 5;
    alarmBaseline.reference = SensorReadings{};
    BeginBaseline();
    EXPECT_TRUE(alarmBaseline.learning);

    SensorReadings direct{};
    ReadSelectedSensors(direct);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(alarmBaseline.reference.volts[i], direct.volts[i]) << i;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(alarmBaseline.reference.fans[i], direct.fans[i]) << i;
        EXPECT_EQ(alarmBaseline.reference.temps[i], direct.temps[i]) << i;
    }
    EXPECT_NEAR(alarmBaseline.reference.fans[0], 4500, 100);
    EXPECT_NEAR(alarmBaseline.reference.volts[0], 1.75, 0.05);
    // The reference now judges: the same readings are in no alarm.
    SetDefaults();
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(VoltageAlarm(i, direct.volts[i - 1])) << i;
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(FanAlarm(i, direct.fans[i - 1])) << i;
}

// A new start forgets the settle test of an earlier one: the first reading of
// each fan is compared with the start value 1, and learning ends with the
// tenth settled reading counted from the start.
TEST_P(Baseline, BeginningAgainRestartsTheSettleTest) {
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario(GetParam(), "baseline.scenario", scenario, &error)) << error;
    auto board = BuildScenarioBoard(
        scenario, [] { return uint64_t(0); }, &error);
    ASSERT_TRUE(board) << error;
    InstallBoard(board);
    ASSERT_NE(SelectChip(), CHIP_NONE);
    settings = Settings{};
    SetDefaults();
    for (int fan = 1; fan <= 3; ++fan) {
        SCOPED_TRACE("fan " + std::to_string(fan));
        alarmBaseline.learning = false;
        for (uint16_t& last : alarmBaseline.lastFan) last = 777;
        alarmBaseline.stableCount = FAN_SETTLE_READINGS - 1;
        BeginBaseline();
        for (int reading = 1; reading < FAN_SETTLE_READINGS; ++reading) {
            FormatFan(fan, 1);
            ASSERT_TRUE(alarmBaseline.learning) << "reading " << reading;
        }
        FormatFan(fan, 1);
        EXPECT_FALSE(alarmBaseline.learning);
    }
}

INSTANTIATE_TEST_SUITE_P(BothChips, Baseline,
                         ::testing::Values("board winbond\nVCore 1.75\nFan1 4500\nFan2 3000\nTemp1 40\n",
                                           "board via686\nVCore 1.75\nFan1 4500\nFan2 3000\nTemp1 40\n"));

}  // namespace
