/*
 * Tests the VIA readout against an emulated 686 board whose port traffic is recorded. A refresh
 * copies the chip's registers into the global viaState, the per-channel functions convert from
 * that cache, and ReadViaSensors fills a whole snapshot from one forced refresh. The fixture sets
 * the base and the fake clock itself instead of running detection, and tests tell a real refresh
 * from a cache hit by counting port reads, 14 for a full one. The conversion tests need no board
 * and call the formulas directly.
 */
#include "sensors/via_readout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/hw/emulated/board.h"
#include "platform/hw/hardware.h"
#include "platform/hw/recording_port_bus.h"
#include "platform/hw/via_registers.h"
#include "platform/os/info_seg.h"
#include "sensors/port_gate.h"

namespace {

constexpr uint16_t BASE = 0x6000;

class ViaReadoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The board acts as both port bus and PCI host. Only its port side is wrapped in the
        // recorder, so configuration accesses do not appear in the events.
        board = std::make_shared<EmulatedBoard>(BoardKind::VIA686);
        // A plain pointer into the board, valid only as long as the board is held.
        via = board->Via();
        // The monitor's own base and viaIoBase below must agree, or the readout would address
        // ports at which the chip does not answer. Bit 0 is the flag that accompanies the address.
        via->SetConfigWord(VIA_BASE_REGISTER, BASE | 1);
        via->SetConfigWord(VIA_ENABLE_REGISTER, 1);
        bus = std::make_shared<RecordingPortBus>(board);
        InstallHardware(bus, board);
        viaIoBase = BASE;
        viaState = {};
        InfoSegSetFakeClock(100000);
    }
    void TearDown() override {
        InstallHostHardware();
        InfoSegUseRealClock();
        viaIoBase = 0;
        viaState = {};
    }
    // Counts reads only; the two writes to register 0x40 that surround a refresh are left out.
    size_t PortReads() const {
        size_t n = 0;
        for (const PortEvent& e : bus->Events()) n += e.kind == PortEvent::IN;
        return n;
    }
    std::shared_ptr<EmulatedBoard> board;
    ViaMonitor* via = nullptr;
    std::shared_ptr<RecordingPortBus> bus;
};

TEST_F(ViaReadoutTest, RefreshReadsRegistersInExactOrder) {
    via->SetRegister(VIA_TEMP0_LOW, 0x80, false);   // temperature 0 low bits 2
    // 0xD0 is 11 01 0000 in binary: bits 7-6 give 3 for temperature 2, bits 5-4 give 1 for
    // temperature 1. The divisor byte is split the same way, 0x60 being 01 10 0000: exponent 1 for
    // fan 1 and 2 for fan 0.
    via->SetRegister(VIA_TEMP12_LOW, 0xD0, false);  // temperature 1 low bits 1, temperature 2 low bits 3
    via->SetRegister(VIA_FANDIV, 0x60, false);      // fan 0 exponent 2, fan 1 exponent 1
    RefreshViaRegisters(true);
    std::vector<std::string> want = {ToString(PortOut(BASE + 0x40, 0x80))};
    // Five voltages, two fans, three temperature high bytes, then the low bits and the divisors.
    // Register 0x49 appears twice because it is read once for each of the two temperatures it
    // serves.
    for (uint16_t off : {0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x20, 0x21, 0x1F, 0x4B, 0x49, 0x49, 0x47})
        want.push_back(ToString(PortIn(static_cast<uint16_t>(BASE + off), via->Register(static_cast<uint8_t>(off)))));
    want.push_back(ToString(PortOut(BASE + 0x40, 0x01)));
    std::vector<std::string> got;
    for (const PortEvent& e : bus->Events()) got.push_back(ToString(e));
    EXPECT_EQ(got, want);

    for (int i = 0; i < 5; ++i) EXPECT_EQ(viaState.rawVolts[i], via->Register(VIA_VOLT_REGISTERS[i]));
    EXPECT_EQ(viaState.rawTemps[0], (via->Register(0x20) << 2) | 2);
    EXPECT_EQ(viaState.rawTemps[1], (via->Register(0x21) << 2) | 1);
    EXPECT_EQ(viaState.rawTemps[2], (via->Register(0x1F) << 2) | 3);
    EXPECT_EQ(viaState.fanDivExp[0], 2);
    EXPECT_EQ(viaState.fanDivExp[1], 1);
    EXPECT_EQ(viaState.lastRefreshMs, 100000u);
}

