/*
 * Feeds hand-made lists of sensor features to the slot assignment and compares the result as one
 * line of text, so that a failure shows every filled slot at once. Small builder functions make a
 * feature and change one property of it, which lets a table row read like a machine's sensor list.
 * The same table runs once as written and again with its lists reordered, because the outcome must
 * not depend on the order of the input. The other tests cover the users' choices and the parts the
 * rules rest on: chip ranks, label comparison, slot types and the conversion of readings under two
 * rounding modes.
 */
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

// One feature; its number comes from its name, as the source gives it. A fan
// spins unless said otherwise.
KernelFeature F(const char* chip, const char* name, const char* label, bool faulted = false) {
    KernelFeature f;
    f.chip = chip;
    f.name = name;
    f.label = label;
    std::string n = name;
    // The prefix decides: "in3" is a voltage, "fan1" a fan, and whatever begins otherwise counts
    // as a temperature.
    f.type = n.rfind("in", 0) == 0 ? T::VOLTAGE : n.rfind("fan", 0) == 0 ? T::FAN : T::TEMPERATURE;
    // The name must hold a digit, because the position found is used unchecked as an offset. The
    // number is read whole, so "fan10" gives 10 and can rank after "fan2", which a comparison of
    // the names as text would reverse.
    f.number = std::atoi(n.c_str() + n.find_first_of("0123456789"));
    f.faulted = faulted;
    f.value = f.type == T::FAN ? 1200 : 40;
    return f;
}
// A fan that read 0 rpm when the list was made.
KernelFeature Stopped(KernelFeature f) {
    // Only the reading changes; the fan stays readable and unfaulted, so it still gets a slot, but
    // after the spinning fans of its own chip.
    f.value = 0;
    return f;
}
// An input the driver lists but that could not be read.
KernelFeature Unreadable(KernelFeature f) {
    f.readable = false;
    // Zero as in a stopped fan, so that only the readable flag tells the two apart: the stopped
    // fan may take a slot, this one may not.
    f.value = 0;
    return f;
}
// A feature whose label comes from a label line of the configuration.
KernelFeature Configured(KernelFeature f) {
    // The flag shows in the origin reported for the slot. It is not needed for a label to steer:
    // rows of the table without it place features by label as well.
    f.configLabel = true;
    return f;
}

// The assignment as "slot=chip:feature" for the filled slots, in slot order.
std::string Describe(const std::vector<KernelFeature>& features, const KernelSlotAssignment& a) {
    std::string text;
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s) {
        // A negative index marks a slot that stayed empty.
        if (a.feature[s] < 0) continue;
        // The assignment holds indexes, not copies, so this must be the same list in the same
        // order as the one that was assigned. A list reordered in between would yield the names of
        // other features.
        const KernelFeature& f = features[a.feature[s]];
        text += std::string(text.empty() ? "" : " ") + KERNEL_SLOT_NAMES[s] + "=" + f.chip + ":" + f.name;
    }
    return text;
}

// One row of the table. The expected text names the filled slots only, so a slot missing from it
// is thereby expected to be empty; the first member is printed when the row fails.
struct Case {
    const char* what;
    std::vector<KernelFeature> features;
    const char* expected;
};

