// torvis-read without --raw: the texts of the main window, in UTF-8.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sensors/sensor_readings.h"
#include "settings/settings.h"
#include "tools/read_options.h"
#include "tools/readout_text.h"

namespace {

// One run's result. The status stays -1 when the pipe cannot be opened or the program does not
// exit normally.
struct Output {
    int status = -1;
    std::string text;
};

// Runs the program on a scenario of tests/scenarios with the given options;
// standard error is folded into the text.
Output Read(const std::string& scenario, const std::string& options) {
    const char* source = std::getenv("TORVIS_SOURCE_DIR");
    // TORVIS is removed so that switches set in the developer's shell cannot reach the program.
    // Without TORVIS_SOURCE_DIR the scenario is looked up from the current folder.
    std::string command = "env -u TORVIS TORVIS_HARDWARE=emulated TORVIS_SCENARIO='" +
                          std::string(source ? source : ".") + "/tests/scenarios/" + scenario + "' '" +
                          TORVIS_READ_PATH + "' " + options + " 2>&1";
    Output out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    // The buffer is not zero-terminated, so exactly n bytes are appended. Reading on to the end
    // before pclose lets the program finish writing instead of meeting a closed pipe.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
    int raw = ::pclose(pipe);
    out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// The rows show how the options change the texts. Divisor 2 turns 4500 into 2250 but leaves a
// 65535 fan as n/a. Fahrenheit drops the fraction: 42 °C is 107.6 and shows as 107 °F. Divisor 0
// acts as 1, so 4890 stays 4890, and 1000000 is limited to 65535, which brings 4890 down to 0 rpm
// rather than n/a.
TEST(TorvisReadText, ShowsTheMainWindowTextsOfBothChipFamilies) {
    const struct {
        const char* scenario;
        const char* options;
        const char* expected;
    } cases[] = {
        {"winbond-physical.scn", "",
         "chip\twinbond\nFan1\t4500 rpm\nFan2\t5000 rpm\nFan3\tn/a\n"
         "Temp1\t35 °C\nTemp2\t42 °C\nTemp3\t28 °C\n"
         "VCore\t+2.80 V\n3_3V\t+3.30 V\n5V\t+5.01 V\nM5V\t-5.01 V\n12V\t+11.98 V\nM12V\t-12.00 V\n"},
        {"winbond-physical.scn", "--fahrenheit --divisor 2",
         "chip\twinbond\nFan1\t2250 rpm\nFan2\t2500 rpm\nFan3\tn/a\n"
         "Temp1\t95 °F\nTemp2\t107 °F\nTemp3\t82 °F\n"
         "VCore\t+2.80 V\n3_3V\t+3.30 V\n5V\t+5.01 V\nM5V\t-5.01 V\n12V\t+11.98 V\nM12V\t-12.00 V\n"},
        {"winbond-raw.scn", "",
         "chip\twinbond\nFan1\t1328 rpm\nFan2\t5000 rpm\nFan3\t4500 rpm\n"
         "Temp1\tn/a\nTemp2\tn/a\nTemp3\t120 °C\n"
         "VCore\t+2.80 V\n3_3V\t0.00 V\n5V\t+6.76 V\nM5V\t-5.01 V\n12V\t+11.98 V\nM12V\t-12.00 V\n"},
        {"via686-physical.scn", "",
         "chip\tvia\nFan1\t4491 rpm\nFan2\tn/a\nFan3\tn/a\n"
         "Temp1\t35 °C\nTemp2\tn/a\nTemp3\t60 °C\n"
         "VCore\t+2.00 V\n3_3V\t+2.50 V\n5V\t+3.31 V\nM5V\t+5.00 V\n12V\t+11.99 V\nM12V\tn/a\n"},
        {"via596-raw.scn", "--divisor 0 --fahrenheit",
         "chip\tvia\nFan1\t4890 rpm\nFan2\t2589 rpm\nFan3\tn/a\n"
         "Temp1\t75 °F\nTemp2\t75 °F\nTemp3\t91 °F\n"
         "VCore\t+2.28 V\n3_3V\t+0.00 V\n5V\t+0.00 V\nM5V\t+0.00 V\n12V\t+11.99 V\nM12V\tn/a\n"},
        {"via596-raw.scn", "--divisor 1000000",
         "chip\tvia\nFan1\t0 rpm\nFan2\t0 rpm\nFan3\tn/a\n"
         "Temp1\t24 °C\nTemp2\t24 °C\nTemp3\t33 °C\n"
         "VCore\t+2.28 V\n3_3V\t+0.00 V\n5V\t+0.00 V\nM5V\t+0.00 V\n12V\t+11.99 V\nM12V\tn/a\n"},
    };
    for (const auto& c : cases) {
        Output out = Read(c.scenario, c.options);
        EXPECT_EQ(out.status, 0) << c.scenario << " " << c.options;
        EXPECT_EQ(out.text, c.expected) << c.scenario << " " << c.options;
    }
}

TEST(TorvisReadText, SwitchesOfTheEnvironmentDoNotApply) {
    // The tool shows default settings; TORVIS is the program's, not the tool's.
    const char* source = std::getenv("TORVIS_SOURCE_DIR");
    // TORVIS is set on purpose here, unlike in Read. If its D4 were applied, Fan1 would show 1125
    // rpm instead of 4500.
    std::string command = std::string("TORVIS='D4 /T' TORVIS_HARDWARE=emulated TORVIS_SCENARIO='") +
                          (source ? source : ".") + "/tests/scenarios/winbond-physical.scn' '" + TORVIS_READ_PATH + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    std::string text;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    // pclose gives the raw wait status, which is 0 only for a normal exit with status 0.
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_NE(text.find("Fan1\t4500 rpm\n"), std::string::npos) << text;
}

TEST(TorvisReadText, ABadDivisorIsExitStatusTwo) {
    // The quoted empty argument reaches the program as an empty value, while the last case has no
    // value at all. They fail in different places, in the option's own check and in the parser,
    // but both messages start with the option's name.
    for (const char* bad : {"--divisor x", "--divisor -3", "--divisor 2rpm", "--divisor ''", "--divisor"}) {
        Output out = Read("winbond-physical.scn", bad);
        EXPECT_EQ(out.status, 2) << bad;
        EXPECT_EQ(out.text.rfind("torvis-read: --divisor", 0), 0u) << bad << ": " << out.text;
    }
}

TEST(TorvisReadText, FormatsTheCycleOrderInUtf8) {
    // The formatter depends on the global settings, so they are cleared and given their defaults
    // first; otherwise the result would depend on which test ran before.
    settings = Settings{};
    SetDefaults();
    // The values sit on the edges: 120 is still a temperature and 121 is not, and 0 rpm is a
    // reading while 65535 is none. Zero volts has no sign, -0.004 keeps its minus as -0.00, and
    // 0.125, an exact half, becomes 0.12.
    SensorReadings r = {{3.3, -12.1, 0.0, -0.004, 0.125, VOLTS_NOT_AVAILABLE}, {4501, 65535, 0}, {0, 120, 121}};
    EXPECT_EQ(FormatReadout(CHIP_WINBOND, r),
              "chip\twinbond\nFan1\t4501 rpm\nFan2\tn/a\nFan3\t0 rpm\nTemp1\t0 °C\nTemp2\t120 °C\nTemp3\tn/a\n"
              "VCore\t+3.30 V\n3_3V\t-12.10 V\n5V\t0.00 V\nM5V\t-0.00 V\n12V\t+0.12 V\nM12V\tn/a\n");
}

TEST(TorvisReadText, OptionsOfTheFormattedMode) {
    const char* argv[] = {"torvis-read", "--fahrenheit", "--divisor", "16"};
    ReadOptions o;
    std::string error;
    ASSERT_TRUE(ParseReadOptions(4, argv, o, &error)) << error;
    EXPECT_TRUE(o.fahrenheit);
    // The divisor is kept as the text that was typed; the parser checks it but does not convert
    // it.
    EXPECT_EQ(o.divisor, "16");
    EXPECT_FALSE(o.raw);
}

}  // namespace
