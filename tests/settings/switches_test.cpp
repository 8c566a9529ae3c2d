#include "settings/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/startup_data.h"
#include "settings/settings.h"

namespace {

constexpr uint16_t VIEW_SINGLE = OPT_VIEW_VOLTAGES | OPT_VIEW_FANS | OPT_VIEW_TEMPERATURES;

// Runs ApplySwitches on a fresh record with these arguments (after argument
// 0) and environment entries.
void RunWith(std::vector<std::string> arguments, std::vector<std::string> environment, uint16_t flags = 0) {
    settings = Settings{};
    SetDefaults();
    settings.optionFlags = flags;
    arguments.insert(arguments.begin(), "/usr/bin/torvis");
    SetStartupData(std::move(arguments), std::move(environment));
    ApplySwitches();
}

struct FlagCase {
    std::vector<std::string> tokens;
    uint16_t before;
    uint16_t after;
};

TEST(Switches, OnOffAndToggleForms) {
    const FlagCase cases[] = {
        // Title bar: the table's cleared forms, set forms and the flip.
        {{"/I-"}, OPT_TITLEBAR, 0},
        {{"-i-"}, OPT_TITLEBAR, 0},
        {{"I:-"}, OPT_TITLEBAR, 0},
        {{"IX"}, OPT_TITLEBAR, 0},
        {{"I:"}, OPT_TITLEBAR, 0},
        {{"I:x"}, OPT_TITLEBAR, 0},
        {{"I+"}, 0, OPT_TITLEBAR},
        {{"i:+"}, 0, OPT_TITLEBAR},
        {{"/i+junk"}, 0, OPT_TITLEBAR},
        {{"I"}, 0, OPT_TITLEBAR},
        {{"I"}, OPT_TITLEBAR, 0},
        {{"I", "I"}, OPT_TITLEBAR, OPT_TITLEBAR},  // two toggles cancel
        {{"I+", "I-"}, 0, 0},                      // the later one wins
        // Single-group views also clear Fans & Temp, in all three forms.
        {{"V+"}, OPT_VIEW_FANS_TEMP, OPT_VIEW_VOLTAGES},
        {{"V-"}, OPT_VIEW_FANS_TEMP | OPT_VIEW_VOLTAGES, 0},
        {{"V"}, OPT_VIEW_FANS_TEMP, OPT_VIEW_VOLTAGES},
        {{"f+"}, OPT_VIEW_FANS_TEMP | OPT_VIEW_VOLTAGES, OPT_VIEW_VOLTAGES | OPT_VIEW_FANS},
        {{"T"}, OPT_VIEW_FANS_TEMP | OPT_VIEW_TEMPERATURES, 0},
        {{"-VERBOSE"}, OPT_VIEW_VOLTAGES | OPT_VIEW_FANS_TEMP | OPT_VIEW_FANS, OPT_VIEW_FANS},
        // Fans & Temp alone.
        {{"-B+"}, VIEW_SINGLE, VIEW_SINGLE | OPT_VIEW_FANS_TEMP},
        {{"B-"}, VIEW_SINGLE | OPT_VIEW_FANS_TEMP, VIEW_SINGLE},
        {{"b"}, OPT_VIEW_FANS, OPT_VIEW_FANS | OPT_VIEW_FANS_TEMP},
        {{"V+", "B+"}, 0, OPT_VIEW_VOLTAGES | OPT_VIEW_FANS_TEMP},
        {{"B+", "V+"}, 0, OPT_VIEW_VOLTAGES},
        // Ignored tokens.
        {{"--I"}, OPT_TITLEBAR, OPT_TITLEBAR},
        {{"/-I"}, OPT_TITLEBAR, OPT_TITLEBAR},
        {{"-"}, OPT_TITLEBAR, OPT_TITLEBAR},
        {{""}, OPT_TITLEBAR, OPT_TITLEBAR},
        {{"X+", "Q", "7", "torvis.cfg", "\xE9+"}, OPT_TITLEBAR, OPT_TITLEBAR},
        {{"C+", "A-", "P"}, 0, 0},  // letters of other options are not switches
        // Bits without meaning are kept.
        {{"I-", "V+", "B+"}, 0xFF01 | OPT_TITLEBAR, 0xFF01 | OPT_VIEW_VOLTAGES | OPT_VIEW_FANS_TEMP},
    };
    for (const FlagCase& c : cases) {
        RunWith(c.tokens, {}, c.before);
        EXPECT_EQ(settings.optionFlags, c.after) << ::testing::PrintToString(c.tokens);
    }
}

TEST(Switches, HiddenStart) {
    struct {
        std::vector<std::string> tokens;
        uint8_t before, after;
    } cases[] = {
        {{"H"}, 0, 1},   {{"H"}, 1, 0},    {{"H"}, 7, 0},      {{"/h+"}, 0, 1},
        {{"H:-"}, 1, 0}, {{"HIDE"}, 1, 0}, {{"H", "H"}, 0, 0},
    };
    for (const auto& c : cases) {
        SetDefaults();
        settings.startHidden = c.before;
        std::vector<std::string> arguments{"torvis"};
        arguments.insert(arguments.end(), c.tokens.begin(), c.tokens.end());
        SetStartupData(arguments, {});
        ApplySwitches();
        EXPECT_EQ(settings.startHidden, c.after) << ::testing::PrintToString(c.tokens);
    }
}

TEST(Switches, FanDivisor) {
    struct {
        const char* token;
        uint16_t divisor;
    } cases[] = {
        {"/D:2", 2},
        {"d2", 2},
        {"D2RPM", 2},
        {"D", 1},
        {"D:", 1},
        {"D0", 1},
        {"D:-3", 3},
        {"D+4", 4},
        {"D:+-3", 1},
        {"D--3", 1},
        {"D:x9", 1},
        {"D 7", 1},
        {"-d16", 16},
        {"D007", 7},
        {"D65535", 65535},
        // Beyond 16 bits the divisor is the largest one, never 0 or a wrapped value.
        {"D65536", 65535},
        {"D131072", 65535},
        {"D99999999999999999999999", 65535},
        {"D:-70000x", 65535},
    };
    for (const auto& c : cases) {
        RunWith({c.token}, {});
        EXPECT_EQ(settings.fanDivisor, c.divisor) << c.token;
    }
}

TEST(Switches, SaveOnExitDependsOnlyOnTheArgumentCount) {
    RunWith({}, {});
    EXPECT_EQ(settings.saveOnExit, 1);
    EXPECT_EQ(settings.optionFlags, 0);
    RunWith({"report.txt"}, {});
    EXPECT_EQ(settings.saveOnExit, 0);
    RunWith({""}, {});
    EXPECT_EQ(settings.saveOnExit, 0);
    RunWith({}, {"TORVIS=I D3"});
    EXPECT_EQ(settings.saveOnExit, 1);
    EXPECT_EQ(settings.optionFlags, OPT_TITLEBAR);
    EXPECT_EQ(settings.fanDivisor, 3);

    // A run without any argument 0 at all still saves.
    SetDefaults();
    SetStartupData(std::vector<std::string>{}, {});
    settings.saveOnExit = 0;
    ApplySwitches();
    EXPECT_EQ(settings.saveOnExit, 1);
}

TEST(Switches, CommandLineOverridesTheEnvironment) {
    RunWith({"I-"}, {"TORVIS=I+"}, OPT_TITLEBAR);
    EXPECT_EQ(settings.optionFlags & OPT_TITLEBAR, 0);
    RunWith({"D5"}, {"TORVIS=D2 D3"});
    EXPECT_EQ(settings.fanDivisor, 5);
    RunWith({"I"}, {"TORVIS=I"}, 0);  // two toggles, environment first
    EXPECT_EQ(settings.optionFlags, 0);
}

TEST(Switches, EnvironmentVariableIsMatchedExactly) {
    struct {
        std::vector<std::string> environment;
        uint16_t after;
    } cases[] = {
        {{"TORVIS=I+"}, OPT_TITLEBAR},
        {{"TORVIS_HARDWARE=I+", "TORVIS_BEEP=I+"}, 0},
        {{"torvis=I+", "Torvis=I+"}, 0},
        {{"TORVISX=I+", "XTORVIS=I+"}, 0},
        {{"TORVIS"}, 0},  // no "=": an empty value
        {{"TORVIS="}, 0},
        {{"TORVIS =I+"}, OPT_TITLEBAR},                            // the name ends at a blank
        {{"HOME=/root", "TORVIS=I+", "TORVIS=V+"}, OPT_TITLEBAR},  // the first entry counts
        {{"TORVIS=I+=V+"}, OPT_TITLEBAR},                          // everything after the first "=" is the value
    };
    for (const auto& c : cases) {
        RunWith({}, c.environment);
        EXPECT_EQ(settings.optionFlags, c.after) << ::testing::PrintToString(c.environment);
    }
}

TEST(Switches, EnvironmentTokensSplitAtSpacesOnly) {
    EXPECT_EQ(SplitSwitchTokens("  I+   V+ D3  "), (std::vector<std::string>{"I+", "V+", "D3"}));
    EXPECT_EQ(SplitSwitchTokens("I+\tV+"), (std::vector<std::string>{"I+\tV+"}));
    EXPECT_EQ(SplitSwitchTokens(""), (std::vector<std::string>{}));
    EXPECT_EQ(SplitSwitchTokens("    "), (std::vector<std::string>{}));
    EXPECT_EQ(SplitSwitchTokens("B"), (std::vector<std::string>{"B"}));

    RunWith({}, {"TORVIS=I+\tV+"});  // one token: I set, the rest is ignored
    EXPECT_EQ(settings.optionFlags, OPT_TITLEBAR);
    RunWith({}, {"TORVIS= -I+  /v+ "});
    EXPECT_EQ(settings.optionFlags, OPT_TITLEBAR | OPT_VIEW_VOLTAGES);
    RunWith({"V+ I+"}, {});  // an argument is one token whatever it holds
    EXPECT_EQ(settings.optionFlags, OPT_VIEW_VOLTAGES);
}

TEST(Switches, OnlyTheFirst128CharactersCount) {
    // Environment entry: name and "=" included. "TORVIS=" is 7 characters, so
    // a token that starts at character 128 is cut to nothing and one that
    // starts at 127 keeps only its letter.
    std::string padding(120, ' ');                 // characters 8..127
    RunWith({}, {"TORVIS=" + padding + "I+"}, 0);  // "I" at 128, "+" beyond: toggle
    EXPECT_EQ(settings.optionFlags, OPT_TITLEBAR);
    RunWith({}, {"TORVIS=" + padding + " I+"}, 0);  // beyond the limit: nothing
    EXPECT_EQ(settings.optionFlags, 0);
    RunWith({}, {"TORVIS=" + std::string(119, ' ') + "I+"}, 0);
    EXPECT_EQ(settings.optionFlags, OPT_TITLEBAR);
    RunWith({}, {"TORVIS=" + std::string(119, ' ') + "I-"}, OPT_TITLEBAR);
    EXPECT_EQ(settings.optionFlags, 0);

    // Argument: the 128th character is the last one read.
    RunWith({std::string("D").append(126, '0').append("7")}, {});
    EXPECT_EQ(settings.fanDivisor, 7);
    RunWith({std::string("D").append(127, '0').append("7")}, {});
    EXPECT_EQ(settings.fanDivisor, 1);
    RunWith({"I" + std::string(126, ':') + "+"}, {}, OPT_TITLEBAR);  // ":" then not "+": cleared
    EXPECT_EQ(settings.optionFlags, 0);
}

TEST(Switches, OtherFieldsAreLeftAlone) {
    RunWith({"I-", "V+", "D9", "H+"}, {"TORVIS=B+"});
    Settings after = settings;
    SetDefaults();
    const Settings expected = settings;
    settings = after;
    EXPECT_EQ(settings.fanDivisor, 9);
    EXPECT_EQ(settings.refreshInterval, expected.refreshInterval);
    EXPECT_EQ(settings.voltageLimit, expected.voltageLimit);
    EXPECT_EQ(settings.temperatureLimit, expected.temperatureLimit);
    EXPECT_EQ(settings.windowX, expected.windowX);
    EXPECT_EQ(CheckedBoxesBytes(settings), CheckedBoxesBytes(expected));
}

}  // namespace