// Slots appear in the expected text in their fixed order: voltages, fans, temperatures. As an
// example, take the desktop with a graphics card. The board's fan2 and fan3 spin and take Fan1 and
// Fan2, its stopped fan1 takes Fan3, and the card's fan finds no slot left. Temp1 goes to the CPU
// chip; the chip that gave the fans then fills Temp2 and Temp3 with its temp1 and temp2, so the
// card and the drive get nothing. A new row is also run in reversed and rotated order, so it must
// not rely on the position of a feature.
const Case CASES[] = {
    {"no features, no slots", {}, ""},
    {"slot names in any case take their slots, of their own type only",
     {F("c-isa-0290", "in3", "vcore"), F("c-isa-0290", "fan1", "x"), F("c-isa-0290", "fan4", "FAN2"),
      F("c-isa-0290", "temp1", "Fan1"), F("c-isa-0290", "in5", "m12v"), F("c-isa-0290", "temp2", "tEMP3")},
     "VCore=c-isa-0290:in3 M12V=c-isa-0290:in5 Fan1=c-isa-0290:fan1 Fan2=c-isa-0290:fan4 "
     "Temp1=c-isa-0290:temp1 Temp3=c-isa-0290:temp2"},
    {"the common rail labels, in any case",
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
    {"zenpower and cpu_thermal are CPUs too; only the first CPU chip counts, the other CPU ranks before a zone",
     {F("zenpower-pci-00c3", "temp1", "Tdie"), F("cpu_thermal-virtual-0", "temp1", "temp1"),
      F("acpitz-acpi-0", "temp1", "temp1")},
     "Temp1=cpu_thermal-virtual-0:temp1 Temp2=zenpower-pci-00c3:temp1 Temp3=acpitz-acpi-0:temp1"},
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
    {"a desktop with a graphics card: the board's fans and temperatures, spinning fans first",
     {Stopped(F("amdgpu-pci-0300", "fan1", "fan1")), F("amdgpu-pci-0300", "temp1", "edge"),
      F("amdgpu-pci-0300", "temp2", "junction"), Stopped(F("nct6798-isa-0290", "fan1", "fan1")),
      F("nct6798-isa-0290", "fan2", "fan2"), F("nct6798-isa-0290", "fan3", "fan3"),
      F("nct6798-isa-0290", "temp1", "SYSTIN"), F("nct6798-isa-0290", "temp2", "CPUTIN"),
      F("k10temp-pci-00c3", "temp1", "Tctl"), F("nvme-pci-0100", "temp1", "Composite")},
     "Fan1=nct6798-isa-0290:fan2 Fan2=nct6798-isa-0290:fan3 Fan3=nct6798-isa-0290:fan1 "
     "Temp1=k10temp-pci-00c3:temp1 Temp2=nct6798-isa-0290:temp1 Temp3=nct6798-isa-0290:temp2"},
    {"a board's stopped fan ranks before a spinning card's; I2C monitors are the board's",
     {F("amdgpu-pci-0300", "fan1", "fan1"), Stopped(F("lm87-i2c-0-2e", "fan1", "fan1")),
      F("corsairpsu-hid-3-1", "fan1", "psu fan"), F("corsairpsu-hid-3-1", "temp1", "vrm temp"),
      F("amdgpu-pci-0300", "temp1", "edge"), F("acpitz-acpi-0", "temp1", "temp1")},
     "Fan1=lm87-i2c-0-2e:fan1 Fan2=amdgpu-pci-0300:fan1 Fan3=corsairpsu-hid-3-1:fan1 "
     "Temp1=acpitz-acpi-0:temp1 Temp2=amdgpu-pci-0300:temp1 Temp3=corsairpsu-hid-3-1:temp1"},
    {"a laptop: an input that cannot be read takes no slot",
     {F("thinkpad-isa-0000", "fan1", "fan1"), F("thinkpad-isa-0000", "temp1", "CPU"),
      Unreadable(F("thinkpad-isa-0000", "temp2", "GPU")), F("thinkpad-isa-0000", "temp3", "temp3"),
      Unreadable(F("coretemp-isa-0000", "temp1", "Package id 0")), F("coretemp-isa-0000", "temp2", "Core 0"),
      Unreadable(F("thinkpad-isa-0000", "fan2", "Fan2"))},
     "Fan1=thinkpad-isa-0000:fan1 Temp1=coretemp-isa-0000:temp2 Temp2=thinkpad-isa-0000:temp1 "
     "Temp3=thinkpad-isa-0000:temp3"},
    {"an ATK0110 board: labels with blanks and a quantity word, the CPU's temperature by its label",
     {F("atk0110-acpi-0", "in0", "Vcore Voltage"), F("atk0110-acpi-0", "in1", " +3.3 Voltage"),
      F("atk0110-acpi-0", "in2", " +5 Voltage"), F("atk0110-acpi-0", "in3", " +12 Voltage"),
      F("atk0110-acpi-0", "fan1", "CPU FAN Speed"), Stopped(F("atk0110-acpi-0", "fan2", "CHASSIS FAN Speed")),
      F("atk0110-acpi-0", "temp2", "MB Temperature"), F("atk0110-acpi-0", "temp1", "CPU Temperature"),
      F("acpitz-acpi-0", "temp1", "temp1")},
     "VCore=atk0110-acpi-0:in0 3_3V=atk0110-acpi-0:in1 5V=atk0110-acpi-0:in2 12V=atk0110-acpi-0:in3 "
     "Fan1=atk0110-acpi-0:fan1 Fan2=atk0110-acpi-0:fan2 Temp1=atk0110-acpi-0:temp1 Temp2=atk0110-acpi-0:temp2 "
     "Temp3=acpitz-acpi-0:temp1"},
    {"the CPU's first temperature steered by a label: the CPU step is done, the next rule goes on",
     {Configured(F("coretemp-isa-0000", "temp1", "Temp1")), F("coretemp-isa-0000", "temp2", "Core 0"),
      F("coretemp-isa-0000", "temp3", "Core 1"), F("thinkpad-isa-0000", "fan1", "fan1"),
      F("thinkpad-isa-0000", "temp1", "CPU"), F("thinkpad-isa-0000", "temp2", "GPU")},
     "Fan1=thinkpad-isa-0000:fan1 Temp1=coretemp-isa-0000:temp1 Temp2=thinkpad-isa-0000:temp1 "
     "Temp3=thinkpad-isa-0000:temp2"},
    {"a faulted feature takes no slot, not even by its label",
     {F("c-isa-0290", "temp1", "Temp1", true), F("c-isa-0290", "fan1", "Fan1", true),
      F("c-isa-0290", "temp2", "SYSTIN")},
     "Temp1=c-isa-0290:temp2"},
};

TEST(KernelSlots, RulesFillTheSlotsInOrder) {
    // No choices are passed, so labels and automatic rules alone decide. A failed row does not
    // stop the loop, and the rows after it are still checked.
    for (const Case& c : CASES) EXPECT_EQ(Describe(c.features, AssignKernelSlots(c.features)), c.expected) << c.what;
}

// The bus part of a name does not settle the rank by itself. On "isa" stand both a CPU chip,
// coretemp, and boards; on "pci" both k10temp and devices; on "acpi" both the atk0110 board and
// the acpitz zone; on "virtual" both cpu_thermal and plain zones. The chip's own name therefore
// has to count as well. A name without any bus part, "oddity", ranks as a device.
TEST(KernelSlots, ChipRanks) {
    const struct {
        const char* chip;
        KernelChipRank rank;
    } cases[] = {
        {"nct6798-isa-0290", KernelChipRank::BOARD},
        {"atk0110-acpi-0", KernelChipRank::BOARD},
        {"lm87-i2c-0-2e", KernelChipRank::BOARD},
        {"thinkpad-isa-0000", KernelChipRank::BOARD},
        {"k10temp-pci-00c3", KernelChipRank::CPU},
        {"coretemp-isa-0000", KernelChipRank::CPU},
        {"cpu_thermal-virtual-0", KernelChipRank::CPU},
        {"acpitz-acpi-0", KernelChipRank::THERMAL_ZONE},
        {"acpitz-virtual-0", KernelChipRank::THERMAL_ZONE},
        {"iwlwifi_1-virtual-0", KernelChipRank::THERMAL_ZONE},
        {"amdgpu-pci-0300", KernelChipRank::DEVICE},
        {"nvme-pci-0100", KernelChipRank::DEVICE},
        {"corsairpsu-hid-3-1", KernelChipRank::DEVICE},
        {"drivetemp-scsi-0-0", KernelChipRank::DEVICE},
        {"oddity", KernelChipRank::DEVICE},
    };
    for (const auto& c : cases) EXPECT_EQ(ChipRank(c.chip), c.rank) << c.chip;
}

// A quantity word goes only when it ends the label and something stands before it, together with
// the blanks in between: "Vcore  Volt" becomes "vcore", while " Voltage" is trimmed to a single
// word and stays "voltage". "Temperature" is not removed, so "CPU Temperature" keeps both words.
// This is how " +3.3 Voltage" comes to match a rail label.
TEST(KernelSlots, LabelsAreComparedTrimmedWithoutCaseOrQuantityWord) {
    const struct {
        const char* label;
        const char* normalised;
    } cases[] = {
        {"Vcore Voltage", "vcore"},
        {" +3.3 Voltage", "+3.3"},
        {"+12V", "+12v"},
        {"Fan1 Speed", "fan1"},
        {"  TEMP2 ", "temp2"},
        {"CPU Temperature", "cpu temperature"},
        {" Voltage", "voltage"},
        {"Vcore  Volt", "vcore"},
        {"Speed", "speed"},
        {"", ""},
        {"   ", ""},
    };
    // The quotes make leading and trailing blanks visible in the failure message.
    for (const auto& c : cases) EXPECT_EQ(NormalisedLabel(c.label), c.normalised) << '"' << c.label << '"';
}

// The origins as "slot:origin" for every slot that is not Empty.
std::string Origins(const KernelSlotAssignment& a) {
    // Indexed by the numeric value of the origin, so the order must follow the enumeration. The
    // first entry is never printed, since empty slots are skipped, but it keeps the others in
    // place.
    static const char* const NAMES[] = {"empty", "chosen", "labelled", "automatic"};
    std::string text;
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s)
        if (a.origin[s] != KernelSlotOrigin::EMPTY)
            text += std::string(text.empty() ? "" : " ") + KERNEL_SLOT_NAMES[s] + ":" + NAMES[int(a.origin[s])];
    return text;
}

