/*
 * Installs emulated boards and checks which monitoring chip SelectChip settles on, and that
 * ReadSelectedSensors then reads that chip. Each test installs its board before selecting, since
 * the selection probes whatever hardware is installed. The outcome lands in the globals chipKind,
 * viaIoBase and viaState, which outlive a test and are therefore reset after it.
 */
#include "sensors/chip_select.h"

#include <gtest/gtest.h>

#include "platform/hw/emulated/board.h"
#include "platform/hw/hardware.h"
#include "platform/hw/via_registers.h"
#include "platform/os/info_seg.h"
#include "sensors/port_gate.h"
#include "sensors/via_detect.h"
#include "sensors/via_readout.h"

namespace {

class ChipSelectTest : public ::testing::Test {
protected:
    // Puts the host hardware back and clears the selection globals, so that the next test does not
    // start with this one's chip or I/O base.
    void TearDown() override {
        InstallHostHardware();
        chipKind = CHIP_NONE;
        viaIoBase = 0;
        viaState = {};
    }
    std::shared_ptr<EmulatedBoard> Install(BoardKind kind) {
        auto board = std::make_shared<EmulatedBoard>(kind);
        InstallBoard(board);
        return board;
    }
};

TEST_F(ChipSelectTest, EachBoardSelectsItsChip) {
    struct Case {
        BoardKind board;
        ChipKind chip;
    };
    for (Case c :
         {Case{BoardKind::WINBOND, CHIP_WINBOND}, Case{BoardKind::VIA596, CHIP_VIA}, Case{BoardKind::VIA686, CHIP_VIA},
          Case{BoardKind::WINBOND_VIA686, CHIP_WINBOND}, Case{BoardKind::NONE, CHIP_NONE}}) {
        // A base found on the previous board must not carry over to the next round.
        viaIoBase = 0;
        Install(c.board);
        EXPECT_EQ(SelectChip(), c.chip) << int(c.board);
        EXPECT_EQ(chipKind, c.chip);
    }
}

TEST_F(ChipSelectTest, ViaDetectionAssignsAndEnablesTheMonitorOfAColdBoard) {
    auto board = Install(BoardKind::VIA596);
    ASSERT_EQ(board->Via()->Base(), 0);
    EXPECT_EQ(SelectChip(), CHIP_VIA);
    EXPECT_EQ(viaIoBase, 0x6000);
    // The base 0x6000 reads back with bit 0 set, hence 0x6001.
    EXPECT_EQ(board->Via()->ConfigRead(VIA_BASE_REGISTER, 2), 0x6001u);
    EXPECT_EQ(board->Via()->ConfigRead(VIA_ENABLE_REGISTER, 2) & 1, 1u);
    EXPECT_EQ(viaDevFunc, board->ViaDevFunc());
    // The monitor was started again after the first reading.
    EXPECT_EQ(board->Via()->Register(0x40), 0x01);
    SensorReadings r{};
    ReadSelectedSensors(r);
    EXPECT_EQ(r.volts[5], VOLTS_NOT_AVAILABLE);
    EXPECT_LT(r.temps[0], 120);
}

TEST_F(ChipSelectTest, StuckBusyFlagMakesTheWinbondTestFailAndViaIsTried) {
    auto board = Install(BoardKind::WINBOND_VIA686);
    std::string error;
    BoardAction stuck;
    stuck.kind = BoardAction::SET_FAULT;
    stuck.fault = BoardFault::BUSY_STUCK;
    ASSERT_TRUE(board->Apply(stuck, &error));
    EXPECT_EQ(SelectChip(), CHIP_VIA);
}

TEST_F(ChipSelectTest, ReadoutFollowsChipKind) {
    Install(BoardKind::WINBOND_VIA686);
    ASSERT_EQ(SelectChip(), CHIP_WINBOND);
    SensorReadings r{};
    ReadSelectedSensors(r);
    EXPECT_NE(r.volts[5], VOLTS_NOT_AVAILABLE) << "the Winbond-class chip has M12V";
    ASSERT_TRUE(DetectViaMonitor());
    // Switching chipKind by hand, without a new SelectChip, shows that the readout follows this
    // variable alone. The detection above has to come first, because it prepares the VIA monitor
    // that is now read.
    chipKind = CHIP_VIA;
    ReadSelectedSensors(r);
    EXPECT_EQ(r.volts[5], VOLTS_NOT_AVAILABLE);
    EXPECT_EQ(r.fans[2], FAN_NOT_AVAILABLE);
}

}  // namespace
