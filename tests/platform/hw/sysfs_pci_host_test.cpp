#include "platform/hw/sysfs_pci_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A small sysfs-like tree in a temporary directory.
class SysfsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/torvis-sysfs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    void TearDown() override { fs::remove_all(root); }

    void AddFunction(const std::string& name, const char* vendor, const char* device, size_t configSize,
                     std::map<int, uint8_t> bytes = {}) {
        fs::create_directories(root + "/" + name);
        std::ofstream(root + "/" + name + "/vendor") << vendor << "\n";
        std::ofstream(root + "/" + name + "/device") << device << "\n";
        if (configSize == 0) return;
        std::string config(configSize, '\0');
        for (auto [offset, value] : bytes) config[offset] = static_cast<char>(value);
        std::ofstream(root + "/" + name + "/config", std::ios::binary) << config;
    }
    std::string root;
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
    uint8_t bus = 0xEE, devFunc = 0xEE;
    ASSERT_EQ(host.Find(0x1106, 0x3057, 0, bus, devFunc), PCI_OK);
    EXPECT_EQ(bus, 0);
    EXPECT_EQ(devFunc, PciDevFunc(7, 4));
    ASSERT_EQ(host.Find(0x1106, 0x3057, 1, bus, devFunc), PCI_OK);
    EXPECT_EQ(bus, 1);
    EXPECT_EQ(devFunc, PciDevFunc(0, 4));
    bus = devFunc = 0x55;
    EXPECT_NE(host.Find(0x1106, 0x3057, 2, bus, devFunc), PCI_OK) << "past the last one";
    EXPECT_EQ(bus, 0x55);
    EXPECT_NE(host.Find(0x1106, 0x3050, 0, bus, devFunc), PCI_OK);
}

TEST_F(SysfsFixture, FunctionsOfALaterDomainAreFoundOnlyWhereTheirNumbersAreFree) {
    AddFunction("0000:00:07.4", "0x8086", "0x1234", 256, {{0x00, 0x86}, {0x01, 0x80}});
    AddFunction("0001:00:07.4", "0x1106", "0x3057", 256, {{0x00, 0x06}, {0x01, 0x11}});
    AddFunction("0001:00:08.4", "0x1106", "0x3057", 256, {{0x00, 0x06}, {0x01, 0x11}});
    SysfsPciHost host(root);
    uint8_t bus = 0xEE, devFunc = 0xEE;
    // The first match shares its numbers with a function of domain 0, whose
    // configuration its reads and writes would reach: it is not offered.
    ASSERT_EQ(host.Find(0x1106, 0x3057, 0, bus, devFunc), PCI_OK);
    EXPECT_EQ(devFunc, PciDevFunc(8, 4));
    uint32_t ids = 0;
    ASSERT_EQ(host.ReadConfig(bus, devFunc, 0x00, 2, ids), PCI_OK);
    EXPECT_EQ(ids, 0x1106u);
    EXPECT_NE(host.Find(0x1106, 0x3057, 1, bus, devFunc), PCI_OK);
    ASSERT_EQ(host.Find(0x8086, 0x1234, 0, bus, devFunc), PCI_OK);
    EXPECT_EQ(devFunc, PciDevFunc(7, 4));
}

TEST_F(SysfsFixture, ReadsAndWritesLittleEndianConfigBytes) {
    AddFunction("0000:00:07.4", "0x1106", "0x3057", 256, {{0x70, 0x01}, {0x71, 0xE0}, {0x72, 0x34}, {0x73, 0x12}});
    SysfsPciHost host(root);
    const uint8_t fn = PciDevFunc(7, 4);
    uint32_t v = 0;
    ASSERT_EQ(host.ReadConfig(0, fn, 0x70, 2, v), PCI_OK);
    EXPECT_EQ(v, 0xE001u);
    ASSERT_EQ(host.ReadConfig(0, fn, 0x70, 4, v), PCI_OK);
    EXPECT_EQ(v, 0x1234E001u);
    ASSERT_EQ(host.ReadConfig(0, fn, 0x71, 1, v), PCI_OK);
    EXPECT_EQ(v, 0xE0u);
    ASSERT_EQ(host.WriteConfig(0, fn, 0x74, 2, 0xBEEF0001), PCI_OK);
    ASSERT_EQ(host.ReadConfig(0, fn, 0x74, 4, v), PCI_OK);
    EXPECT_EQ(v, 0x0001u) << "a word write touches two bytes only";
}

