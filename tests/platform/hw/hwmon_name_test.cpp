// The hwmon collector's names for hwmon devices, from sysfs-shaped folders.
#include "platform/hw/hwmon_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Letters come out in lower case, a colon stays, and other characters such as '.', '-' or a space
// turn into '_', which is then dropped at either end. That is why "-dash-" gives "dash" and a name
// of dots alone gives an empty string.
TEST(HwmonName, CleanNameKeepsWhatALabelNameMayHold) {
    const std::pair<const char*, const char*> cases[] = {
        {"nct6775.656", "nct6775_656"},
        {"0000:00:18.3", "0000:00:18_3"},
        {"pci0000:00", "pci0000:00"},
        {"ACPI0000:00", "acpi0000:00"},
        {"coretemp\n", "coretemp"},
        {"-dash-", "dash"},
        {"a b\u00E9c", "a_b_c"},  // one '_' for a character of two bytes
        {"...", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(HwmonCleanName(in), out) << in;
}

// The class folder, its device subfolder and a trailing slash must all lead to the same folder,
// because the collector name is looked up from there.
TEST(HwmonName, ClassDirOfALibsensorsChipPath) {
    EXPECT_EQ(HwmonClassDir("/sys/class/hwmon/hwmon2"), "/sys/class/hwmon/hwmon2");
    EXPECT_EQ(HwmonClassDir("/sys/class/hwmon/hwmon2/device"), "/sys/class/hwmon/hwmon2");
    EXPECT_EQ(HwmonClassDir("/sys/class/hwmon/hwmon2/"), "/sys/class/hwmon/hwmon2");
}

class HwmonTree : public ::testing::Test {
protected:
    test_support::ScratchDir scratch{"hwmon_name"};
    fs::path root{scratch.Path()};

    // A class device hwmonN linked to devices/PATH, with a name attribute
    // when name is given, and a device link when device is given.
    fs::path Hwmon(const std::string& n, const char* device, const char* name) {
        // The real folder sits under devices/virtual and the class entry is a link to it, so
        // resolving the link ends in a folder called n.
        const fs::path own = root / "devices" / "virtual" / "hwmon" / n;
        fs::create_directories(own);
        if (device) {
            fs::create_directories(root / "devices" / device);
            fs::create_directory_symlink(root / "devices" / device, own / "device");
        }
        if (name) std::ofstream(own / "name") << name;
        fs::create_directories(root / "class" / "hwmon");
        fs::create_directory_symlink(own, root / "class" / "hwmon" / n);
        return root / "class" / "hwmon" / n;
    }
};

TEST_F(HwmonTree, NamesFollowTheCollectorsPreference) {
    struct Case {
        const char* device;
        const char* name;
        const char* expected;
    };
    // A device link wins over the name attribute: the device's parent folder and own folder are
    // cleaned and joined with '_', so nvme/nvme0 gives nvme_nvme0. Without the link the name
    // attribute is used, less its newline.
    const Case cases[] = {
        {"platform/nct6775.656", "nct6798\n", "platform_nct6775_656"},
        {"pci0000:00/0000:00:18.3", "k10temp\n", "pci0000:00_0000:00:18_3"},
        {"pci0000:00/0000:00:01.1/0000:01:00.0/nvme/nvme0", "nvme\n", "nvme_nvme0"},
        {nullptr, "acpitz\n", "acpitz"},
        {nullptr, nullptr, nullptr},  // the resolved folder's own name
    };
    // Each case needs a fresh hwmonN, since creating a link that already exists would throw. The
    // last case expects that very name, hwmon4.
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "hwmon" + std::to_string(n++);
        EXPECT_EQ(HwmonCollectorChipName(Hwmon(id, c.device, c.name).string()), c.expected ? c.expected : id) << id;
    }
    EXPECT_EQ(HwmonCollectorChipName((root / "class" / "hwmon" / "missing").string()), "");
}

}  // namespace
