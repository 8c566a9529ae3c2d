// The KernelSources key: its readable text, the round trip through the
// profile, a profile without it, a choice of a chip that is absent kept as it
// is, and the save writing the key only once there is something to keep.
#include "settings/kernel_sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/os/startup_data.h"
#include "sensors/kernel_readout.h"
#include "settings/profile.h"
#include "settings/settings.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

using Kind = KernelSlotChoice::Kind;

// The slots are filled as 9, 7, 0 on purpose, so a formatter that follows the order of filling
// instead of the slot order is caught. Slots not named here keep the value-initialised choice,
// which the tests treat as automatic.
KernelSlotChoices Sample() {
    KernelSlotChoices c{};
    c[9] = {Kind::FEATURE, "k10temp-pci-00c3", "temp1"};
    c[7] = {Kind::NONE, "", ""};
    c[0] = {Kind::FEATURE, "nct6798-isa-0290", "in0"};
    return c;
}

// The kind is cast to int so that a mismatch prints as a number, and the trace adds the slot's
// name to each failure.
void ExpectSame(const KernelSlotChoices& a, const KernelSlotChoices& b) {
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s) {
        SCOPED_TRACE(KERNEL_SLOT_NAMES[s]);
        EXPECT_EQ(int(a[size_t(s)].kind), int(b[size_t(s)].kind));
        EXPECT_EQ(a[size_t(s)].chip, b[size_t(s)].chip);
        EXPECT_EQ(a[size_t(s)].feature, b[size_t(s)].feature);
    }
}

TEST(KernelSourcesText, NamesSlotsChipsAndFeaturesOnlyForChosenSlots) {
    // Slot order gives VCore (0), Fan2 (7), Temp1 (9). A slot set to none writes its name and one
    // word, an automatic slot writes nothing, so a record without choices becomes an empty text.
    EXPECT_EQ(FormatKernelSources(Sample()), "VCore nct6798-isa-0290 in0\nFan2 none\nTemp1 k10temp-pci-00c3 temp1\n");
    EXPECT_EQ(FormatKernelSources(KernelSlotChoices{}), "");
    ExpectSame(ParseKernelSources(FormatKernelSources(Sample())), Sample());
}

TEST(KernelSourcesText, SkipsWhatItCannotRead) {
    struct Case {
        const char* text;
        int slot;  // the one slot chosen, or -1
        Kind kind;
    } cases[] = {
        {"Temp1 k10temp-pci-00c3 temp1", 9, Kind::FEATURE},
        {"  Temp1\tk10temp-pci-00c3   temp1\r\n", 9, Kind::FEATURE},
        {"Fan3 none\n", 8, Kind::NONE},
        {"Temp4 k10temp-pci-00c3 temp1\n", -1, Kind::AUTOMATIC},    // no such slot
        {"temp1 k10temp-pci-00c3 temp1\n", -1, Kind::AUTOMATIC},    // names are exact
        {"Temp1 k10temp-pci-00c3\n", -1, Kind::AUTOMATIC},          // a word short
        {"Temp1 k10temp-pci-00c3 temp1 x\n", -1, Kind::AUTOMATIC},  // a word too many
        {"\n\n", -1, Kind::AUTOMATIC},
        {"Temp1 none\nTemp1 a-b temp2\n", 9, Kind::FEATURE},  // the later line wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const KernelSlotChoices parsed = ParseKernelSources(c.text);
        // Every slot is checked, not just the expected one: a line must leave its neighbours
        // automatic. With slot -1 no index matches, so all of them have to be automatic.
        for (int s = 0; s < KERNEL_SLOT_COUNT; ++s)
            EXPECT_EQ(int(parsed[size_t(s)].kind), int(s == c.slot ? c.kind : Kind::AUTOMATIC)) << s;
    }
}

