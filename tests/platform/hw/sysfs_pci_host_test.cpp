/*
 * Tests PCI access through a folder tree shaped like sysfs, where a function is a folder named by
 * its address and holds vendor, device and config files. Most tests build such a tree in a scratch
 * folder, make a host on it, find a function by its ids and an index, and use the returned bus and
 * device-function numbers for configuration reads or writes. Status codes matter as much as
 * values, since a device that is absent and one that cannot be examined are different answers. One
 * test uses the machine's real tree and skips where there is none.
 */
#include "platform/hw/sysfs_pci_host.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/hw/via_registers.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

// A small sysfs-like tree in a temporary directory.
class SysfsFixture : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. With an empty root, the paths built
    // from it would start at the top of the real file system.
    void SetUp() override { ASSERT_FALSE(root.empty()); }

    // The ids go into text files as given, so a test can write nonsense there. The config file is
    // zero apart from the listed bytes and does not receive the ids by itself; a test that reads
    // them back must pass them in bytes. Size 0 means no config file.
    void AddFunction(const std::string& name, const char* vendor, const char* device, size_t configSize,
                     std::map<int, uint8_t> bytes = {}) {
        fs::create_directories(root + "/" + name);
        std::ofstream(root + "/" + name + "/vendor") << vendor << "\n";
        std::ofstream(root + "/" + name + "/device") << device << "\n";
        if (configSize == 0) return;
        std::string config(configSize, '\0');
        // Offsets must be below configSize, as the string is not grown here.
        for (auto [offset, value] : bytes) config[offset] = static_cast<char>(value);
        std::ofstream(root + "/" + name + "/config", std::ios::binary) << config;
    }
    test_support::ScratchDir scratch{"sysfs"};
    // Initialised from scratch, so it must stay declared after it.
    std::string root = scratch.String();
};

TEST_F(SysfsFixture, FindCountsMatchingFunctionsInAddressOrder) {
    // Created out of order; the find must still go by bus, device, function.
    AddFunction("0000:01:00.4", "0x1106", "0x3057", 256);
    AddFunction("0000:00:07.4", "0x1106", "0x3057", 256);
    AddFunction("0000:00:07.0", "0x1106", "0x0686", 256);
    AddFunction("0000:00:1f.3", "0x8086", "0x3057", 256);
    fs::create_directories(root + "/not-a-function");
    AddFunction("0000:00:09.0", "garbage", "0x3057", 256);
    SysfsPciHost host(root);
    EXPECT_TRUE(host.Present());
    // Neither expected bus is 0xEE, so a find that reports success without setting the numbers is
    // noticed.
    uint8_t bus = 0xEE, devFunc = 0xEE;
    // Index 0 is 00:07.4 although 01:00.4 was created first. The other entries each miss in one
    // way: another device id, another vendor, a folder name that is no address, and a vendor text
    // that is not a number.
    ASSERT_EQ(host.Find(VIA_VENDOR, VIA_686_MONITOR, 0, bus, devFunc), PCI_OK);
    EXPECT_EQ(bus, 0);
    EXPECT_EQ(devFunc, PciDevFunc(7, 4));
    ASSERT_EQ(host.Find(VIA_VENDOR, VIA_686_MONITOR, 1, bus, devFunc), PCI_OK);
    EXPECT_EQ(bus, 1);
    EXPECT_EQ(devFunc, PciDevFunc(0, 4));
    // A failed find must leave the caller's numbers as they were.
    bus = devFunc = 0x55;
    EXPECT_NE(host.Find(VIA_VENDOR, VIA_686_MONITOR, 2, bus, devFunc), PCI_OK) << "past the last one";
    EXPECT_EQ(bus, 0x55);
    EXPECT_NE(host.Find(VIA_VENDOR, VIA_596_MONITOR, 0, bus, devFunc), PCI_OK);
}

