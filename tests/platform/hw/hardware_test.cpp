/*
 * Checks how the environment variables choose the hardware backend: the host's ports and PCI, the
 * kernel's sensors alone, or an emulated board with or without a scenario file. Each test sets the
 * variables, calls SelectHardwareFromEnvironment and looks at what the Active functions then
 * return. Both the variables and the selection belong to the whole process, so the fixture puts
 * them back after each test. A selection that fails must report why and leave the previous one in
 * place.
 */
#include "platform/hw/hardware.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/hw/emulated/board.h"
#include "platform/hw/linux_port_bus.h"
#include "platform/hw/sysfs_pci_host.h"
#include "platform/hw/winbond_registers.h"
#include "tests/support/test_files.h"

namespace {

class HardwareSelection : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early, so no variable or board leaks into the
    // next test.
    void TearDown() override {
        unsetenv("TORVIS_HARDWARE");
        unsetenv("TORVIS_SCENARIO");
        unsetenv("TORVIS_SENSORS_CONFIG");
        InstallHostHardware();
    }
};

TEST_F(HardwareSelection, HostIsTheDefault) {
    unsetenv("TORVIS_HARDWARE");
    std::string error;
    ASSERT_TRUE(SelectHardwareFromEnvironment(&error)) << error;
    // The backends are handed out as their base classes; the cast tells which one is really behind
    // the pointer.
    EXPECT_NE(dynamic_cast<LinuxPortBus*>(ActivePortBus().get()), nullptr);
    EXPECT_NE(dynamic_cast<SysfsPciHost*>(ActivePciHost().get()), nullptr);
    EXPECT_EQ(ActiveBoard(), nullptr);
    setenv("TORVIS_HARDWARE", "host", 1);
    ASSERT_TRUE(SelectHardwareFromEnvironment(&error)) << error;
    EXPECT_EQ(ActiveBoard(), nullptr);
}

TEST_F(HardwareSelection, EmulatedWithoutScenarioIsTheDemoBoard) {
    setenv("TORVIS_HARDWARE", "emulated", 1);
    std::string error;
    ASSERT_TRUE(SelectHardwareFromEnvironment(&error)) << error;
    auto board = ActiveBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->Kind(), BoardKind::WINBOND);
    // One board object is both the port bus and the PCI host, so both pointers must lead to it.
    // Two separate objects would not share registers and faults.
    EXPECT_EQ(ActivePortBus().get(), static_cast<PortBus*>(board.get()));
    EXPECT_EQ(ActivePciHost().get(), static_cast<PciHost*>(board.get()));
}

TEST_F(HardwareSelection, EmulatedWithScenarioBuildsItsBoard) {
    test_support::ScratchDir scratch("hardware");
    std::string path = scratch.File("via596.scn");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the selection reads it.
    std::ofstream(path) << "board via596\n";
    setenv("TORVIS_HARDWARE", "emulated", 1);
    setenv("TORVIS_SCENARIO", path.c_str(), 1);
    std::string error;
    ASSERT_TRUE(SelectHardwareFromEnvironment(&error)) << error;
    ASSERT_NE(ActiveBoard(), nullptr);
    EXPECT_EQ(ActiveBoard()->Kind(), BoardKind::VIA596);
}

TEST_F(HardwareSelection, ErrorsLeaveTheSelectionAlone) {
    auto board = std::make_shared<EmulatedBoard>(BoardKind::WINBOND);
    InstallBoard(board);
    std::string error;
    // The names are case-sensitive: a capital letter is enough for a refusal, and the message
    // quotes the value as given.
    setenv("TORVIS_HARDWARE", "Emulated", 1);
    EXPECT_FALSE(SelectHardwareFromEnvironment(&error));
    EXPECT_EQ(error, "TORVIS_HARDWARE must be \"host\", \"kernel\" or \"emulated\", not \"Emulated\"");
    test_support::ScratchDir scratch("hardware");
    std::string path = scratch.File("bad.scn");
    std::ofstream(path) << "board winbond\nVCore high\n";
    setenv("TORVIS_HARDWARE", "emulated", 1);
    setenv("TORVIS_SCENARIO", path.c_str(), 1);
    EXPECT_FALSE(SelectHardwareFromEnvironment(&error));
    EXPECT_EQ(error, path + ":2: not a number: \"high\"");
    // The very same object, not merely a board of the same kind.
    EXPECT_EQ(ActiveBoard(), board);
}

// A folder of its own for the configuration files, removed afterwards.
class SensorsConfig : public HardwareSelection {
protected:
    std::string Write(const char* name, const char* text) {
        std::string path = scratch.File(name);
        std::ofstream(path) << text;
        return path;
    }
    test_support::ScratchDir scratch{"sensors-conf"};
    // Initialised from scratch, so it must stay declared after it.
    const std::string dir = scratch.String();
};

