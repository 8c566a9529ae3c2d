#include "sensors/kernel_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "sensors/sensor_readings.h"

namespace {

using T = KernelFeatureType;

// One feature; its number comes from its name, as the source gives it.
KernelFeature F(const char* chip, const char* name, const char* label, bool faulted = false) {
    KernelFeature f;
    f.chip = chip;
    f.name = name;
    f.label = label;
    std::string n = name;
    f.type = n.rfind("in", 0) == 0 ? T::Voltage : n.rfind("fan", 0) == 0 ? T::Fan : T::Temperature;
    f.number = std::atoi(n.c_str() + n.find_first_of("0123456789"));
    f.faulted = faulted;
    return f;
}

// The assignment as "slot=chip:feature" for the filled slots, in slot order.
std::string Describe(const std::vector<KernelFeature>& features, const KernelSlotAssignment& a) {
    std::string text;
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s) {
        if (a.feature[s] < 0) continue;
        const KernelFeature& f = features[a.feature[s]];
        text += std::string(text.empty() ? "" : " ") + KERNEL_SLOT_NAMES[s] + "=" + f.chip + ":" + f.name;
    }
    return text;
}

struct Case {
    const char* what;
    std::vector<KernelFeature> features;
    const char* expected;
};

const Case CASES[] = {
    {"no features, no slots", {}, ""},
    {"slot names in any case take their slots, of their own type only",
     {F("c-isa-0290", "in3", "vcore"), F("c-isa-0290", "fan1", "x"), F("c-isa-0290", "fan4", "FAN2"),
      F("c-isa-0290", "temp1", "Fan1"), F("c-isa-0290", "in5", "m12v"), F("c-isa-0290", "temp2", "tEMP3")},
     "VCore=c-isa-0290:in3 M12V=c-isa-0290:in5 Fan1=c-isa-0290:fan1 Fan2=c-isa-0290:fan4 "
     "Temp1=c-isa-0290:temp1 Temp3=c-isa-0290:temp2"},
    {"the common rail labels, exactly as written",
     {F("c-isa-0290", "in0", "CPU Core"), F("c-isa-0290", "in1", "3VCC"), F("c-isa-0290", "in2", "V5"),
      F("c-isa-0290", "in3", "-5V"), F("c-isa-0290", "in4", "V12"), F("c-isa-0290", "in5", "-12V"),
      F("c-isa-0290", "in6", "+3.3v")},
     "VCore=c-isa-0290:in0 3_3V=c-isa-0290:in1 5V=c-isa-0290:in2 M5V=c-isa-0290:in3 12V=c-isa-0290:in4 "
     "M12V=c-isa-0290:in5"},
    {"a slot's own name wins over a common label; each feature once",
     {F("c-isa-0290", "in0", "CPU Core"), F("c-isa-0290", "in1", "VCORE"), F("c-isa-0290", "in2", "+3.3V"),
      F("c-isa-0290", "in3", "3.3V"), F("c-isa-0290", "in4", "V3.3")},
     "VCore=c-isa-0290:in1 3_3V=c-isa-0290:in2"},
    {"unlabelled and oddly labelled voltages stay out",
     {F("c-isa-0290", "in0", "in0"), F("c-isa-0290", "in1", "AVCC"), F("c-isa-0290", "in2", "+5 V")},
     ""},
    {"of two equal labels the chip first by name wins, whatever the list's order",
     {F("w83627-isa-0290", "in1", "+12V"), F("nct6798-isa-0290", "in4", "+12V"), F("nct6798-isa-0290", "in2", "+5V")},
     "5V=nct6798-isa-0290:in2 12V=nct6798-isa-0290:in4"},
    {"fans by chip name, then input number; faulted ones skipped",
     {F("zz-isa-0a00", "fan1", "fan1"), F("aa-isa-0290", "fan10", "fan10"), F("aa-isa-0290", "fan2", "fan2"),
      F("aa-isa-0290", "fan1", "fan1", true)},
     "Fan1=aa-isa-0290:fan2 Fan2=aa-isa-0290:fan10 Fan3=zz-isa-0a00:fan1"},
    {"CPU temperature first, then the first of each other chip by name",
     {F("nvme-pci-0100", "temp1", "Composite"), F("nvme-pci-0100", "temp2", "Sensor 1"),
      F("k10temp-pci-00c3", "temp1", "Tctl"), F("k10temp-pci-00c3", "temp3", "Tccd1"),
      F("amdgpu-pci-0300", "in0", "vddgfx"), F("amdgpu-pci-0300", "temp1", "edge"),
      F("amdgpu-pci-0300", "temp2", "junction")},
     "Temp1=k10temp-pci-00c3:temp1 Temp2=amdgpu-pci-0300:temp1 Temp3=nvme-pci-0100:temp1"},
    {"coretemp's package sensor, wherever it stands; its cores are not other chips",
     {F("coretemp-isa-0000", "temp2", "Core 0"), F("coretemp-isa-0000", "temp3", "Core 1"),
      F("coretemp-isa-0000", "temp1", "Package id 0"), F("acpitz-acpi-0", "temp1", "temp1")},
     "Temp1=coretemp-isa-0000:temp1 Temp2=acpitz-acpi-0:temp1"},
    {"coretemp without a package sensor gives its first core",
     {F("coretemp-isa-0000", "temp3", "Core 1"), F("coretemp-isa-0000", "temp2", "Core 0")},
     "Temp1=coretemp-isa-0000:temp2"},
    {"zenpower and cpu_thermal are CPUs too; only the first CPU chip counts",
     {F("zenpower-pci-00c3", "temp1", "Tdie"), F("cpu_thermal-virtual-0", "temp1", "temp1"),
      F("acpitz-acpi-0", "temp1", "temp1")},
     "Temp1=cpu_thermal-virtual-0:temp1 Temp2=acpitz-acpi-0:temp1 Temp3=zenpower-pci-00c3:temp1"},
    {"after the CPU, the fans' chip gives its temperatures in input order, then others",
     {F("nct6798-isa-0290", "fan1", "fan1"), F("nct6798-isa-0290", "temp7", "PECI Agent 0"),
      F("nct6798-isa-0290", "temp1", "SYSTIN"), F("nct6798-isa-0290", "temp3", "AUXTIN0", true),
      F("acpitz-acpi-0", "temp1", "temp1"), F("k10temp-pci-00c3", "temp1", "Tctl")},
     "Fan1=nct6798-isa-0290:fan1 Temp1=k10temp-pci-00c3:temp1 Temp2=nct6798-isa-0290:temp1 "
     "Temp3=nct6798-isa-0290:temp7"},
    {"a label steers into a temperature slot; the CPU then takes the first free one",
     {F("nct6798-isa-0290", "temp2", "Temp1"), F("k10temp-pci-00c3", "temp1", "Tctl"),
      F("nct6798-isa-0290", "temp1", "temp3")},
     "Temp1=nct6798-isa-0290:temp2 Temp2=k10temp-pci-00c3:temp1 Temp3=nct6798-isa-0290:temp1"},
    {"a feature's own name is no label: temp1 of a chip is not thereby Temp1",
     {F("acpitz-acpi-0", "temp1", "temp1"), F("acpitz-acpi-0", "temp3", "temp3"),
      F("coretemp-isa-0000", "temp1", "Package id 0"), F("it87-isa-0a40", "fan2", "fan2")},
     "Fan1=it87-isa-0a40:fan2 Temp1=coretemp-isa-0000:temp1 Temp2=acpitz-acpi-0:temp1"},
    {"a faulted feature takes no slot, not even by its label",
     {F("c-isa-0290", "temp1", "Temp1", true), F("c-isa-0290", "fan1", "Fan1", true),
      F("c-isa-0290", "temp2", "SYSTIN")},
     "Temp1=c-isa-0290:temp2"},
};

