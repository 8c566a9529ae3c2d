/*
 * Runs the VIA monitor detection against a scripted PCI host and a recording port bus, so that
 * both the outcome and the exact calls can be checked. Detection scans for the 596 function first
 * and then the 686; for an instance it finds, it obtains the I/O base, makes sure the enable bit
 * is set and reads the first temperature through the ports, where zero means rejection. An
 * accepted instance is left in the globals viaBus, viaDevFunc, viaIoBase and viaState, which the
 * fixture resets around each test. Some tests call SetUp again in mid-body to start over with an
 * empty host and log.
 */
#include "sensors/via_detect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/hw/hardware.h"
#include "platform/hw/recording_port_bus.h"
#include "platform/hw/via_registers.h"
#include "platform/os/info_seg.h"
#include "sensors/port_gate.h"
#include "sensors/via_readout.h"
#include "tests/sensors/scripted_pci_host.h"

namespace {

// A PCI devFunc byte holds the device number in bits 7-3 and the function in bits 2-0: 7 x 8 + 3 =
// 0x3B.
constexpr uint8_t FN596 = 0x3B;  // device 7, function 3
constexpr uint8_t FN686 = 0x3C;  // device 7, function 4

class ViaDetectTest : public ::testing::Test {
protected:
    // Builds a new host and port bus each time, which also drops the scripted functions, failures
    // and call log of an earlier round. Tests that replace onWrite or fail rely on this to get the
    // defaults back.
    void SetUp() override {
        host = std::make_shared<ScriptedPciHost>();
        // Like the hardware: the base keeps bits 15-7 and reads bit 0 as 1.
        host->onWrite = [](uint8_t reg, uint32_t v) { return reg == VIA_BASE_REGISTER ? ((v & 0xFF80) | 1) : v; };
        ports = std::make_shared<RecordingPortBus>();
        InstallHardware(ports, host);
        viaIoBase = 0;
        viaBus = viaDevFunc = 0;
        viaState = {};
        // A fixed clock keeps the age of the register cache independent of real time.
        InfoSegSetFakeClock(5000);
    }
    void TearDown() override {
        InstallHostHardware();
        InfoSegUseRealClock();
        viaIoBase = 0;
        viaState = {};
    }
    // Find counts instances in the order they are added here. Configuration values are keyed by
    // bus and devFunc, so two instances with the same devFunc need different buses to have values
    // of their own.
    void AddFunction(uint16_t device, uint8_t devFunc, uint32_t base, uint32_t enable, uint8_t bus = 0) {
        host->functions.push_back({VIA_VENDOR, device, bus, devFunc});
        host->config[{bus, devFunc, VIA_BASE_REGISTER}] = base;
        host->config[{bus, devFunc, VIA_ENABLE_REGISTER}] = enable;
    }
    // The monitor at base answers its first temperature register with this.
    void Temperature(uint16_t base, uint8_t high) {
        // The raw reading is the high byte shifted left by two plus two low bits from 0x4B. With
        // those at zero, 0x80 gives 512, and a high byte of 0 gives the reading 0 that detection
        // rejects.
        ports->Default(static_cast<uint16_t>(base + 0x20), high);
        ports->Default(static_cast<uint16_t>(base + 0x4B), 0x00);
    }

    std::shared_ptr<ScriptedPciHost> host;
    std::shared_ptr<RecordingPortBus> ports;
};

TEST_F(ViaDetectTest, AssignedAndEnabledFunctionIsAcceptedWithoutWrites) {
    AddFunction(VIA_686_MONITOR, FN686, 0xE001, 0x0001);
    Temperature(0xE000, 0x80);
    EXPECT_TRUE(DetectViaMonitor());
    EXPECT_EQ(viaIoBase, 0xE000);
    EXPECT_EQ(viaDevFunc, FN686);
    EXPECT_EQ(viaState.rawTemps[0] >> 2, 0x80);
    // Comparing the whole log also proves that nothing was written. Bit 0 of the base word is a
    // flag, so 0xE001 yields the base 0xE000.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"find 1106:3050 #0", "find 1106:3057 #0", "read 00:3C 70/2",
                                                     "read 00:3C 74/2"}));
}

