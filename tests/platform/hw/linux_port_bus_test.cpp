#include "platform/hw/linux_port_bus.h"

#include <gtest/gtest.h>

namespace {

// Without I/O permission the bus floats: reads give 0xFF, writes vanish.
// Where the process does hold the permission, real ports are not poked.
TEST(LinuxPortBus, WithoutPermissionReadsFloatHigh) {
    if (LinuxPortBus::Permitted(0x295)) GTEST_SKIP() << "this process may use the ports; not poking real hardware";
    LinuxPortBus bus;
    bus.Out(0x295, 0x20);
    EXPECT_EQ(bus.In(0x295), 0xFF);
    EXPECT_EQ(bus.In(0x296), 0xFF);
    EXPECT_FALSE(LinuxPortBus::Permitted(0x6040));
    EXPECT_EQ(bus.In(0x6040), 0xFF);
}

}  // namespace