TEST_F(ViaReadoutTest, CacheKeepsForTwoSecondsAndForcedRefreshAlwaysReads) {
    RefreshViaRegisters(true);
    bus->Clear();
    // The limit is exclusive: an age of exactly 2000 ms still counts as fresh. The forced refresh
    // below stamps 102000, so 2001 ms later the stamp is 104001.
    InfoSegAdvanceFakeClock(2000);
    RefreshViaRegisters(false);
    EXPECT_TRUE(bus->Events().empty()) << "2000 ms after the last refresh the cache is kept";
    RefreshViaRegisters(true);
    EXPECT_EQ(PortReads(), 14u);
    bus->Clear();
    InfoSegAdvanceFakeClock(2001);
    RefreshViaRegisters(false);
    EXPECT_EQ(PortReads(), 14u) << "2001 ms after it every register is read";
    EXPECT_EQ(viaState.lastRefreshMs, 104001u);
}

TEST_F(ViaReadoutTest, ClockGoingBackResetsTheStampWithoutReading) {
    RefreshViaRegisters(true);
    bus->Clear();
    InfoSegSetFakeClock(50);
    RefreshViaRegisters(false);
    EXPECT_TRUE(bus->Events().empty());
    EXPECT_EQ(viaState.lastRefreshMs, 50u);
    // The age now counts from the new stamp: 2051 - 50 = 2001, just past the limit.
    InfoSegSetFakeClock(2051);
    RefreshViaRegisters(false);
    EXPECT_EQ(PortReads(), 14u);
}

TEST_F(ViaReadoutTest, ChannelsPastTheCountDoNotTouchTheHardware) {
    // The cache is made stale and each call below asks for a refresh, so a valid channel would
    // certainly read ports.
    InfoSegAdvanceFakeClock(10000);
    EXPECT_EQ(ViaVoltage(5, true), VOLTS_NOT_AVAILABLE);
    EXPECT_EQ(ViaFanRpm(2, true), FAN_NOT_AVAILABLE);
    // Far above the table's top of 146.2 degrees, so it cannot be taken for a temperature.
    EXPECT_EQ(ViaTemperature(3, true), 1024.0);
    EXPECT_TRUE(bus->Events().empty());
    EXPECT_EQ(ViaVoltageCount(), 5);
    EXPECT_EQ(ViaFanCount(), 2);
    EXPECT_EQ(ViaTempCount(), 3);
}

TEST(ViaConversions, Voltages) {
    // Volts are (raw x 2500 + 133) / a divisor per channel: (192 x 2500 + 133) / 210240 = 2.28374.
    // Because of the 133, a raw 0 does not come out as exactly 0 V.
    EXPECT_NEAR(ViaVoltageFromRaw(0, 192), 2.28374, 5e-6);
    EXPECT_NEAR(ViaVoltageFromRaw(4, 200), 11.98957, 5e-6);
    EXPECT_DOUBLE_EQ(ViaVoltageFromRaw(0, 0), 133 / 210240.0);
    EXPECT_DOUBLE_EQ(ViaVoltageFromRaw(2, 10), (10 * 2500 + 133) / 157370.0);
    EXPECT_DOUBLE_EQ(ViaVoltageFromRaw(3, 10), (10 * 2500 + 133) / 101080.0);
    EXPECT_DOUBLE_EQ(ViaVoltageFromRaw(1, 255), (255 * 2500 + 133) / 210240.0);
}

TEST(ViaConversions, Fans) {
    struct Case {
        uint8_t count, exp;
        uint16_t rpm;
    };
    // The second column is an exponent, so 3 divides by 8. Here count 0 means no reading and 255
    // is a valid speed, whereas the Winbond treats both as no reading.
    const Case cases[] = {
        {135, 1, 4890},
        {255, 1, 2589},
        {0, 1, FAN_NOT_AVAILABLE},
        {0, 3, FAN_NOT_AVAILABLE},
        {255, 0, 5177},
        {100, 3, 1651},
        // Quotients too large for 16 bits give 65534, never the sentinel or a wrapped value.
        {20, 0, 65534},
        {1, 3, 65534},
        {21, 0, 62864},
    };
    for (const Case& c : cases) EXPECT_EQ(ViaFanRpmFromRaw(c.count, c.exp), c.rpm) << int(c.count);
}

