// torvis-read --sources: each slot's line says how the slot got its source,
// and a slot chosen to stay empty is said too.
#include "tools/readout_sources.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/hw/hardware.h"
#include "sensors/kernel_readout.h"

namespace {

// Serves a fixed feature table in place of real sensors. Read gives 40 and succeeds for whatever
// handle it gets, so the outcome of the test depends on which slot gets which feature, not on the
// readings.
class TableSensors : public KernelSensors {
public:
    void Add(const char* chip, const char* name, KernelFeatureType type, const char* label, int number) {
        KernelFeature f;
        f.chip = chip;
        f.name = name;
        f.label = label;
        f.type = type;
        f.number = number;
        // Taken before push_back, so the first feature gets handle 0 and each handle is the
        // feature's index in features_.
        f.handle = int(features_.size());
        features_.push_back(f);
    }
    const std::vector<KernelFeature>& Features() const override { return features_; }
    bool Read(int, double& value) override {
        value = 40;
        return true;
    }

private:
    std::vector<KernelFeature> features_;
};

// The slot choices, the installed sensors and chipKind outlive a test body. TearDown puts them
// back even after a failed ASSERT, so a later test in the same process does not start with this
// table.
class ReadoutSourcesTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetKernelSlotChoices(KernelSlotChoices{});
        InstallKernelSensors(nullptr);
        chipKind = CHIP_NONE;
    }
};

TEST_F(ReadoutSourcesTest, LinesSayChosenLabelledOrAutomatic) {
    auto s = std::make_shared<TableSensors>();
    s->Add("nct6798-isa-0290", "fan1", KernelFeatureType::FAN, "fan1", 1);
    s->Add("nct6798-isa-0290", "temp2", KernelFeatureType::TEMPERATURE, "SYSTIN", 2);
    s->Add("k10temp-pci-00c3", "temp1", KernelFeatureType::TEMPERATURE, "Tctl", 1);
    s->Add("nvme-pci-0100", "temp1", KernelFeatureType::TEMPERATURE, "Composite", 1);
    InstallKernelSensors(s);
    KernelSlotChoices choices{};
    // The nvme feature is added last of the three temperatures, so finding it in Temp1 shows that
    // the choice was applied and not just the table order.
    choices[KERNEL_FIRST_TEMP_SLOT] = {KernelSlotChoice::Kind::FEATURE, "nvme-pci-0100", "temp1"};
    // Two past the first fan slot is Fan3. Its line must still appear, with chip, feature and
    // label empty but the origin given as chosen.
    choices[KERNEL_FIRST_FAN_SLOT + 2] = {KernelSlotChoice::Kind::NONE, "", ""};
    SetKernelSlotChoices(choices);
    chipKind = CHIP_KERNEL;
    ASSERT_TRUE(DetectKernelSensors());
    const std::string text = FormatSources();
    EXPECT_NE(text.find("Temp1\tnvme-pci-0100\ttemp1\tComposite\tchosen\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Fan3\t\t\t\tchosen\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Fan1\tnct6798-isa-0290\tfan1\tfan1\tautomatic\n"), std::string::npos) << text;
    // Each line has five fields.
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // Five fields need four TABs, and the empty Fan3 line has to keep all of them for
        // column-based readers.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;
        start = end + 1;
    }
}

}  // namespace