TEST_F(SysfsFixture, FunctionsOfALaterDomainAreFoundOnlyWhereTheirNumbersAreFree) {
    // The config bytes repeat the ids in little-endian order, 0x86 0x80 for 0x8086, so a read
    // shows which function's file was reached.
    AddFunction("0000:00:07.4", "0x8086", "0x1234", 256, {{0x00, 0x86}, {0x01, 0x80}});
    AddFunction("0001:00:07.4", "0x1106", "0x3057", 256, {{0x00, 0x06}, {0x01, 0x11}});
    AddFunction("0001:00:08.4", "0x1106", "0x3057", 256, {{0x00, 0x06}, {0x01, 0x11}});
    SysfsPciHost host(root);
    uint8_t bus = 0xEE, devFunc = 0xEE;
    // The first match shares its numbers with a function of domain 0, whose
    // configuration its reads and writes would reach: it is not offered.
    ASSERT_EQ(host.Find(VIA_VENDOR, VIA_686_MONITOR, 0, bus, devFunc), PCI_OK);
    EXPECT_EQ(devFunc, PciDevFunc(8, 4));
    uint32_t ids = 0;
    ASSERT_EQ(host.ReadConfig(bus, devFunc, 0x00, 2, ids), PCI_OK);
    EXPECT_EQ(ids, 0x1106u);
    // The hidden function does not use up an index, so one match is all there is.
    EXPECT_NE(host.Find(VIA_VENDOR, VIA_686_MONITOR, 1, bus, devFunc), PCI_OK);
    ASSERT_EQ(host.Find(0x8086, 0x1234, 0, bus, devFunc), PCI_OK);
    EXPECT_EQ(devFunc, PciDevFunc(7, 4));
}

TEST_F(SysfsFixture, ReadsAndWritesLittleEndianConfigBytes) {
    // The lowest address holds the lowest byte: 01 E0 reads as 0xE001, and 01 E0 34 12 as
    // 0x1234E001.
    AddFunction("0000:00:07.4", "0x1106", "0x3057", 256, {{0x70, 0x01}, {0x71, 0xE0}, {0x72, 0x34}, {0x73, 0x12}});
    SysfsPciHost host(root);
    const uint8_t fn = PciDevFunc(7, 4);
    uint32_t v = 0;
    ASSERT_EQ(host.ReadConfig(0, fn, VIA_BASE_REGISTER, 2, v), PCI_OK);
    EXPECT_EQ(v, 0xE001u);
    ASSERT_EQ(host.ReadConfig(0, fn, VIA_BASE_REGISTER, 4, v), PCI_OK);
    EXPECT_EQ(v, 0x1234E001u);
    ASSERT_EQ(host.ReadConfig(0, fn, 0x71, 1, v), PCI_OK);
    EXPECT_EQ(v, 0xE0u);
    // The value is wider than the write, and 0xBEEF must be dropped. The four-byte read that
    // follows would show it in the upper half, which started as zero.
    ASSERT_EQ(host.WriteConfig(0, fn, VIA_ENABLE_REGISTER, 2, 0xBEEF0001), PCI_OK);
    ASSERT_EQ(host.ReadConfig(0, fn, VIA_ENABLE_REGISTER, 4, v), PCI_OK);
    EXPECT_EQ(v, 0x0001u) << "a word write touches two bytes only";
}

TEST_F(SysfsFixture, UnusableRequestsFailWithoutChangingTheValue) {
    AddFunction("0000:00:07.4", "0x1106", "0x3057", 64);  // what an unprivileged reader sees
    AddFunction("0000:00:07.3", "0x1106", "0x3050", 0);   // no config file at all
    SysfsPciHost host(root);
    uint32_t v = 0xCAFE;
    EXPECT_NE(host.ReadConfig(0, PciDevFunc(7, 4), VIA_BASE_REGISTER, 2, v), PCI_OK) << "beyond the readable part";
    // Bytes 0x3E and 0x3F are the last two of the 64, so this read just fits. It sets v, which is
    // why v is reset before the next failures.
    EXPECT_EQ(host.ReadConfig(0, PciDevFunc(7, 4), 0x3E, 2, v), PCI_OK);
    v = 0xCAFE;
    EXPECT_NE(host.ReadConfig(0, PciDevFunc(7, 4), 0x10, 3, v), PCI_OK) << "size 3";
    // Four bytes from 0xFE would end at 0x101, beyond the 256 bytes of the header.
    EXPECT_NE(host.ReadConfig(0, PciDevFunc(7, 4), 0xFE, 4, v), PCI_OK) << "past the header";
    EXPECT_NE(host.ReadConfig(0, PciDevFunc(7, 3), 0x00, 2, v), PCI_OK);
    EXPECT_NE(host.WriteConfig(0, PciDevFunc(7, 3), VIA_BASE_REGISTER, 2, 0x6000), PCI_OK);
    EXPECT_NE(host.ReadConfig(2, PciDevFunc(7, 4), 0x00, 2, v), PCI_OK) << "no such function";
    // Checked once for all the failed reads since the reset, so a new successful read must not be
    // put between them.
    EXPECT_EQ(v, 0xCAFEu);
    EXPECT_FALSE(SysfsPciHost(root + "/missing").Present());
}