TEST(KernelSlots, UsersChoicesComeBeforeEveryRule) {
    // The list is built to collide with the choices below: in0 has a configured label for a slot
    // that the user gives to in4, and the only sensor of the graphics card is faulted, which would
    // bar it from the rules.
    const std::vector<KernelFeature> features = {
        Configured(F("nct6798-isa-0290", "in0", "Vcore")),
        F("nct6798-isa-0290", "in4", "+5V"),
        F("nct6798-isa-0290", "fan1", "fan1"),
        F("nct6798-isa-0290", "fan2", "fan2"),
        F("nct6798-isa-0290", "temp1", "SYSTIN"),
        F("k10temp-pci-00c3", "temp1", "Tctl"),
        F("amdgpu-pci-0300", "temp1", "edge", true),
    };
    using K = KernelSlotChoice::Kind;
    // The index is the slot number. A slot not set here keeps its default choice and is left to
    // the rules, as Temp3 is.
    KernelSlotChoices choices;
    choices[0] = {K::FEATURE, "nct6798-isa-0290", "in4"};    // VCore: the +5V rail, as the user says
    choices[2] = {K::NONE, "", ""};                          // 5V: kept empty
    choices[6] = {K::FEATURE, "nct6798-isa-0290", "fan2"};   // Fan1
    choices[7] = {K::FEATURE, "it87-isa-0228", "fan1"};      // Fan2: absent this run, so the rules decide
    choices[9] = {K::FEATURE, "amdgpu-pci-0300", "temp1"};   // Temp1: even a faulted one, when chosen
    choices[10] = {K::FEATURE, "nct6798-isa-0290", "fan1"};  // Temp2: a fan is no temperature
    const KernelSlotAssignment a = AssignKernelSlots(features, choices);
    // Fan2 and Temp2 fall back to the rules because their choices cannot be met. Fan2 gets fan1,
    // as fan2 is already taken by choice. The CPU would normally come first in Temp1, but that
    // slot is chosen, so it moves to Temp2 and the board's SYSTIN follows in Temp3.
    EXPECT_EQ(Describe(features, a),
              "VCore=nct6798-isa-0290:in4 Fan1=nct6798-isa-0290:fan2 Fan2=nct6798-isa-0290:fan1 "
              "Temp1=amdgpu-pci-0300:temp1 Temp2=k10temp-pci-00c3:temp1 Temp3=nct6798-isa-0290:temp1");
    // 5V is listed here although it holds no feature: keeping a slot empty is a choice too, and
    // its origin says so. The origins can therefore name more slots than the description of the
    // features does.
    EXPECT_EQ(Origins(a),
              "VCore:chosen 5V:chosen Fan1:chosen Fan2:automatic Temp1:chosen Temp2:automatic "
              "Temp3:automatic");
    EXPECT_EQ(a.feature[2], -1) << "none keeps the slot empty, and in0 takes no other rail";

    // Without choices, a configuration's label is reported as such; a driver's own is not.
    const KernelSlotAssignment plain = AssignKernelSlots(features);
    // Temp3 is missing because without a choice the faulted sensor is barred, which leaves two
    // temperatures for three slots.
    EXPECT_EQ(Origins(plain),
              "VCore:labelled 5V:automatic Fan1:automatic Fan2:automatic Temp1:automatic "
              "Temp2:automatic");
}

