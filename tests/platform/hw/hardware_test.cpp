#include "platform/hw/hardware.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "platform/hw/emulated/board.h"
#include "platform/hw/linux_port_bus.h"
#include "platform/hw/sysfs_pci_host.h"
#include "tests/support/test_files.h"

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
    EXPECT_NE(dynamic_cast<LinuxPortBus*>(ActivePortBus().get()), nullptr);
    EXPECT_NE(dynamic_cast<SysfsPciHost*>(ActivePciHost().get()), nullptr);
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
    EXPECT_EQ(ActivePortBus().get(), static_cast<PortBus*>(board.get()));
    EXPECT_EQ(ActivePciHost().get(), static_cast<PciHost*>(board.get()));
}

TEST_F(HardwareSelection, EmulatedWithScenarioBuildsItsBoard) {
    test_support::ScratchDir scratch("hardware");
    std::string path = scratch.File("via596.scn");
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
    EXPECT_EQ(error, "TORVIS_HARDWARE must be \"host\" or \"emulated\", not \"Emulated\"");
    test_support::ScratchDir scratch("hardware");
    std::string path = scratch.File("bad.scn");
    std::ofstream(path) << "board winbond\nVCore high\n";
    setenv("TORVIS_HARDWARE", "emulated", 1);
    setenv("TORVIS_SCENARIO", path.c_str(), 1);
    EXPECT_FALSE(SelectHardwareFromEnvironment(error));
    EXPECT_EQ(error, path + ":2: not a number: \"high\"");
    EXPECT_EQ(ActiveBoard(), board);
}

// A backend handed out stays whole while its holder uses it, even when
// another selection replaces it and drops every other owner.
TEST_F(HardwareSelection, AHeldBackendOutlivesItsReplacement) {
    auto board = std::make_shared<EmulatedBoard>(BoardKind::Winbond);
    std::weak_ptr<EmulatedBoard> watch = board;
    InstallBoard(std::move(board));
    std::shared_ptr<PortBus> ports = ActivePortBus();
    std::shared_ptr<PciHost> pci = ActivePciHost();
    InstallHostHardware();
    ASSERT_FALSE(watch.expired()) << "the selection took the backend away from its holder";
    EXPECT_NE(ActivePortBus(), ports);
    // The Winbond-class chip answers its presence test on the held bus.
    ports->Out(0x295, 0x20);
    (void)ports->In(0x296);
    EXPECT_EQ(ports->In(0x295), 0x20);
    EXPECT_TRUE(pci->Present());
    ports.reset();
    pci.reset();
    EXPECT_TRUE(watch.expired()) << "the last holder's release ends the backend";
}

}  // namespace
