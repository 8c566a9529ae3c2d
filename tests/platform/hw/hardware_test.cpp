#include "platform/hw/hardware.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "platform/hw/emulated/board.h"
#include "platform/hw/linux_port_bus.h"
#include "platform/hw/sysfs_pci_host.h"

namespace {

class HardwareSelection : public ::testing::Test {
protected:
    void TearDown() override {
        unsetenv("TORVIS_HARDWARE");
        unsetenv("TORVIS_SCENARIO");
        InstallHostHardware();
    }
};

TEST_F(HardwareSelection, HostIsTheDefault) {
    unsetenv("TORVIS_HARDWARE");
    std::string error;
    ASSERT_TRUE(SelectHardwareFromEnvironment(error)) << error;
    EXPECT_NE(dynamic_cast<LinuxPortBus*>(&ActivePortBus()), nullptr);
    EXPECT_NE(dynamic_cast<SysfsPciHost*>(&ActivePciHost()), nullptr);
    EXPECT_EQ(ActiveBoard(), nullptr);
    setenv("TORVIS_HARDWARE", "host", 1);
    ASSERT_TRUE(SelectHardwareFromEnvironment(error)) << error;
    EXPECT_EQ(ActiveBoard(), nullptr);
}

TEST_F(HardwareSelection, EmulatedWithoutScenarioIsTheDemoBoard) {
    setenv("TORVIS_HARDWARE", "emulated", 1);
    std::string error;
    ASSERT_TRUE(SelectHardwareFromEnvironment(error)) << error;
    auto board = ActiveBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->Kind(), BoardKind::Winbond);
    EXPECT_EQ(&ActivePortBus(), static_cast<PortBus*>(board.get()));
    EXPECT_EQ(&ActivePciHost(), static_cast<PciHost*>(board.get()));
}

TEST_F(HardwareSelection, EmulatedWithScenarioBuildsItsBoard) {
    std::string path = ::testing::TempDir() + "hardware_test." + std::to_string(getpid()) + ".scn";
    std::ofstream(path) << "board via596\n";
    setenv("TORVIS_HARDWARE", "emulated", 1);
    setenv("TORVIS_SCENARIO", path.c_str(), 1);
    std::string error;
    ASSERT_TRUE(SelectHardwareFromEnvironment(error)) << error;
    ASSERT_NE(ActiveBoard(), nullptr);
    EXPECT_EQ(ActiveBoard()->Kind(), BoardKind::Via596);
}

TEST_F(HardwareSelection, ErrorsLeaveTheSelectionAlone) {
    auto board = std::make_shared<EmulatedBoard>(BoardKind::Winbond);
    InstallBoard(board);
    std::string error;
    setenv("TORVIS_HARDWARE", "Emulated", 1);
    EXPECT_FALSE(SelectHardwareFromEnvironment(error));
    EXPECT_EQ(error, "TORVIS_HARDWARE must be \"host\", \"kernel\" or \"emulated\", not \"Emulated\"");
    std::string path = ::testing::TempDir() + "hardware_bad." + std::to_string(getpid()) + ".scn";
    std::ofstream(path) << "board winbond\nVCore high\n";
    setenv("TORVIS_HARDWARE", "emulated", 1);
    setenv("TORVIS_SCENARIO", path.c_str(), 1);
    EXPECT_FALSE(SelectHardwareFromEnvironment(error));
    EXPECT_EQ(error, path + ":2: not a number: \"high\"");
    EXPECT_EQ(ActiveBoard(), board);
}

}  // namespace