TEST(ViaConversions, Temperatures) {
    struct Case {
        uint16_t raw;
        double celsius;
    };
    // The upper eight bits pick a table entry and the lower two move in quarters towards the next.
    // Raw 1 is -70.9 + 2.1 / 4 = -70.375; raw 1019 is entry 254 with three quarters of the way to
    // 255. Entry 255 has no successor, so its low bits are ignored.
    const Case cases[] = {
        {512, 23.7},
        {513, 23.8},
        {600, 33.4},
        {0, -70.9},
        {1, -70.375},
        {1023, 146.2},
        // Past the last entry: the last entry.
        {1020, 146.2},
        {1021, 146.2},
        {1022, 146.2},
        {4, -68.8},
        {1019, (1434 * 25 + 1462 * 75) / 1000.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(ViaTemperatureFromRaw(c.raw), c.celsius, 1e-9) << c.raw;
}

TEST(ViaConversions, TableRisesStrictlyFromItsEnds) {
    // Entries are tenths of a degree: -709 is -70.9.
    EXPECT_EQ(ViaTempTable[0], -709);
    EXPECT_EQ(ViaTempTable[255], 1462);
    for (int i = 1; i < 256; ++i) EXPECT_LT(ViaTempTable[i - 1], ViaTempTable[i]) << i;
}

TEST_F(ViaReadoutTest, SnapshotFillsEverySlotFromOneRefresh) {
    via->SetRegister(0x22, 192, false);
    via->SetRegister(0x26, 200, false);
    via->SetRegister(VIA_FANDIV, 0x50, false);
    via->SetRegister(0x29, 135, false);
    via->SetRegister(0x2A, 0, false);
    via->SetRawTemp(0, 512, false);
    via->SetRawTemp(1, 0, false);
    via->SetRawTemp(2, 600, false);
    SensorReadings r;
    // Filled with plausible junk so that a slot left unwritten would show, above all volts[5] and
    // fans[2], for which this chip has no channel.
    std::fill(std::begin(r.volts), std::end(r.volts), 1.0);
    std::fill(std::begin(r.fans), std::end(r.fans), uint16_t{7});
    ReadViaSensors(r);
    EXPECT_NEAR(r.volts[0], 2.28374, 5e-6);
    EXPECT_NEAR(r.volts[4], 11.98957, 5e-6);
    EXPECT_EQ(r.volts[5], VOLTS_NOT_AVAILABLE);
    EXPECT_EQ(r.fans[0], 4890);
    EXPECT_EQ(r.fans[1], FAN_NOT_AVAILABLE);
    EXPECT_EQ(r.fans[2], FAN_NOT_AVAILABLE);
    // 23.7 + 0.5 = 24.2, stored as 24.
    EXPECT_EQ(r.temps[0], 24);
    EXPECT_EQ(r.temps[1], 0xFFBA);  // -70.9 + 0.5 truncates to -70
    EXPECT_EQ(r.temps[2], 33);
    EXPECT_EQ(PortReads(), 14u) << "one forced refresh, then the cache";
}

TEST_F(ViaReadoutTest, StoredTemperaturesTruncateTowardZeroAfterAddingAHalf) {
    struct Case {
        uint16_t raw;   // reading
        uint16_t word;  // stored slot
    };
    // Negative results are stored as 16-bit two's complement: -19 is 65536 - 19 = 0xFFED.
    const Case cases[] = {
        {148, 0xFFED},  // -20.4 + 0.5 = -19.9 -> -19, not -20
        {236, 0xFFFB},  // -6.4 + 0.5 = -5.9 -> -5
        {284, 0},       // -0.6 + 0.5 = -0.1 -> 0
        {288, 0},       // -0.2 + 0.5 = 0.3 -> 0
        {292, 0},       // 0.3 + 0.5 = 0.8 -> 0
        {293, 0},       // (3 x 75 + 7 x 25) / 1000 = 0.4, + 0.5 = 0.9 -> 0
        {296, 1},       // 0.7 + 0.5 = 1.2 -> 1
    };
    for (const Case& c : cases) {
        // The clock stands still between rounds, so the new value is seen only because
        // ReadViaSensors forces its refresh.
        via->SetRawTemp(1, c.raw, false);
        SensorReadings r{};
        ReadViaSensors(r);
        EXPECT_EQ(r.temps[1], c.word) << c.raw;
    }
}

}  // namespace
