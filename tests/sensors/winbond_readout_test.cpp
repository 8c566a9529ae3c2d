/*
 * Tests the Winbond readout against an emulated board behind a recording port bus. A register
 * access waits for the busy flag on the index port, writes the register number there and then
 * moves the byte through the data port. ReadWinbondSensors goes through bank 0 first, then selects
 * banks 1 and 2 for the other two temperatures and finally returns to bank 0. Tests set registers
 * on the emulated chip and check either the port events or the converted values; nothing is cached
 * between snapshots in these tests.
 */
#include "sensors/winbond_readout.h"

#include <gtest/gtest.h>

#include "platform/hw/emulated/board.h"
#include "platform/hw/hardware.h"
#include "platform/hw/recording_port_bus.h"
#include "platform/hw/winbond_registers.h"
#include "sensors/port_gate.h"

namespace {

constexpr uint16_t INDEX = WINBOND_INDEX_PORT;
constexpr uint16_t DATA = WINBOND_DATA_PORT;

class WinbondReadoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        board = std::make_shared<EmulatedBoard>(BoardKind::WINBOND);
        chip = board->Winbond();
        // The recorder passes accesses on to the board, so the events carry the chip's real
        // answers.
        bus = std::make_shared<RecordingPortBus>(board);
        InstallHardware(bus, board);
    }
    void TearDown() override { InstallHostHardware(); }
    std::shared_ptr<EmulatedBoard> board;
    WinbondChip* chip = nullptr;
    std::shared_ptr<RecordingPortBus> bus;
};

TEST(WinbondFanRpm, Conversions) {
    struct Case {
        uint8_t count, divisor;
        uint16_t rpm;
    };
    // The speed is 1350000 / (count x divisor), so 135 x 2 = 270 gives 5000. A product of 20 would
    // give 67500, too large for 16 bits, while 21 gives 64285.
    const Case cases[] = {
        {135, 2, 5000},
        {150, 2, 4500},
        {0xFE, 8, 664},
        {1, 8, 65534},
        {0xFF, 1, FAN_NOT_AVAILABLE},
        {0xFF, 8, FAN_NOT_AVAILABLE},
        // A count of 0 has no finite speed: no reading.
        {0, 2, FAN_NOT_AVAILABLE},
        // Products below 21 would not fit 16 bits: the largest reading instead.
        {20, 1, 65534},
        {10, 2, 65534},
        {21, 1, 64285},
        {254, 1, 5314},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WinbondFanRpm(c.count, c.divisor), c.rpm) << int(c.count) << " / " << int(c.divisor);
    }
}

TEST_F(WinbondReadoutTest, ReadsRegistersInExactOrderAndLeavesBankZero) {
    // 0x90 is 10 01 0000 in binary. Bits 5-4 are the exponent for fan 1 (1, divisor 2) and bits
    // 7-6 the one for fan 2 (2, divisor 4).
    chip->SetRegister(0, WINBOND_FANDIV_REGISTER, 0x90, false);  // fan 1 divisor 2, fan 2 divisor 4
    SensorReadings r{};
    ReadWinbondSensors(r);
    std::vector<std::string> got;
    for (const PortEvent& e : bus->Events()) {
        // Reads of the index port are busy polls and are counted separately below, which keeps the
        // expected sequence to real register traffic.
        if (e.kind == PortEvent::OUT || (e.kind == PortEvent::IN && e.port == DATA)) got.push_back(ToString(e));
    }
    // Each access is preceded by one busy poll of the index port.
    size_t polls = 0;
    for (const PortEvent& e : bus->Events()) polls += e.kind == PortEvent::IN && e.port == INDEX;

    auto readOf = [&](uint8_t reg) {
        return std::vector<std::string>{ToString(PortOut(INDEX, reg)), ToString(PortIn(DATA, chip->Register(0, reg)))};
    };
    std::vector<std::string> want;
    // The voltages follow the order of the volts[] slots, so 0x26 comes before 0x24. The divisor
    // register is read again after each of the first two fan counts but not after the third, whose
    // divisor is fixed.
    for (uint8_t reg : {0x20, 0x22, 0x23, 0x26, 0x24, 0x25, 0x28, 0x47, 0x29, 0x47, 0x2A, 0x27}) {
        auto r = readOf(reg);
        want.insert(want.end(), r.begin(), r.end());
    }
    for (uint8_t bank : {1, 2}) {
        want.push_back(ToString(PortOut(INDEX, 0x4E)));
        want.push_back(ToString(PortOut(DATA, static_cast<uint8_t>(0x80 | bank))));
        want.push_back(ToString(PortOut(INDEX, 0x50)));
        want.push_back(ToString(PortIn(DATA, chip->Register(bank, 0x50))));
    }
    // Without this last write the chip would stay in bank 2, and whoever read a banked register
    // next would get that bank's value.
    want.push_back(ToString(PortOut(INDEX, 0x4E)));
    want.push_back(ToString(PortOut(DATA, 0x80)));
    EXPECT_EQ(got, want);
    // Twelve bank 0 reads, two banked reads and three bank selects. An access is polled for once,
    // although it takes two port operations.
    EXPECT_EQ(polls, size_t(12 + 2 + 3));
    EXPECT_EQ(chip->Register(0, WINBOND_BANK_SELECT), 0x80);
}