// "Absent" and "cannot be read" are told apart: a missing tree or function
// is PCI_DEVICE_NOT_FOUND, a tree or id file that is there but cannot be read
// is PCI_ACCESS_FAILED. A symbolic link that points at itself and an id
// "file" that is a directory cannot be read whoever runs the test.
TEST_F(SysfsFixture, AnUnreadableTreeIsAnAccessFailureNotAMissingDevice) {
    AddFunction("0000:00:07.4", "0x1106", "0x3057", 256);
    // The target is relative to the link's own folder, so the link names itself and resolving it
    // fails with an error other than "not found".
    fs::create_symlink("loop", root + "/loop");
    uint8_t bus = 0x55, devFunc = 0x55;
    uint32_t v = 0xCAFE;

    SysfsPciHost missing(root + "/missing");
    EXPECT_FALSE(missing.Present());
    EXPECT_EQ(missing.Find(VIA_VENDOR, VIA_686_MONITOR, 0, bus, devFunc), PCI_DEVICE_NOT_FOUND);
    EXPECT_EQ(missing.ReadConfig(0, PciDevFunc(7, 4), 0x00, 2, v), PCI_DEVICE_NOT_FOUND);

    SysfsPciHost unreadable(root + "/loop");
    // If this were false, a caller that asks Present first would take an unreadable tree for a
    // machine without PCI.
    EXPECT_TRUE(unreadable.Present()) << "the tree is there; its requests must say why they fail";
    EXPECT_EQ(unreadable.Find(VIA_VENDOR, VIA_686_MONITOR, 0, bus, devFunc), PCI_ACCESS_FAILED);
    EXPECT_EQ(unreadable.ReadConfig(0, PciDevFunc(7, 4), 0x00, 2, v), PCI_ACCESS_FAILED);
    EXPECT_EQ(unreadable.WriteConfig(0, PciDevFunc(7, 4), VIA_BASE_REGISTER, 2, 0x6000), PCI_ACCESS_FAILED);
    EXPECT_EQ(bus, 0x55);
    EXPECT_EQ(v, 0xCAFEu);

    // The tree holding the looping link is itself readable, so a stray entry that is no function
    // must not turn "not found" into an access failure.
    SysfsPciHost host(root);
    EXPECT_EQ(host.Find(VIA_VENDOR, VIA_596_MONITOR, 0, bus, devFunc), PCI_DEVICE_NOT_FOUND);
    EXPECT_EQ(host.ReadConfig(0, PciDevFunc(7, 3), 0x00, 2, v), PCI_DEVICE_NOT_FOUND);
}

