/*
 * Checks the emulated mainboard from the side a hardware reader sees it: port reads and writes,
 * PCI searches and configuration accesses. A test builds a board of one kind, or a lone VIA
 * monitor function, changes it through Apply, a timeline or the chip object itself, and then reads
 * the registers back. Where time matters it comes from a clock set by hand, so timed steps are
 * exact and need no waiting. Values that wander are read many times and judged as a set.
 */
#include "platform/hw/emulated/board.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/hw/via_registers.h"
#include "platform/hw/winbond_registers.h"

namespace {

BoardAction Fault(BoardFault f) {
    BoardAction a;
    a.kind = BoardAction::SET_FAULT;
    a.fault = f;
    return a;
}

// The value is in the channel's own unit, not a register count, so the board has to convert it and
// may refuse it.
BoardAction Physical(BoardChannel c, double value) {
    BoardAction a;
    a.kind = BoardAction::PHYSICAL;
    a.channel = c;
    a.physical = value;
    return a;
}

// The function handed out keeps a pointer to this object and reads ms at each call. Setting ms
// therefore moves the board's time at once, and the clock must be declared before the board so
// that it outlives it.
struct FakeClock {
    uint64_t ms = 0;
    EmulatedBoard::Clock Fn() {
        return [this] { return ms; };
    }
};

// Takes two port accesses: the index port selects the register, the data port delivers it. The
// index stays latched afterwards, so a later read of the index port still shows reg.
uint8_t ReadWinbond(EmulatedBoard& b, uint8_t reg) {
    b.Out(WINBOND_INDEX_PORT, reg);
    return b.In(WINBOND_DATA_PORT);
}

TEST(EmulatedWinbond, IndexLatchBusyFlagAndBanks) {
    FakeClock clock;
    EmulatedBoard board(BoardKind::WINBOND, clock.Fn());
    board.Out(WINBOND_INDEX_PORT, 0x20);
    EXPECT_EQ(board.In(WINBOND_INDEX_PORT), 0x20) << "the index reads back with the busy flag clear";
    // 0xA7 is 0x27 with bit 7 set. That bit is dropped on writing, because on reading it is the
    // busy flag.
    board.Out(WINBOND_INDEX_PORT, 0xA7);
    EXPECT_EQ(board.In(WINBOND_INDEX_PORT), 0x27) << "the index is seven bits";

    // One register number gets a different value in each bank, so a read from the wrong bank shows
    // up as the wrong number.
    board.Winbond()->SetRegister(1, WINBOND_BANKED_TEMP_REGISTER, 44, false);
    board.Winbond()->SetRegister(2, WINBOND_BANKED_TEMP_REGISTER, 55, false);
    board.Winbond()->SetRegister(0, WINBOND_BANKED_TEMP_REGISTER, 66, false);
    EXPECT_EQ(ReadWinbond(board, WINBOND_BANK_SELECT), 0x80) << "bank 0 at power-on";
    EXPECT_EQ(ReadWinbond(board, WINBOND_BANKED_TEMP_REGISTER), 66);
    uint8_t vcore = ReadWinbond(board, 0x20);
    for (uint8_t bank : {1, 2}) {
        board.Out(WINBOND_INDEX_PORT, WINBOND_BANK_SELECT);
        // The low bits choose the bank; 0x80 is kept set, as it was in the value read at power-on.
        board.Out(WINBOND_DATA_PORT, static_cast<uint8_t>(0x80 | bank));
        EXPECT_EQ(ReadWinbond(board, WINBOND_BANKED_TEMP_REGISTER), bank == 1 ? 44 : 55);
        EXPECT_EQ(ReadWinbond(board, 0x20), vcore) << "only 0x50-0x5F are banked";
    }
    // Bank 2 is still selected here. Register 0x30 lies outside the banked range, so the write and
    // the read back meet the same cell.
    board.Out(WINBOND_INDEX_PORT, 0x30);
    board.Out(WINBOND_DATA_PORT, 0x5A);
    EXPECT_EQ(ReadWinbond(board, 0x30), 0x5A);
    EXPECT_EQ(board.Winbond()->FanDivisor(0), 2);
    EXPECT_EQ(board.Winbond()->FanDivisor(1), 2);

    std::string error;
    ASSERT_TRUE(board.Apply(Fault(BoardFault::BUSY_STUCK), &error));
    // With the flag stuck, index 0x20 reads as 0x20 | 0x80 = 0xA0.
    board.Out(WINBOND_INDEX_PORT, 0x20);
    EXPECT_EQ(board.In(WINBOND_INDEX_PORT), 0xA0);
    BoardAction clear;
    clear.kind = BoardAction::CLEAR_FAULTS;
    ASSERT_TRUE(board.Apply(clear, &error));
    // No index is written after the fault is cleared: the latch has kept 0x20 and only the flag is
    // gone.
    EXPECT_EQ(board.In(WINBOND_INDEX_PORT), 0x20);
}

TEST(EmulatedViaMonitor, ConfigurationRegistersBehaveAsDetectionExpects) {
    ViaMonitor via(VIA_686_MONITOR, VIA_686_FUNCTION);
    // The low half is the vendor id 0x1106 and the high half the device id 0x3057, as PCI lays
    // them out at offset 0.
    EXPECT_EQ(via.ConfigRead(0x00, 4), 0x30571106u);
    via.ConfigWrite(0x00, 4, 0);
    EXPECT_EQ(via.ConfigRead(0x00, 4), 0x30571106u) << "ids are read-only";
    // Bit 0 of a PCI base register reads 1 for an I/O range, so an unassigned base reads 0x0001
    // and 0x6000 comes back as 0x6001.
    EXPECT_EQ(via.ConfigRead(VIA_BASE_REGISTER, 2), 0x0001u) << "no range assigned at power-on";
    via.ConfigWrite(VIA_BASE_REGISTER, 2, 0x6000);
    EXPECT_EQ(via.ConfigRead(VIA_BASE_REGISTER, 2), 0x6001u);
    via.ConfigWrite(VIA_BASE_REGISTER, 2, 0xE07F);
    EXPECT_EQ(via.ConfigRead(VIA_BASE_REGISTER, 2), 0xE001u) << "bits 6-1 read 0";
    EXPECT_EQ(via.Base(), 0xE000);
    EXPECT_FALSE(via.Decodes(0xE020)) << "disabled at power-on";
    via.ConfigWrite(VIA_ENABLE_REGISTER, 2, 0xFFFF);
    EXPECT_EQ(via.ConfigRead(VIA_ENABLE_REGISTER, 2), 0x0001u);
    // The window is 128 ports long, 0xE000 to 0xE07F. Both ends are tried, and the port just
    // outside each.
    EXPECT_TRUE(via.Decodes(0xE000));
    EXPECT_TRUE(via.Decodes(0xE07F));
    EXPECT_FALSE(via.Decodes(0xE080));
    EXPECT_FALSE(via.Decodes(0xDFFF));
}

TEST(EmulatedViaMonitor, PortWindowOpensOnlyWhenAssignedAndEnabled) {
    EmulatedBoard board(BoardKind::VIA596);
    ViaMonitor& via = *board.Via();
    via.SetRegister(0x20, 0x77, false);
    EXPECT_EQ(board.In(0x6020), 0xFF);
    // Start values that are not the expected answer, so the search must really fill them in.
    uint8_t bus = 9, fn = 9;
    ASSERT_EQ(board.Find(VIA_VENDOR, VIA_596_MONITOR, 0, bus, fn), PCI_OK);
    EXPECT_EQ(bus, 0);
    EXPECT_EQ(fn, PciDevFunc(7, 3));
    // Index 1 asks for a second match, and there is none. The failed searches must leave bus and
    // fn alone, because the configuration writes below still use them.
    EXPECT_NE(board.Find(VIA_VENDOR, VIA_596_MONITOR, 1, bus, fn), PCI_OK);
    EXPECT_NE(board.Find(VIA_VENDOR, VIA_686_MONITOR, 0, bus, fn), PCI_OK) << "a 596 board has no 686 function";
    ASSERT_EQ(board.WriteConfig(bus, fn, VIA_BASE_REGISTER, 2, 0x6000), PCI_OK);
    EXPECT_EQ(board.In(0x6020), 0xFF) << "assigned but not enabled";
    ASSERT_EQ(board.WriteConfig(bus, fn, VIA_ENABLE_REGISTER, 2, 1), PCI_OK);
    EXPECT_EQ(board.In(0x6020), 0x77);
    uint32_t v = 0;
    EXPECT_NE(board.ReadConfig(bus, PciDevFunc(7, 4), VIA_BASE_REGISTER, 2, v), PCI_OK) << "no function there";
    // Four bytes from 0xFE would run to 0x101, beyond the 256 bytes of a function's configuration
    // space.
    EXPECT_NE(board.ReadConfig(bus, fn, 0xFE, 4, v), PCI_OK) << "past the header";
}

TEST(EmulatedViaMonitor, WriteToConfigRegisterChangesNoOtherRegister) {
    ViaMonitor via(VIA_596_MONITOR, VIA_596_FUNCTION);
    via.ConfigWrite(VIA_BASE_REGISTER, 2, 0x6000);
    via.ConfigWrite(VIA_ENABLE_REGISTER, 2, 1);
    // A snapshot of all 128 registers, compared below with every one but 0x40, the one written.
    uint8_t before[128];
    for (int i = 0; i < 128; ++i) before[i] = via.Register(static_cast<uint8_t>(i));
    // Port 0x6040 is register 0x40 of the window at 0x6000. Bit 0 runs the conversion: 0x80 has it
    // clear and stops it, 0x01 starts it again.
    via.PortOut(0x6040, 0x80);
    EXPECT_FALSE(via.Converting());
    via.PortOut(0x6040, 0x01);
    EXPECT_TRUE(via.Converting());
    for (int i = 0; i < 128; ++i)
        if (i != 0x40) {
            EXPECT_EQ(via.Register(static_cast<uint8_t>(i)), before[i]) << i;
        }
    EXPECT_EQ(via.PortIn(0x6040), 0x01);
}

TEST(EmulatedBoard, PciFaults) {
    EmulatedBoard board(BoardKind::VIA686);
    std::string error;
    uint8_t bus = 0, fn = 0;
    uint32_t v = 0;
    EXPECT_TRUE(board.Present());
    ASSERT_EQ(board.Find(VIA_VENDOR, VIA_686_MONITOR, 0, bus, fn), PCI_OK);

    // The faults are set one after another with no clearing between. Each is checked on its own
    // kind of call; a failing search, for one, still lets a known function be read.
    ASSERT_TRUE(board.Apply(Fault(BoardFault::PCI_FIND_FAILS), &error));
    EXPECT_NE(board.Find(VIA_VENDOR, VIA_686_MONITOR, 0, bus, fn), PCI_OK);
    EXPECT_EQ(board.ReadConfig(bus, fn, VIA_BASE_REGISTER, 2, v), PCI_OK);

    ASSERT_TRUE(board.Apply(Fault(BoardFault::PCI_READ_FAILS), &error));
    // A marker value: a failed read must not touch the caller's variable.
    v = 0x1234;
    EXPECT_NE(board.ReadConfig(bus, fn, VIA_BASE_REGISTER, 2, v), PCI_OK);
    EXPECT_EQ(v, 0x1234u);

    ASSERT_TRUE(board.Apply(Fault(BoardFault::PCI_WRITE_FAILS), &error));
    EXPECT_NE(board.WriteConfig(bus, fn, VIA_BASE_REGISTER, 2, 0x6000), PCI_OK);
    // Read from the chip object, since the board's own configuration read was made to fail above.
    EXPECT_EQ(board.Via()->ConfigRead(VIA_BASE_REGISTER, 2), 0x0001u) << "a failed write writes nothing";

    ASSERT_TRUE(board.Apply(Fault(BoardFault::PCI_MISSING), &error));
    EXPECT_FALSE(board.Present());
    EXPECT_TRUE(board.HasFault(BoardFault::PCI_MISSING));
}

TEST(EmulatedBoard, NothingAnswersOnUndecodedPorts) {
    EmulatedBoard none(BoardKind::NONE);
    EXPECT_EQ(none.In(WINBOND_INDEX_PORT), 0xFF);
    // Written between the two reads to show that no index is latched: a chip would now answer
    // 0x20, not 0xFF.
    none.Out(WINBOND_INDEX_PORT, 0x20);
    EXPECT_EQ(none.In(WINBOND_INDEX_PORT), 0xFF);
    uint8_t bus = 0, fn = 0;
    EXPECT_NE(none.Find(VIA_VENDOR, VIA_686_MONITOR, 0, bus, fn), PCI_OK);
    EmulatedBoard via(BoardKind::VIA686);
    EXPECT_EQ(via.In(WINBOND_INDEX_PORT), 0xFF) << "a VIA-only board has no Winbond-class chip";
}

TEST(EmulatedBoard, TimelineStepsTakeEffectWhenTheClockReachesThem) {
    FakeClock clock;
    EmulatedBoard board(BoardKind::WINBOND, clock.Fn());
    std::vector<BoardStep> steps(2);
    steps[0].atMs = 10000;
    BoardAction raw;
    raw.kind = BoardAction::WINBOND_RAW;
    raw.reg = 0x27;
    raw.value = 77;
    steps[0].actions.emplace_back(1, raw);
    steps[1].atMs = 20000;
    steps[1].actions.emplace_back(2, Fault(BoardFault::BUSY_STUCK));
    board.SetTimeline(steps);
    uint8_t before = ReadWinbond(board, 0x27);
    // One millisecond early nothing has changed; at exactly 10000 the step is in force.
    clock.ms = 9999;
    EXPECT_EQ(ReadWinbond(board, 0x27), before);
    clock.ms = 10000;
    EXPECT_EQ(ReadWinbond(board, 0x27), 77);
    EXPECT_EQ(board.In(WINBOND_INDEX_PORT) & 0x80, 0);
    // The clock jumps past 20000 without stopping there. The step is still carried out by the next
    // port access.
    clock.ms = 25000;
    EXPECT_EQ(board.In(WINBOND_INDEX_PORT) & 0x80, 0x80);
}

TEST(EmulatedBoard, JitterMovesPhysicalValuesByOneStepAndNeverRawOnes) {
    EmulatedBoard board(BoardKind::WINBOND);
    std::string error;
    ASSERT_TRUE(board.Apply(Physical(BoardChannel::VCORE, 2.8), &error)) << error;
    BoardAction raw;
    raw.kind = BoardAction::WINBOND_RAW;
    raw.reg = 0x27;
    raw.value = 40;
    ASSERT_TRUE(board.Apply(raw, &error));
    BoardAction on;
    on.kind = BoardAction::JITTER;
    on.on = true;
    ASSERT_TRUE(board.Apply(on, &error));
    std::set<uint8_t> vcore, temp;
    // A single read may well show no movement, so many are collected. The raw register must give
    // 40 every time.
    for (int i = 0; i < 500; ++i) {
        vcore.insert(ReadWinbond(board, 0x20));
        temp.insert(ReadWinbond(board, 0x27));
    }
    EXPECT_EQ(temp, std::set<uint8_t>{40});
    EXPECT_GT(vcore.size(), 1u) << "the value wanders now and then";
    // A VCore step is 0.016 V, so 2.8 V is count 175, and one step either way gives 174 to 176.
    EXPECT_GE(*vcore.begin(), 174);
    EXPECT_LE(*vcore.rbegin(), 176);
}

TEST(EmulatedBoard, PhysicalValuesTheChipCannotShowAreRefused) {
    EmulatedBoard via(BoardKind::VIA686);
    std::string error;
    // The refusal has to name the channel, so that the user can tell which value was wrong.
    EXPECT_FALSE(via.Apply(Physical(BoardChannel::M12V, -12), &error));
    EXPECT_NE(error.find("M12V"), std::string::npos) << error;
    BoardAction fan3;
    fan3.kind = BoardAction::STALLED;
    fan3.channel = BoardChannel::FAN3;
    EXPECT_FALSE(via.Apply(fan3, &error));
    EmulatedBoard winbond(BoardKind::WINBOND);
    uint8_t before = winbond.Winbond()->Register(0, 0x20);
    EXPECT_FALSE(winbond.Apply(Physical(BoardChannel::VCORE, 9.0), &error));
    // The top of the range is the largest count times the step: 255 * 0.016 = 4.08.
    EXPECT_EQ(error, "VCore 9 is outside what the chip can show (0 to 4.08)");
    EXPECT_EQ(winbond.Winbond()->Register(0, 0x20), before) << "a refused value changes nothing";
    EXPECT_FALSE(winbond.Apply(Physical(BoardChannel::M5V, 5.0), &error)) << "a negative rail";
    EXPECT_FALSE(winbond.Apply(Physical(BoardChannel::TEMP1, -5), &error));
    // 4.087 / 0.016 is about 255.4, which rounds to 255 and still fits in the register.
    EXPECT_TRUE(winbond.Apply(Physical(BoardChannel::VCORE, 4.087), &error)) << "within half a step of the top";
    EXPECT_EQ(winbond.Winbond()->Register(0, 0x20), 255);
}

TEST(EmulatedBoard, DemoBoardIsLivelyAndItsSecondFanStopsNowAndThen) {
    FakeClock clock;
    auto board = EmulatedBoard::Demo(clock.Fn());
    board->Out(WINBOND_INDEX_PORT, 0x20);
    ASSERT_EQ(board->In(WINBOND_INDEX_PORT), 0x20);
    std::set<uint8_t> rail33, vcore;
    for (int i = 0; i < 200; ++i) rail33.insert(ReadWinbond(*board, 0x22));
    // The set must match exactly: both counts have to turn up within the 200 reads, and no third
    // one.
    EXPECT_EQ(rail33, (std::set<uint8_t>{206, 207})) << "3_3V wanders one step upward";
    for (int i = 0; i < 200; ++i) vcore.insert(ReadWinbond(*board, 0x20));
    EXPECT_EQ(vcore, std::set<uint8_t>{175}) << "one VCore step is beyond the default tolerance";
    std::set<uint8_t> fan1;
    for (int i = 0; i < 200; ++i) fan1.insert(ReadWinbond(*board, 0x28));
    EXPECT_GT(fan1.size(), 1u);
    EXPECT_NE(ReadWinbond(*board, 0x29), 0xFF);
    EXPECT_NE(ReadWinbond(*board, 0x2A), 0xFF) << "all three fans turn";
    // 0xFF is the count of a fan that stands still. The second fan shows it at 155 s and turns
    // again at 170 s.
    clock.ms = 155000;
    EXPECT_EQ(ReadWinbond(*board, 0x29), 0xFF);
    clock.ms = 170000;
    EXPECT_NE(ReadWinbond(*board, 0x29), 0xFF);
    // 331 s is 151 s into the next round of 180 s, so the stop comes back with that period.
    clock.ms = 180000 + 151000;
    EXPECT_EQ(ReadWinbond(*board, 0x29), 0xFF) << "and again three minutes later";
}

}  // namespace