TEST(KernelSlots, AssignmentDoesNotDependOnTheListsOrder) {
    for (const Case& c : CASES) {
        std::vector<KernelFeature> features = c.features;
        // The list is described right after each assignment, because the indexes change with the
        // order of the list while the text must not.
        const std::string first = Describe(features, AssignKernelSlots(features));
        std::reverse(features.begin(), features.end());
        EXPECT_EQ(Describe(features, AssignKernelSlots(features)), first) << c.what;
        // Four features a b c d are d c b a after the reversal and b a d c after this step. With
        // none or one the offset is 0 and nothing moves; with two the original order returns, so
        // the step adds a new order from three features on.
        std::rotate(features.begin(), features.begin() + features.size() / 2, features.end());
        EXPECT_EQ(Describe(features, AssignKernelSlots(features)), first) << c.what;
    }
}

TEST(KernelSlots, SlotTypes) {
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s) {
        // Slots 0 to 5 are voltages, 6 to 8 fans and the rest temperatures. The choices test
        // relies on the same numbering.
        T expected = s < 6 ? T::VOLTAGE : s < 9 ? T::FAN : T::TEMPERATURE;
        EXPECT_EQ(KernelSlotType(s), expected) << KERNEL_SLOT_NAMES[s];
    }
}

// The conversions hold in the truncating rounding mode the threads run in.
class KernelConversions : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The old mode has to be saved before the change, since it belongs to the thread and
        // outlives the test; without the restore in TearDown, later tests would run in the mode
        // set here.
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
        {0.4, 0},
        {0, 0},  // a fan that stands still
        {-300, FAN_NOT_AVAILABLE},
        {nan, FAN_NOT_AVAILABLE},
        {-inf, FAN_NOT_AVAILABLE},
        {65533.4, 65533},
        {65533.5, 65534},
        {65534, 65534},
        // Beyond the slot: not a plausible wrong number.
        {65534.5, FAN_NOT_AVAILABLE},
        {65535, FAN_NOT_AVAILABLE},
        {70000, FAN_NOT_AVAILABLE},
        {inf, FAN_NOT_AVAILABLE},
    };
    for (const auto& c : cases) EXPECT_EQ(KernelSlotFan(c.rpm), c.slot) << c.rpm;
}