TEST(KernelSlots, RulesFillTheSlotsInOrder) {
    for (const Case& c : CASES) EXPECT_EQ(Describe(c.features, AssignKernelSlots(c.features)), c.expected) << c.what;
}

TEST(KernelSlots, AssignmentDoesNotDependOnTheListsOrder) {
    for (const Case& c : CASES) {
        std::vector<KernelFeature> features = c.features;
        const std::string first = Describe(features, AssignKernelSlots(features));
        std::reverse(features.begin(), features.end());
        EXPECT_EQ(Describe(features, AssignKernelSlots(features)), first) << c.what;
        std::rotate(features.begin(), features.begin() + features.size() / 2, features.end());
        EXPECT_EQ(Describe(features, AssignKernelSlots(features)), first) << c.what;
    }
}

TEST(KernelSlots, SlotTypes) {
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s) {
        T expected = s < 6 ? T::Voltage : s < 9 ? T::Fan : T::Temperature;
        EXPECT_EQ(KernelSlotType(s), expected) << KERNEL_SLOT_NAMES[s];
    }
}

// The conversions hold in the truncating rounding mode the threads run in.
class KernelConversions : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        saved = std::fegetround();
        std::fesetround(GetParam());
    }
    void TearDown() override { std::fesetround(saved); }
    int saved = FE_TONEAREST;
};