TEST_F(ViaDetectTest, UnassignedBaseGetsTheDefaultAndTheReReadDecides) {
    AddFunction(VIA_596_MONITOR, FN596, 0x0000, 0x0001);
    Temperature(0x6000, 0x40);
    uint16_t base = 0;
    uint8_t bus = 0, devFunc = 0;
    ASSERT_EQ(PciFindDevice(VIA_VENDOR, VIA_596_MONITOR, 0, bus, devFunc), 0);
    // GetViaMonitorBase takes its target from these globals, not from arguments, so they must be
    // set before it is called directly.
    viaBus = bus;
    viaDevFunc = devFunc;
    EXPECT_TRUE(GetViaMonitorBase(base));
    EXPECT_EQ(base, 0x6000) << "the re-read 0x6001 is masked";
    EXPECT_EQ(host->calls, (std::vector<std::string>{"find 1106:3050 #0", "read 00:3B 70/2",
                                                     "write 00:3B 70/2 00006000", "read 00:3B 70/2"}));
}

TEST_F(ViaDetectTest, BaseFailuresLeaveTheBaseAndReportFalse) {
    AddFunction(VIA_596_MONITOR, FN596, 0x0000, 0x0001);
    viaDevFunc = FN596;
    // Which call of the assignment fails: the first read, the write, the re-read.
    for (int failing : {0, 1, 2}) {
        // Each round must start unassigned: a base left by a write that went through would end the
        // call after its first read, and the later failures would not be reached.
        host->config[{0, FN596, VIA_BASE_REGISTER}] = 0;
        int call = 0;
        // The counter numbers the calls from 0, so failing 1 lets the read pass and breaks the
        // write, leaving the counter at 2.
        host->fail = [&](const std::string&) -> PciStatus { return call++ == failing ? 0x88 : 0; };
        // A recognisable value, to show that the output is untouched on failure.
        uint16_t base = 0x1234;
        EXPECT_FALSE(GetViaMonitorBase(base)) << "failing call " << failing;
        EXPECT_EQ(base, 0x1234);
        EXPECT_EQ(call, failing + 1) << "nothing more is tried after a failure";
    }
}

TEST_F(ViaDetectTest, BaseStillZeroAfterAssignmentIsObtainedButTheInstanceIsRejected) {
    AddFunction(VIA_686_MONITOR, FN686, 0x0000, 0x0001);
    host->onWrite = [](uint8_t, uint32_t) { return 0u; };  // the register does not take the base
    uint16_t base = 0x1111;
    viaDevFunc = FN686;
    // True means only that the register could be read, not that the base is usable. Callers must
    // check for zero themselves.
    EXPECT_TRUE(GetViaMonitorBase(base));
    EXPECT_EQ(base, 0);
    host->calls.clear();
    EXPECT_FALSE(DetectViaMonitor());
    // With base 0 the first temperature register would be port 0x20, which on a PC belongs to the
    // interrupt controller.
    EXPECT_TRUE(ports->Events().empty()) << "no monitor read without a base";
}

TEST_F(ViaDetectTest, EnableBitClearIsWrittenOnceAndTheReReadDecides) {
    AddFunction(VIA_686_MONITOR, FN686, 0x6001, 0x0000);
    Temperature(0x6000, 0x50);
    EXPECT_TRUE(DetectViaMonitor());
    int writes74 = 0;
    // rfind with position 0 can match only at the start, so this is a prefix test, and the boolean
    // adds 0 or 1.
    for (const std::string& c : host->calls) writes74 += c.rfind("write 00:3C 74/2", 0) == 0;
    EXPECT_EQ(writes74, 1);
    EXPECT_NE(std::find(host->calls.begin(), host->calls.end(), "write 00:3C 74/2 00000001"), host->calls.end());

    // A function that ignores the write stays disabled and is passed over.
    SetUp();
    AddFunction(VIA_686_MONITOR, FN686, 0x6001, 0x0000);
    Temperature(0x6000, 0x50);
    // Replaces the hook that mimics the base register; that is harmless here because the base is
    // already assigned and is not written.
    host->onWrite = [](uint8_t reg, uint32_t v) { return reg == VIA_ENABLE_REGISTER ? 0u : v; };
    EXPECT_FALSE(DetectViaMonitor());
    EXPECT_TRUE(ports->Events().empty());
}