TEST_F(SensorsConfig, HostAndKernelBothOpenTheKernelsSensors) {
    // Stays set for all three selections below, so the last one also shows that an emulated board
    // ignores it.
    setenv("TORVIS_SENSORS_CONFIG", Write("ok.conf", "chip \"nct6798-*\"\n    label in0 \"Vcore\"\n").c_str(), 1);
    std::string error;
    setenv("TORVIS_HARDWARE", "host", 1);
    ASSERT_TRUE(SelectHardwareFromEnvironment(&error)) << error;
    EXPECT_NE(ActiveKernelSensors(), nullptr);
    EXPECT_NE(dynamic_cast<LinuxPortBus*>(ActivePortBus().get()), nullptr);

    setenv("TORVIS_HARDWARE", "kernel", 1);
    ASSERT_TRUE(SelectHardwareFromEnvironment(&error)) << error;
    EXPECT_NE(ActiveKernelSensors(), nullptr);
    EXPECT_EQ(dynamic_cast<LinuxPortBus*>(ActivePortBus().get()), nullptr) << "the kernel's sensors alone";
    EXPECT_EQ(dynamic_cast<SysfsPciHost*>(ActivePciHost().get()), nullptr);
    // The bus is still there to be called, but it answers like an empty port, and the PCI host
    // reports itself absent. Callers need no null check for this mode.
    EXPECT_EQ(ActivePortBus()->In(WINBOND_INDEX_PORT), 0xFF);
    EXPECT_FALSE(ActivePciHost()->Present());

    setenv("TORVIS_HARDWARE", "emulated", 1);
    ASSERT_TRUE(SelectHardwareFromEnvironment(&error)) << error;
    EXPECT_EQ(ActiveKernelSensors(), nullptr) << "an emulated board has no kernel sensors";
}

// Files that cannot be parsed are checked on whole runs of torvis-read: after
// a failed parse libsensors cannot be initialised again in the same process.
TEST_F(SensorsConfig, UnreadableConfigurationIsFileLineZero) {
    // Only named, never created.
    const std::string missing = dir + "/missing.conf";
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {missing, missing + ":0: cannot open the sensors configuration (No such file or directory)"},
        {dir, dir + ":0: cannot read the sensors configuration (it is a directory, not a regular file)"},
        {dir + "/fifo.conf",
         dir + "/fifo.conf:0: cannot read the sensors configuration (it is a FIFO, not a regular file)"},
        {"/dev/null",
         "/dev/null:0: cannot read the sensors configuration (it is a character device, not a regular file)"},
    };
    // A FIFO without a writer: opening it must not wait for one.
    ASSERT_EQ(::mkfifo((dir + "/fifo.conf").c_str(), 0600), 0);
    auto board = std::make_shared<EmulatedBoard>(BoardKind::WINBOND);
    for (const char* hardware : {"host", "kernel"}) {
        for (const auto& c : cases) {
            // Installed anew for each case, so that a selection wrongly replaced in one case
            // cannot disturb the check in the next.
            InstallBoard(board);
            setenv("TORVIS_HARDWARE", hardware, 1);
            setenv("TORVIS_SENSORS_CONFIG", c.path.c_str(), 1);
            std::string error;
            EXPECT_FALSE(SelectHardwareFromEnvironment(&error)) << c.path;
            EXPECT_EQ(error, c.error) << hardware;
            EXPECT_EQ(ActiveBoard(), board) << "the selection stays";
        }
    }
}

// A backend handed out stays whole while its holder uses it, even when
// another selection replaces it and drops every other owner.
TEST_F(HardwareSelection, AHeldBackendOutlivesItsReplacement) {
    auto board = std::make_shared<EmulatedBoard>(BoardKind::WINBOND);
    // Watches the board without owning it, so expired() tells when the last owner has let go.
    std::weak_ptr<EmulatedBoard> watch = board;
    // Moved, not copied: a pointer left in the test would keep the board alive and hide a fault in
    // the ownership.
    InstallBoard(std::move(board));
    std::shared_ptr<PortBus> ports = ActivePortBus();
    std::shared_ptr<PciHost> pci = ActivePciHost();
    // Drops the selection's own hold. From here only ports and pci keep the board alive.
    InstallHostHardware();
    ASSERT_FALSE(watch.expired()) << "the selection took the backend away from its holder";
    EXPECT_NE(ActivePortBus(), ports);
    // The Winbond-class chip answers its presence test on the held bus.
    ports->Out(WINBOND_INDEX_PORT, 0x20);
    (void)ports->In(WINBOND_DATA_PORT);
    EXPECT_EQ(ports->In(WINBOND_INDEX_PORT), 0x20);
    EXPECT_TRUE(pci->Present());
    // Both handles share the ownership of one board, so it ends only when the second is released
    // too.
    ports.reset();
    pci.reset();
    EXPECT_TRUE(watch.expired()) << "the last holder's release ends the backend";
}

}  // namespace