TEST_P(KernelConversions, FansRoundToWholeRpmWithinTheSlot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double rpm;
        uint16_t slot;
    } cases[] = {
        {1205, 1205},
        {1204.5, 1205},
        {1204.49, 1204},
        {0.5, 1},
        {0.4, FAN_NOT_AVAILABLE},
        {0, FAN_NOT_AVAILABLE},
        {-300, FAN_NOT_AVAILABLE},
        {nan, FAN_NOT_AVAILABLE},
        {-inf, FAN_NOT_AVAILABLE},
        {65533.4, 65533},
        {65533.5, 65534},
        {65534, 65534},
        {65535, 65534},
        {1e9, 65534},
        {inf, 65534},
    };
    for (const auto& c : cases) EXPECT_EQ(KernelSlotFan(c.rpm), c.slot) << c.rpm;
}

TEST_P(KernelConversions, TemperaturesRoundToWholeDegreesInTwosComplement) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double celsius;
        uint16_t slot;
    } cases[] = {
        {45.5, 46},
        {45.49, 45},
        {0, 0},
        {-0.4, 0},
        {-0.5, 0xFFFF},
        {-5, 0xFFFB},
        {-5.5, 0xFFFA},
        {120.4, 120},
        {32767, 32767},
        {-32768, 0x8000},
        {40000, KERNEL_TEMP_NOT_AVAILABLE},
        {-128000, KERNEL_TEMP_NOT_AVAILABLE},
        {65586, KERNEL_TEMP_NOT_AVAILABLE},
        {nan, KERNEL_TEMP_NOT_AVAILABLE},
    };
    for (const auto& c : cases) EXPECT_EQ(KernelSlotTemperature(c.celsius), c.slot) << c.celsius;
}

TEST_P(KernelConversions, VoltsAsGiven) {
    EXPECT_EQ(KernelSlotVolts(1.04), 1.04);
    EXPECT_EQ(KernelSlotVolts(-12.0384), -12.0384);
    EXPECT_EQ(KernelSlotVolts(0.0), 0.0);
    EXPECT_EQ(KernelSlotVolts(std::numeric_limits<double>::quiet_NaN()), VOLTS_NOT_AVAILABLE);
    EXPECT_EQ(KernelSlotVolts(-std::numeric_limits<double>::infinity()), VOLTS_NOT_AVAILABLE);
}

INSTANTIATE_TEST_SUITE_P(RoundingModes, KernelConversions, ::testing::Values(FE_TONEAREST, FE_TOWARDZERO));

}  // namespace