TEST_F(ViaDetectTest, FailedEnableWriteAndReReadKeepTheEarlierValue) {
    AddFunction(VIA_686_MONITOR, FN686, 0x6001, 0x0000);
    Temperature(0x6000, 0x50);
    int reads74 = 0;
    host->fail = [&](const std::string& call) -> PciStatus {
        if (call.rfind("write 00:3C 74", 0) == 0) return 0x88;
        // The first read of the enable register passes and the second fails. The counter moves
        // only for reads of this register, because the prefix is tested first.
        if (call.rfind("read 00:3C 74", 0) == 0 && reads74++ == 1) return 0x88;
        return 0;
    };
    EXPECT_FALSE(DetectViaMonitor()) << "the enable value read first (bit 0 clear) decides";
}

TEST_F(ViaDetectTest, Both596And686PresentTakesThe596) {
    AddFunction(VIA_596_MONITOR, FN596, 0x6001, 0x0001);
    AddFunction(VIA_686_MONITOR, FN686, 0xE001, 0x0001);
    Temperature(0x6000, 0x70);
    Temperature(0xE000, 0x70);
    EXPECT_TRUE(DetectViaMonitor());
    EXPECT_EQ(viaDevFunc, FN596);
    EXPECT_EQ(viaIoBase, 0x6000);
    // The 686 device number appears only in find lines, so its absence shows that the second scan
    // did not start once the 596 was accepted.
    for (const std::string& c : host->calls) EXPECT_EQ(c.find("3057"), std::string::npos) << c;
}

TEST_F(ViaDetectTest, InstanceReadingZeroTemperatureIsPassedOver) {
    AddFunction(VIA_686_MONITOR, FN686, 0x6001, 0x0001, 0);
    AddFunction(VIA_686_MONITOR, FN686, 0x7001, 0x0001, 1);
    Temperature(0x6000, 0x00);
    Temperature(0x7000, 0x66);
    EXPECT_TRUE(DetectViaMonitor());
    EXPECT_EQ(viaBus, 1);
    EXPECT_EQ(viaIoBase, 0x7000);
    // The rejected instance does not end the scan: the search goes on with the next index of the
    // same device.
    EXPECT_NE(std::find(host->calls.begin(), host->calls.end(), "find 1106:3057 #1"), host->calls.end());
}

TEST_F(ViaDetectTest, ConfigurationFailureOnOneInstanceMovesToTheNext) {
    AddFunction(VIA_686_MONITOR, FN686, 0x6001, 0x0001, 0);
    AddFunction(VIA_686_MONITOR, FN686, 0x7001, 0x0001, 1);
    Temperature(0x6000, 0x66);
    Temperature(0x7000, 0x66);
    for (const char* failing : {"read 00:3C 70", "read 00:3C 74"}) {
        // The prefix includes bus 00, so only the first instance fails and the one on bus 01
        // answers normally.
        host->fail = [failing](const std::string& call) -> PciStatus { return call.rfind(failing, 0) == 0 ? 0x88 : 0; };
        // Cleared so that the 1 expected below must come from this round and not from the one
        // before.
        viaBus = 0;
        EXPECT_TRUE(DetectViaMonitor()) << failing;
        EXPECT_EQ(viaBus, 1) << failing;
        EXPECT_EQ(viaIoBase, 0x7000) << failing;
    }
}

