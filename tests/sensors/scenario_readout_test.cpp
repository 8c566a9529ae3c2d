// Scenario boards read through the system's own readouts: physical values
// come back as the chip's nearest reading, and faults behave as the readouts
// expect of real hardware.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "platform/hw/emulated/scenario.h"
#include "platform/hw/hardware.h"
#include "platform/os/dos_sleep.h"
#include "platform/os/info_seg.h"
#include "sensors/chip_select.h"
#include "sensors/port_gate.h"
#include "sensors/via_readout.h"
#include "sensors/winbond_readout.h"

namespace {

// Every board a test loads becomes the process-wide hardware, and the readouts keep the chosen
// chip, the VIA base and the cached registers in globals. The usual order is therefore Load, then
// SelectChip, then Snapshot: SelectChip must run on the new board before ReadSelectedSensors can
// know which chip to ask.
class ScenarioReadout : public ::testing::Test {
protected:
    // Undoes everything a test may have left in globals. The sleep hook matters most: the
    // busy-flag test installs a lambda that refers to its own local counter, which is gone once
    // the test body ends.
    void TearDown() override {
        InstallHostHardware();
        SetDosSleepHook(nullptr);
        InfoSegUseRealClock();
        viaIoBase = 0;
        viaState = {};
        chipKind = CHIP_NONE;
    }
    // Installs the board of a scenario text; the board's clock is `now`.
    std::shared_ptr<EmulatedBoard> Load(const std::string& text) {
        Scenario s;
        std::string error;
        EXPECT_TRUE(ParseScenario(text, "t.scn", s, &error)) << error;
        // The lambda captures the fixture rather than a value, so a test that changes `now` after
        // Load moves the same board along its timeline.
        auto board = BuildScenarioBoard(
            s, [this] { return now; }, &error);
        EXPECT_TRUE(board) << error;
        // A text that fails to build is recorded as a failure above, and the previously installed
        // board stays in place. Loops check the returned pointer so as not to go on testing that
        // older board.
        if (board) InstallBoard(board);
        // Tests load many boards in a row, so the base and cached registers of the previous one
        // must go, or a cached reading could stand in for the new board's.
        viaIoBase = 0;
        viaState = {};
        return board;
    }
    SensorReadings Snapshot() {
        SensorReadings r{};
        ReadSelectedSensors(r);
        return r;
    }
    // The factors have few decimals, so nine places hold a Winbond voltage exactly; a VIA quotient
    // is rounded, and the board's choice of the nearest reading absorbs that.
    static std::string Number(double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.9f", v);
        return buf;
    }
    // In milliseconds, while `at` lines in a scenario count seconds: `at 5` takes effect at 5000.
    uint64_t now = 0;
};

// In the order of the volts[] slots, so one index serves label, factor and reading. The VIA test
// uses the first five.
const char* const VOLT_LABELS[6] = {"VCore", "3_3V", "5V", "M5V", "12V", "M12V"};

TEST_F(ScenarioReadout, EveryWinbondVoltageReadingComesBackExactly) {
    for (int c = 0; c < 6; ++c) {
        for (int raw = 0; raw < 256; ++raw) {
            // For example, raw 175 on VCore is 175 x 0.016 = 2.8 V. The factors of the negative
            // rails are negative, so the scenario text then carries a minus sign.
            double volts = raw * WINBOND_VOLT_FACTORS[c];
            if (!Load("board winbond\n" + std::string(VOLT_LABELS[c]) + " " + Number(volts) + "\n")) return;
            ASSERT_EQ(SelectChip(), CHIP_WINBOND);
            ASSERT_DOUBLE_EQ(Snapshot().volts[c], volts) << VOLT_LABELS[c] << " raw " << raw;
        }
    }
}

TEST_F(ScenarioReadout, EveryViaVoltageAndTemperatureReadingComesBackExactly) {
    for (int c = 0; c < 5; ++c) {
        // Steps of 5 still reach both ends of the register, 0 and 255; the steps of 3 below
        // likewise end on 1023.
        for (int raw = 0; raw < 256; raw += 5) {
            double volts = ViaVoltageFromRaw(static_cast<uint16_t>(c), static_cast<uint8_t>(raw));
            if (!Load("board via686\n" + std::string(VOLT_LABELS[c]) + " " + Number(volts) + "\n")) return;
            ASSERT_EQ(SelectChip(), CHIP_VIA);
            ASSERT_NEAR(Snapshot().volts[c], volts, 1e-9) << VOLT_LABELS[c] << " raw " << raw;
        }
    }
    for (int raw = 0; raw < 1024; raw += 3) {
        double celsius = ViaTemperatureFromRaw(static_cast<uint16_t>(raw));
        if (!Load("board via596\nTemp2 " + Number(celsius) + "\n")) return;
        ASSERT_EQ(SelectChip(), CHIP_VIA);
        // Compared in degrees, not raw counts, because the top readings 1020 to 1023 share one
        // temperature and the board may pick any of them. Temp2 is channel 1.
        ASSERT_NEAR(ViaTemperature(1, false), celsius, 1e-9) << "raw " << raw;
    }
}

TEST_F(ScenarioReadout, FanSpeedsComeBackWithTheDivisorInEffect) {
    struct Case {
        const char* text;
        int slot;
        uint16_t rpm;
    };
    // The Winbond speeds are 1350000 / (count x divisor), cut to a whole number: 254 x 8 = 2032
    // gives 664, and 254 x 2 = 508 gives 2657. Speeds the chip can show exactly are used, so that
    // they come back unchanged.
    const Case cases[] = {
        {"board winbond\nFan1 4500\n", 0, 4500},
        {"board winbond\nwinbond 0x47 0xF0\nFan2 664\n", 1, 664},  // divisor 8: count 254
        {"board winbond\nFan3 2657\n", 2, 2657},                   // fixed divisor 2, count 254
        {"board winbond\nFan2 stalled\n", 1, FAN_NOT_AVAILABLE},
        {"board via686\nFan1 4890\n", 0, 4890},
        {"board via686\nFan2 stalled\n", 1, FAN_NOT_AVAILABLE},
    };
    for (const Case& c : cases) {
        Load(c.text);
        ASSERT_NE(SelectChip(), CHIP_NONE);
        EXPECT_EQ(Snapshot().fans[c.slot], c.rpm) << c.text;
    }
    // 5000 rpm at divisor 1 would need count 270: beyond the register.
    Scenario s;
    std::string error;
    ASSERT_TRUE(ParseScenario("board winbond\nwinbond 0x47 0x00\nFan1 5000\n", "t.scn", s, &error));
    EXPECT_EQ(BuildScenarioBoard(s, {}, &error), nullptr);
    // The lower limit is count 254 at divisor 1, 1350000 / 254 = 5314, since count 255 means no
    // reading. The 3 is the line of the scenario text.
    EXPECT_EQ(error, "t.scn:3: Fan1 5000 is outside what the chip can show (5314 to 65534)");
}

TEST_F(ScenarioReadout, StuckBusyFlagSlowsEachAccessByTheBoundAndClearsAgain) {
    int sleeps = 0;
    // Stands in for the real sleep, so the test counts waits instead of spending the time.
    SetDosSleepHook([&](ULONG ms) {
        EXPECT_EQ(ms, ULONG(CHIP_BUSY_POLL_MS));
        ++sleeps;
    });
    Load("board winbond\nVCore 2.8\nat 5\nfault busy-stuck\nat 15\nfault none\n");
    ASSERT_EQ(SelectChip(), CHIP_WINBOND);
    EXPECT_DOUBLE_EQ(Snapshot().volts[0], 2.8);
    EXPECT_EQ(sleeps, 0);

    now = 5000;
    SensorReadings stuck = Snapshot();
    // Six voltages, three fan counts, two divisor reads and one temperature in bank 0, then three
    // bank selects and two banked temperatures: 17 accesses. A change to what ReadWinbondSensors
    // touches must change this sum.
    const int accesses = 6 + 3 + 2 + 1 + 3 + 2;  // registers read and written by one snapshot
    EXPECT_EQ(sleeps, accesses * CHIP_BUSY_POLL_LIMIT) << "each access waits out the bound, then goes ahead";
    EXPECT_DOUBLE_EQ(stuck.volts[0], 2.8) << "the chip still answers behind its stuck flag";

    now = 15000;
    sleeps = 0;
    EXPECT_DOUBLE_EQ(Snapshot().volts[0], 2.8);
    EXPECT_EQ(sleeps, 0);
}

TEST_F(ScenarioReadout, PciFaultsMakeDetectionFailAsTheirRealCounterpartsWould) {
    struct Case {
        const char* text;
        ChipKind chip;
    };
    // A write fault alone defeats detection because the base starts unassigned and has to be
    // written. With base and enable bit already scripted no write is needed, so the same fault
    // does no harm. The fault does not block the scenario's own `pci` lines, in either order.
    const Case cases[] = {
        {"board via686\n", CHIP_VIA},
        {"board via686\nfault pci-missing\n", CHIP_NONE},
        {"board via686\nfault pci-find-fails\n", CHIP_NONE},
        {"board via686\nfault pci-read-fails\n", CHIP_NONE},
        {"board via686\nfault pci-write-fails\n", CHIP_NONE},  // cannot assign the base
        {"board via686\nfault pci-write-fails\npci 0x70 0xE001\npci 0x74 1\n", CHIP_VIA},
        {"board via686\npci 0x74 0\nfault pci-write-fails\npci 0x70 0xE001\n", CHIP_NONE},  // cannot enable
        {"board via686\nvia 0x20 0\nvia 0x4B 0\n", CHIP_NONE},                              // first temperature reads 0
        {"board via686\nfault pci-missing\nfault none\n", CHIP_VIA},
    };
    for (const Case& c : cases) {
        Load(c.text);
        EXPECT_EQ(SelectChip(), c.chip) << c.text;
    }
}

}  // namespace