TEST_F(WinbondReadoutTest, ConvertsEveryChannel) {
    // Pairs of register and raw value in slot order. The third, for example, is 189 x 0.0265 =
    // 5.0085 V.
    const uint8_t volts[6][2] = {{0x20, 175}, {0x22, 206}, {0x23, 189}, {0x26, 208}, {0x24, 197}, {0x25, 216}};
    for (auto& v : volts) chip->SetRegister(0, v[0], v[1], false);
    // 0x60 is 01 10 0000 in binary: exponent 2 for fan 1, exponent 1 for fan 2.
    chip->SetRegister(0, WINBOND_FANDIV_REGISTER, 0x60, false);  // fan 1 divisor 4, fan 2 divisor 2
    chip->SetRegister(0, 0x28, 75, false);
    chip->SetRegister(0, 0x29, 0xFF, false);
    chip->SetRegister(0, 0x2A, 150, false);
    chip->SetRegister(0, 0x27, 0xE7, false);
    chip->SetRegister(1, WINBOND_BANKED_TEMP_REGISTER, 0xFF, false);
    chip->SetRegister(2, WINBOND_BANKED_TEMP_REGISTER, 120, false);
    SensorReadings r;
    // Junk that no channel should return, so a voltage slot left unwritten would fail its check.
    std::fill(std::begin(r.volts), std::end(r.volts), 99.0);
    ReadWinbondSensors(r);
    EXPECT_DOUBLE_EQ(r.volts[0], 2.8);
    EXPECT_DOUBLE_EQ(r.volts[1], 206 * 0.016);
    EXPECT_DOUBLE_EQ(r.volts[2], 5.0085);
    EXPECT_DOUBLE_EQ(r.volts[3], 208 * -0.02407);
    EXPECT_DOUBLE_EQ(r.volts[4], 197 * 0.0608);
    EXPECT_DOUBLE_EQ(r.volts[5], -12.00096);
    EXPECT_EQ(r.fans[0], 4500);  // 1350000 / (75 x 4)
    EXPECT_EQ(r.fans[1], FAN_NOT_AVAILABLE);
    EXPECT_EQ(r.fans[2], 4500);  // fixed divisor 2, register 0x47 not consulted
    // 0xE7 is taken as unsigned, so it reads 231 and not -25.
    EXPECT_EQ(r.temps[0], 231);  // not sign-extended
    EXPECT_EQ(r.temps[1], 255);
    EXPECT_EQ(r.temps[2], 120);
}

TEST_F(WinbondReadoutTest, FanThreeIgnoresTheDivisorRegister) {
    chip->SetRegister(0, 0x2A, 135, false);
    // These set the first two fans to divisors 1 and 1, 8 and 8, then 2 for fan 1 and 2 for fan 2.
    // Fan 3 stays at 1350000 / (135 x 2) = 5000 throughout.
    for (uint8_t reg47 : {0x00, 0xF0, 0x50}) {
        chip->SetRegister(0, WINBOND_FANDIV_REGISTER, reg47, false);
        SensorReadings r{};
        ReadWinbondSensors(r);
        EXPECT_EQ(r.fans[2], 5000);
    }
}

}  // namespace