TEST_F(ViaDetectTest, MissingDriverOrFailingFindEndsBothScans) {
    AddFunction(VIA_686_MONITOR, FN686, 0x6001, 0x0001);
    Temperature(0x6000, 0x66);
    host->present = false;
    // Zero means an instance was accepted and non-zero that none was. The empty log below shows
    // that the driver's presence is checked before the first find.
    EXPECT_EQ(ScanViaFunction(VIA_VENDOR, VIA_686_MONITOR), 1);
    EXPECT_FALSE(DetectViaMonitor());
    EXPECT_TRUE(host->calls.empty());

    host->present = true;
    host->fail = [](const std::string& call) -> PciStatus { return call.rfind("find", 0) == 0 ? 0x86 : 0; };
    EXPECT_FALSE(DetectViaMonitor());
    // A failed find ends its own scan at index 0 without trying further indexes, yet the scan for
    // the other device still runs.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"find 1106:3050 #0", "find 1106:3057 #0"}));
}

TEST_F(ViaDetectTest, ScanEndsAfterIndex255WhenTheFindNeverRunsOut) {
    // Every index finds a function whose monitor reads 0: nothing is ever accepted.
    for (int i = 0; i < 300; ++i) host->functions.push_back({VIA_VENDOR, VIA_596_MONITOR, 0, FN596});
    host->config[{0, FN596, VIA_BASE_REGISTER}] = 0x6001;
    host->config[{0, FN596, VIA_ENABLE_REGISTER}] = 0x0001;
    Temperature(0x6000, 0x00);
    EXPECT_NE(ScanViaFunction(VIA_VENDOR, VIA_596_MONITOR), 0);
    int finds = 0;
    for (const std::string& c : host->calls) finds += c.rfind("find", 0) == 0;
    EXPECT_EQ(finds, 256);
}

}  // namespace

namespace {

// What DetectViaMonitor says on its error stream, and its result.
std::pair<bool, std::string> DetectSaying() {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* errors = open_memstream(&buffer, &size);
    EXPECT_NE(errors, nullptr);
    const bool found = DetectViaMonitor(errors);
    // The stream must be closed before buffer and size are read, since open_memstream guarantees
    // them only after a flush or close. The buffer then belongs to the caller, hence the free.
    std::fclose(errors);
    std::string said(buffer, size);
    std::free(buffer);
    return {found, said};
}

// A tree that cannot be read is said on stderr; one without the function,
// or without the driver, is the quiet "no chip" it always was.
TEST_F(ViaDetectTest, AnUnreadablePciTreeIsSaidAndAnEmptyOneIsNot) {
    const std::string unreadable = "Cannot read the PCI configuration space: no VIA monitor can be looked for\n";
    struct Case {
        const char* name;
        bool present;
        PciStatus findStatus;  // of every find; PCI_OK: the tree answers "not found"
        const char* said;
    };
    // Only PCI_ACCESS_FAILED is reported. PCI_BAD_REGISTER also makes every find fail, but is as
    // quiet as a missing device.
    const Case cases[] = {
        {"no function", true, PCI_OK, ""},
        {"no driver", false, PCI_OK, ""},
        {"unreadable tree", true, PCI_ACCESS_FAILED, unreadable.c_str()},
        {"bad register", true, PCI_BAD_REGISTER, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host->present = c.present;
        const PciStatus status = c.findStatus;
        host->fail = [status](const std::string& call) {
            return call.rfind("find", 0) == 0 ? status : PciStatus{PCI_OK};
        };
        const auto [found, said] = DetectSaying();
        EXPECT_FALSE(found);
        EXPECT_EQ(said, c.said);
        EXPECT_TRUE(ports->Events().empty());
    }
    // Found on the second scan after the first met an unreadable tree: no word.
    SetUp();
    AddFunction(VIA_686_MONITOR, FN686, 0xE001, 0x0001);
    Temperature(0xE000, 0x80);
    // Only the 596 search fails. The failure must not be announced at once, because the 686 scan
    // that follows may still find a monitor.
    host->fail = [](const std::string& call) {
        return call.rfind("find 1106:3050", 0) == 0 ? PciStatus{PCI_ACCESS_FAILED} : PciStatus{PCI_OK};
    };
    const auto [found, said] = DetectSaying();
    EXPECT_TRUE(found);
    EXPECT_EQ(said, "");
}

}  // namespace