TEST_F(SysfsFixture, UnusableRequestsFailWithoutChangingTheValue) {
    AddFunction("0000:00:07.4", "0x1106", "0x3057", 64);  // what an unprivileged reader sees
    AddFunction("0000:00:07.3", "0x1106", "0x3050", 0);   // no config file at all
    SysfsPciHost host(root);
    uint32_t v = 0xCAFE;
    EXPECT_NE(host.ReadConfig(0, PciDevFunc(7, 4), 0x70, 2, v), PCI_OK) << "beyond the readable part";
    EXPECT_EQ(host.ReadConfig(0, PciDevFunc(7, 4), 0x3E, 2, v), PCI_OK);
    v = 0xCAFE;
    EXPECT_NE(host.ReadConfig(0, PciDevFunc(7, 4), 0x10, 3, v), PCI_OK) << "size 3";
    EXPECT_NE(host.ReadConfig(0, PciDevFunc(7, 4), 0xFE, 4, v), PCI_OK) << "past the header";
    EXPECT_NE(host.ReadConfig(0, PciDevFunc(7, 3), 0x00, 2, v), PCI_OK);
    EXPECT_NE(host.WriteConfig(0, PciDevFunc(7, 3), 0x70, 2, 0x6000), PCI_OK);
    EXPECT_NE(host.ReadConfig(2, PciDevFunc(7, 4), 0x00, 2, v), PCI_OK) << "no such function";
    EXPECT_EQ(v, 0xCAFEu);
    EXPECT_FALSE(SysfsPciHost(root + "/missing").Present());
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
        uint8_t index = seen[{vendor, device}]++;
        uint8_t bus = 0, devFunc = 0;
        ASSERT_EQ(host.Find(static_cast<uint16_t>(vendor), static_cast<uint16_t>(device), index, bus, devFunc), PCI_OK)
            << name;
        EXPECT_EQ(bus, busNo) << name;
        EXPECT_EQ(devFunc, PciDevFunc(static_cast<uint8_t>(dev), static_cast<uint8_t>(fn))) << name;
        uint32_t ids = 0;
        ASSERT_EQ(host.ReadConfig(bus, devFunc, 0x00, 4, ids), PCI_OK) << name;
        EXPECT_EQ(ids & 0xFFFF, vendor) << name;
        EXPECT_EQ(ids >> 16, device) << name;
        ++checked;
    }
    for (auto [ids, count] : seen) {
        uint8_t bus = 0, devFunc = 0;
        EXPECT_NE(host.Find(static_cast<uint16_t>(ids.first), static_cast<uint16_t>(ids.second), count, bus, devFunc),
                  PCI_OK);
    }
    if (checked == 0) GTEST_SKIP() << "no PCI functions on this machine";
}

TEST_F(SysfsFixture, DriverBoundFollowsTheFunctionsDriverLink) {
    AddFunction("0000:00:07.4", "0x1106", "0x3057", 256);
    AddFunction("0000:00:07.3", "0x1106", "0x3050", 256);
    fs::create_directories(root + "/drivers/via686a");
    fs::create_directory_symlink(root + "/drivers/via686a", root + "/0000:00:07.4/driver");
    SysfsPciHost host(root);
    EXPECT_TRUE(host.DriverBound(0, PciDevFunc(7, 4)));
    EXPECT_FALSE(host.DriverBound(0, PciDevFunc(7, 3)));
    EXPECT_FALSE(host.DriverBound(1, PciDevFunc(7, 4))) << "no such function";
}

}  // namespace
