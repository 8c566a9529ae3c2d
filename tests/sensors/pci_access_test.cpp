/*
 * Runs the PCI configuration calls against a scripted host that answers from a list of functions
 * and a map of register values and logs each request as text. The tests check the returned status,
 * whether the output variables were touched, and the log, which shows what was really sent. Each
 * test gets a fresh host, and afterwards the count of open devices must be back at zero.
 */
#include "sensors/pci_access.h"

#include <gtest/gtest.h>

#include "platform/hw/hardware.h"
#include "platform/hw/via_registers.h"
#include "platform/os/dos_device.h"
#include "tests/sensors/scripted_pci_host.h"

namespace {

class PciAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_shared<ScriptedPciHost>();
        // Only the first entry matches the VIA search, so index 0 finds it and index 1 is already
        // past the end. Its 0x3C packs device 7 and function 4, as 7 * 8 + 4 = 60.
        host->functions = {{VIA_VENDOR, VIA_686_MONITOR, 0x00, 0x3C}, {0x8086, 0x1237, 0x00, 0x00}};
        InstallHardware(nullptr, host);
    }
    void TearDown() override {
        InstallHostHardware();
        EXPECT_EQ(DosOpenDeviceCount(), 0u) << "every request closes the driver again";
    }
    std::shared_ptr<ScriptedPciHost> host;
};

TEST_F(PciAccessTest, WithoutTheDriverEveryOperationReturnsOneAndChangesNothing) {
    host->present = false;
    // Values that differ from the host's answers, so that a stray write to an output would show.
    uint8_t bus = 0x77, devFunc = 0x66;
    uint32_t value = 0x12345678;
    EXPECT_EQ(OemHelperOpen(), 0u);
    EXPECT_EQ(PciFindDevice(VIA_VENDOR, VIA_686_MONITOR, 0, bus, devFunc), 1);
    EXPECT_EQ(PciReadConfig(0, 0x3C, VIA_BASE_REGISTER, 2, value), 1);
    EXPECT_EQ(PciReadConfigWord(0, 0x3C, VIA_BASE_REGISTER, value), 1);
    EXPECT_EQ(PciWriteConfigWord(0, 0x3C, VIA_BASE_REGISTER, 0x6000), 1);
    EXPECT_EQ(bus, 0x77);
    EXPECT_EQ(devFunc, 0x66);
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_TRUE(host->calls.empty()) << "no request is issued";
}

TEST_F(PciAccessTest, FindCopiesBusAndDeviceFunctionOnlyOnSuccess) {
    uint8_t bus = 9, devFunc = 9;
    EXPECT_EQ(PciFindDevice(VIA_VENDOR, VIA_686_MONITOR, 0, bus, devFunc), 0);
    EXPECT_EQ(bus, 0);
    EXPECT_EQ(devFunc, 0x3C);
    // New values before the failing search, so that outputs left alone cannot be mistaken for the
    // first result.
    bus = 5;
    devFunc = 6;
    EXPECT_NE(PciFindDevice(VIA_VENDOR, VIA_686_MONITOR, 1, bus, devFunc), 0) << "past the last matching function";
    EXPECT_EQ(bus, 5);
    EXPECT_EQ(devFunc, 6);
    EXPECT_EQ(host->calls, (std::vector<std::string>{"find 1106:3057 #0", "find 1106:3057 #1"}));
}

TEST_F(PciAccessTest, WordReadStoresTheWholeValueField) {
    // The upper half is filled on purpose. A read of size 2 still stores all 32 bits, so a caller
    // who wants only the word 0x6001 has to mask it.
    host->config[{0, 0x3C, VIA_BASE_REGISTER}] = 0xABCD6001;
    uint32_t value = 0;
    EXPECT_EQ(PciReadConfigWord(0, 0x3C, VIA_BASE_REGISTER, value), 0);
    EXPECT_EQ(value, 0xABCD6001u);
    EXPECT_EQ(host->calls.back(), "read 00:3C 70/2");
    EXPECT_EQ(PciReadConfig(0, 0x3C, VIA_BASE_REGISTER, 4, value), 0);
    EXPECT_EQ(host->calls.back(), "read 00:3C 70/4");
}

TEST_F(PciAccessTest, WordWriteSendsSizeTwoAndTheValueWithZeroUpperHalf) {
    EXPECT_EQ(PciWriteConfigWord(0, 0x3C, VIA_BASE_REGISTER, 0x6000), 0);
    EXPECT_EQ(host->calls.back(), "write 00:3C 70/2 00006000");
    EXPECT_EQ(PciWriteConfig(0, 0x3C, 0x40, 1, 0x5A), 0);
    EXPECT_EQ(host->calls.back(), "write 00:3C 40/1 0000005A");
}

TEST_F(PciAccessTest, FailedRequestsPassANonZeroStatusAndLeaveOutputs) {
    // The hook makes each request fail after it has been logged, hence the three calls counted
    // below; a missing driver logs none.
    host->fail = [](const std::string&) { return PciStatus{PCI_ACCESS_FAILED}; };
    uint8_t bus = 1, devFunc = 2;
    uint32_t value = 3;
    EXPECT_NE(PciFindDevice(VIA_VENDOR, VIA_686_MONITOR, 0, bus, devFunc), 0);
    EXPECT_NE(PciReadConfigWord(0, 0x3C, VIA_BASE_REGISTER, value), 0);
    EXPECT_NE(PciWriteConfigWord(0, 0x3C, VIA_BASE_REGISTER, 0x6000), 0);
    EXPECT_EQ(bus, 1);
    EXPECT_EQ(devFunc, 2);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(host->calls.size(), 3u);
}

// The reply's status byte keeps a tree without the function apart from one
// that cannot be read; the call's own status is the same for both.
TEST_F(PciAccessTest, FindHandsBackTheStatusByteOfTheReply) {
    struct Case {
        const char* name;
        PciStatus hostStatus;
        uint8_t index;
        uint8_t answer;
    };
    // In the second row the host itself reports success; index 5 lies past the only match, and
    // that produces the answer.
    const Case cases[] = {
        {"found", PCI_OK, 0, 0},
        {"not found", PCI_OK, 5, PCI_DEVICE_NOT_FOUND},
        {"unreadable", PCI_ACCESS_FAILED, 0, PCI_ACCESS_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PciStatus status = c.hostStatus;
        host->fail = [status](const std::string&) { return status; };
        // 0xEE is none of the expected answers, so a reply that never arrives is noticed.
        uint8_t bus = 0, devFunc = 0, answer = 0xEE;
        const PciStatus rc = PciFindDevice(VIA_VENDOR, VIA_686_MONITOR, c.index, bus, devFunc, &answer);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(rc == 0, c.answer == 0);
    }
    // The failure hook of the last row is still set, but without the driver no request gets as far
    // as the hook.
    host->present = false;
    uint8_t bus = 0, devFunc = 0, answer = 0xEE;
    EXPECT_EQ(PciFindDevice(VIA_VENDOR, VIA_686_MONITOR, 0, bus, devFunc, &answer), 1);
    EXPECT_EQ(answer, 0xEE) << "no reply without the driver";
}

}  // namespace