class KernelSourcesProfile : public ::testing::Test {
protected:
    // The profile is opened by a relative name, so the current directory decides where it lands,
    // and argument zero makes that name torvis.INI. Both kernelSources and the choices held by the
    // slots are process-wide and must be cleared, or one test's choices would show up in the next.
    void SetUp() override {
        previous = fs::current_path();
        fs::current_path(scratch.Path());
        SetStartupData(std::vector<std::string>{"/opt/calvane/torvis"}, {});
        settings = Settings{};
        SetDefaults();
        kernelSources = KernelSources{};
        SetKernelSlotChoices(KernelSlotChoices{});
    }
    // Runs before the members are destroyed, so the process has left the scratch directory by the
    // time its object goes away.
    void TearDown() override {
        kernelSources = KernelSources{};
        SetKernelSlotChoices(KernelSlotChoices{});
        fs::current_path(previous);
    }
    // Only the result of the query counts; the few bytes it reads are dropped.
    static bool HasKey() {
        HINI ini = PrfOpenProfile(0, "torvis.INI");
        char buffer[8];
        ULONG length = sizeof buffer;
        const bool found = PrfQueryProfileData(ini, PROFILE_APPLICATION, PROFILE_KEY_KERNEL_SOURCES, buffer, &length);
        PrfCloseProfile(ini);
        return found;
    }
    test_support::ScratchDir scratch{"kernel-sources"};
    fs::path previous;
};

TEST_F(KernelSourcesProfile, RoundTripThroughTheProfile) {
    kernelSources = {Sample(), true};
    SaveSettings();
    const std::string file = test_support::ReadFile(scratch.Path() / "torvis.INI");
    // The leading newline proves that the key starts a line of its own and is not part of another
    // entry.
    EXPECT_NE(file.find("\nKernelSources="), std::string::npos) << file;
    // Emptied before the load, so a match below can come from the file alone.
    kernelSources = KernelSources{};
    LoadKernelSources("torvis.INI");
    EXPECT_TRUE(kernelSources.kept);
    ExpectSame(kernelSources.choices, Sample());
    ExpectSame(CurrentKernelSlotChoices(), Sample());  // handed to the slots
}

TEST_F(KernelSourcesProfile, AProfileWithoutTheKeyChangesNothingAndGetsNoKey) {
    SaveSettings();  // a profile with the other keys only
    LoadKernelSources("torvis.INI");
    EXPECT_FALSE(kernelSources.kept);
    ExpectSame(CurrentKernelSlotChoices(), KernelSlotChoices{});
    // The load above found no key and left kept false, so this second save must not add one
    // either.
    SaveSettings();
    EXPECT_FALSE(HasKey());
    // A file that does not exist has to behave like a profile without the key.
    LoadKernelSources("no-such-profile.INI");
    EXPECT_FALSE(kernelSources.kept);
}

TEST_F(KernelSourcesProfile, AChoiceOfAnAbsentChipIsKeptForTheNextRun) {
    // What an earlier run chose; this run's machine has no such chip, and the
    // user changes nothing: the same text goes back.
    HINI ini = PrfOpenProfile(0, "torvis.INI");
    const std::string text = "Temp1 gone-isa-0290 temp7\n";
    // Written through the store, past kernelSources, as if another run had left it. The length
    // excludes the terminating zero.
    ASSERT_TRUE(
        PrfWriteProfileData(ini, PROFILE_APPLICATION, PROFILE_KEY_KERNEL_SOURCES, text.data(), ULONG(text.size())));
    PrfCloseProfile(ini);
    LoadKernelSources("torvis.INI");
    // Nothing is changed between load and save. A save that dropped chips it cannot find would
    // lose the line here.
    SaveSettings();
    kernelSources = KernelSources{};
    LoadKernelSources("torvis.INI");
    EXPECT_EQ(FormatKernelSources(kernelSources.choices), text);
}

TEST_F(KernelSourcesProfile, BackToAutomaticEverywhereLeavesAnEmptyValue) {
    kernelSources = {Sample(), true};
    SaveSettings();
    // No choices, but kept is true, so the save must write the empty text over the earlier one. If
    // it skipped the key because there is nothing to format, the three choices of Sample would
    // come back on the next load.
    kernelSources = {KernelSlotChoices{}, true};
    SaveSettings();
    kernelSources = KernelSources{};
    LoadKernelSources("torvis.INI");
    ExpectSame(kernelSources.choices, KernelSlotChoices{});
}

}  // namespace