// Halves round away from zero: 45.5 gives 46 and -5.5 gives -6. A negative result is stored as
// 65536 minus its size, so -5 becomes 65531, which is 0xFFFB. The range kept is -32767 to 32767.
// The check must come before the value is cut to 16 bits: 65586 is 65536 + 50 and would otherwise
// pass for a believable 50 degrees.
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
        {130, 130},
        {32767, 32767},
        {-32767, 0x8001},
        {-32768, KERNEL_TEMP_NOT_AVAILABLE},
        {40000, KERNEL_TEMP_NOT_AVAILABLE},
        {-128000, KERNEL_TEMP_NOT_AVAILABLE},
        {65586, KERNEL_TEMP_NOT_AVAILABLE},
        {nan, KERNEL_TEMP_NOT_AVAILABLE},
    };
    for (const auto& c : cases) EXPECT_EQ(KernelSlotTemperature(c.celsius), c.slot) << c.celsius;
}

// Exact comparison is right for these doubles, as the value is passed on without any arithmetic.
// Zero volts is a reading, not a gap. The marker for a missing value cannot itself be NaN, because
// NaN equals nothing and the last two checks would fail.
TEST_P(KernelConversions, VoltsAsGiven) {
    EXPECT_EQ(KernelSlotVolts(1.04), 1.04);
    EXPECT_EQ(KernelSlotVolts(-12.0384), -12.0384);
    EXPECT_EQ(KernelSlotVolts(0.0), 0.0);
    EXPECT_EQ(KernelSlotVolts(std::numeric_limits<double>::quiet_NaN()), VOLTS_NOT_AVAILABLE);
    EXPECT_EQ(KernelSlotVolts(-std::numeric_limits<double>::infinity()), VOLTS_NOT_AVAILABLE);
}

// Runs each parameterised test once per mode; without it they would have no parameter to run with.
INSTANTIATE_TEST_SUITE_P(RoundingModes, KernelConversions, ::testing::Values(FE_TONEAREST, FE_TOWARDZERO));

}  // namespace