TEST_F(SysfsFixture, AFunctionWhoseIdsCannotBeReadSpoilsEveryAnswerAfterIt) {
    struct Case {
        const char* what;
        const char* brokenFile;  // of 0000:00:05.0; nullptr: none
        bool brokenIsDirectory;  // else the file is missing
        // Expected results for index 0, 1 and 2. The first match, 04.0, comes before the broken
        // function and the second, 06.0, after it; index 2 has no match.
        PciStatus first, second, absent;
    };
    const Case cases[] = {
        {"all readable", nullptr, false, PCI_OK, PCI_OK, PCI_DEVICE_NOT_FOUND},
        // A function that is going away (its files already gone) is skipped.
        {"vendor missing", "vendor", false, PCI_OK, PCI_OK, PCI_DEVICE_NOT_FOUND},
        // It could be the match, so neither a later match nor "none" is sure.
        {"vendor unreadable", "vendor", true, PCI_OK, PCI_ACCESS_FAILED, PCI_ACCESS_FAILED},
        {"device unreadable", "device", true, PCI_OK, PCI_ACCESS_FAILED, PCI_ACCESS_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one root, so it is emptied to keep the damage of one case out of the
        // next.
        fs::remove_all(root);
        fs::create_directories(root);
        AddFunction("0000:00:04.0", "0x1106", "0x3057", 256);
        AddFunction("0000:00:05.0", "0x8086", "0x1234", 256);
        AddFunction("0000:00:06.0", "0x1106", "0x3057", 256);
        if (c.brokenFile) {
            std::string path = root + "/0000:00:05.0/" + c.brokenFile;
            fs::remove(path);
            // A directory under the file's name exists but gives no bytes when read, even to root,
            // whom file permissions would not stop.
            if (c.brokenIsDirectory) fs::create_directory(path);
        }
        SysfsPciHost host(root);
        uint8_t bus = 0, devFunc = 0;
        EXPECT_EQ(host.Find(VIA_VENDOR, VIA_686_MONITOR, 0, bus, devFunc), c.first);
        EXPECT_EQ(host.Find(VIA_VENDOR, VIA_686_MONITOR, 1, bus, devFunc), c.second);
        EXPECT_EQ(host.Find(VIA_VENDOR, VIA_686_MONITOR, 2, bus, devFunc), c.absent);
    }
}

// The machine's own PCI functions: every one is found by its ids and index,
// and its configuration header starts with those ids.
TEST(SysfsPciHostOnThisMachine, FindsEveryFunctionAndReadsItsIds) {
    DIR* dir = opendir(SYSFS_PCI_DEVICES);
    if (!dir) GTEST_SKIP() << "no " << SYSFS_PCI_DEVICES << " here";
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
    // readdir gives no fixed order, while Find counts in address order. Sorting the names lets the
    // loop below predict the index of each function.
    std::sort(names.begin(), names.end());
    SysfsPciHost host;
    ASSERT_TRUE(host.Present());
    std::map<std::pair<unsigned, unsigned>, uint8_t> seen;
    std::set<std::pair<unsigned, unsigned>> addressed;  // bus, device-function
    int checked = 0;
    for (const std::string& name : names) {
        unsigned domain, busNo, dev, fn, vendor = 0, device = 0;
        ASSERT_EQ(std::sscanf(name.c_str(), "%x:%x:%x.%x", &domain, &busNo, &dev, &fn), 4) << name;
        // A later domain's function with numbers already taken is out of reach.
        if (!addressed.insert({busNo, PciDevFunc(static_cast<uint8_t>(dev), static_cast<uint8_t>(fn))}).second)
            continue;
        std::ifstream(std::string(SYSFS_PCI_DEVICES) + "/" + name + "/vendor") >> std::hex >> vendor;
        std::ifstream(std::string(SYSFS_PCI_DEVICES) + "/" + name + "/device") >> std::hex >> device;
        // The number of functions with this id pair met so far is the index Find must be given
        // now. After the loop the map holds the total for each pair.
        uint8_t index = seen[{vendor, device}]++;
        uint8_t bus = 0, devFunc = 0;
        ASSERT_EQ(host.Find(static_cast<uint16_t>(vendor), static_cast<uint16_t>(device), index, bus, devFunc), PCI_OK)
            << name;
        EXPECT_EQ(bus, busNo) << name;
        EXPECT_EQ(devFunc, PciDevFunc(static_cast<uint8_t>(dev), static_cast<uint8_t>(fn))) << name;
        uint32_t ids = 0;
        ASSERT_EQ(host.ReadConfig(bus, devFunc, 0x00, 4, ids), PCI_OK) << name;
        // The first four bytes hold the vendor in the low half and the device in the high half.
        EXPECT_EQ(ids & 0xFFFF, vendor) << name;
        EXPECT_EQ(ids >> 16, device) << name;
        ++checked;
    }
    // The total is one past the last valid index, so Find must fail there. This catches a function
    // that is counted twice.
    for (auto [ids, count] : seen) {
        uint8_t bus = 0, devFunc = 0;
        EXPECT_NE(host.Find(static_cast<uint16_t>(ids.first), static_cast<uint16_t>(ids.second), count, bus, devFunc),
                  PCI_OK);
    }
    // With nothing checked the test reports a skip, so an empty listing is not mistaken for a
    // pass.
    if (checked == 0) GTEST_SKIP() << "no PCI functions on this machine";
}

TEST_F(SysfsFixture, DriverBoundFollowsTheFunctionsDriverLink) {
    AddFunction("0000:00:07.4", "0x1106", "0x3057", 256);
    AddFunction("0000:00:07.3", "0x1106", "0x3050", 256);
    // The drivers folder lies in the listed tree as well, but its name is no address.
    fs::create_directories(root + "/drivers/via686a");
    fs::create_directory_symlink(root + "/drivers/via686a", root + "/0000:00:07.4/driver");
    SysfsPciHost host(root);
    // The link in the function's folder is what decides: 07.3 exists without one and counts as
    // unbound, just like a function that is not there.
    EXPECT_TRUE(host.DriverBound(0, PciDevFunc(7, 4)));
    EXPECT_FALSE(host.DriverBound(0, PciDevFunc(7, 3)));
    EXPECT_FALSE(host.DriverBound(1, PciDevFunc(7, 4))) << "no such function";
}

}  // namespace
