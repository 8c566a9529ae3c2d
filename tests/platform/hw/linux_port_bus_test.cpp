/*
 * Checks raw port access as an unprivileged process sees it, and the search for a kernel driver
 * that already holds a range of ports. The search is tested first on plain text in the format of
 * the ioports file, then through a bus object given the path of such a file. The permission test
 * skips itself where the ports are really usable, so the outcome does not depend on who runs it.
 */
#include "platform/hw/linux_port_bus.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>

#include "platform/hw/winbond_registers.h"

namespace {

// Without I/O permission the bus floats: reads give 0xFF, writes vanish.
// Where the process does hold the permission, real ports are not poked.
TEST(LinuxPortBus, WithoutPermissionReadsFloatHigh) {
    if (LinuxPortBus::Permitted(WINBOND_INDEX_PORT))
        GTEST_SKIP() << "this process may use the ports; not poking real hardware";
    LinuxPortBus bus;
    // The write must be dropped before it reaches a port instruction, which would end an
    // unprivileged process with a fault.
    bus.Out(WINBOND_INDEX_PORT, 0x20);
    EXPECT_EQ(bus.In(WINBOND_INDEX_PORT), 0xFF);
    EXPECT_EQ(bus.In(WINBOND_DATA_PORT), 0xFF);
    EXPECT_FALSE(LinuxPortBus::Permitted(0x6040));
    EXPECT_EQ(bus.In(0x6040), 0xFF);
}

// Both ends of an entry must lie in 0x290 to 0x297, limits included. So 0295-0296 counts, while
// 0290-029f runs past the end and 028f-0290 starts too early.
TEST(LinuxPortBus, IoportsListADriverOnlyForAnEntryWithinTheRange) {
    const struct {
        const char* what;
        const char* text;
        bool held;
    } cases[] = {
        {"a driver nested in the firmware's reservation",
         "0000-0cf7 : PCI Bus 0000:00\n  0290-029f : pnp 00:05\n    0295-0296 : nct6775\n", true},
        {"a driver claiming the whole range", "0290-0297 : w83781d\n", true},
        {"the range's first and last ports", "  0290-0290 : a\n", true},
        {"", "  0297-0297 : b\n", true},
        {"bus windows and reservations alone", "0000-0cf7 : PCI Bus 0000:00\n  0290-029f : pnp 00:05\n", false},
        {"neighbours", "  0288-028f : x\n  0298-029f : y\n  028f-0290 : straddles\n", false},
        {"the zeroed ranges an unprivileged reader sees", "  0000-0000 : nct6775\n", false},
        {"lines that are no entries", "nct6775\n0295 : nct6775\n0296-0295 : backwards\n\n", false},
        {"no text", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IoportsListDriverWithin(c.text, 0x290, 0x297), c.held) << c.what << c.text;
}

TEST(LinuxPortBus, HeldByKernelDriverReadsTheIoportsFile) {
    char dir[] = "/tmp/torvis-ioports-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/ioports";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // bus reads it.
    std::ofstream(path) << "0000-0cf7 : PCI Bus 0000:00\n  0295-0296 : nct6775\n";
    EXPECT_TRUE(LinuxPortBus(path).HeldByKernelDriver(0x290, 0x297));
    EXPECT_FALSE(LinuxPortBus(path).HeldByKernelDriver(0x2A0, 0x2A7));
    std::ofstream(path) << "0000-0cf7 : PCI Bus 0000:00\n";
    EXPECT_FALSE(LinuxPortBus(path).HeldByKernelDriver(0x290, 0x297)) << "read anew";
    std::remove(path.c_str());
    EXPECT_FALSE(LinuxPortBus(path).HeldByKernelDriver(0x290, 0x297)) << "no file, no driver";
    rmdir(dir);
}

}  // namespace
