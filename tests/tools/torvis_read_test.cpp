/*
 * Runs the built torvis-read program as a child process and checks its exit status, standard
 * output and standard error separately. RunReader builds the shell command and collects the three
 * results, and RunScenario narrows that to an emulated board with --raw. The last groups of tests
 * also call the formatter and the option parser directly, without a process. Together they pin the
 * contract scripts rely on: status 0 with a readout, 1 when no chip answers, 2 for bad input, with
 * nothing on standard output in the failing cases that check it.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/test_files.h"
#include "tools/read_options.h"
#include "tools/readout_text.h"

namespace {

// The outcome of one run. A status of -1 means the command did not exit normally, which matches
// none of the statuses the tests expect.
struct Result {
    int status = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path) { return test_support::ReadFile(path); }

// The environment variable wins over the path compiled in, so the tests can be pointed at another
// source tree without a rebuild.
std::string Scenario(const std::string& name) {
    const char* source = std::getenv("TORVIS_SOURCE_DIR");
    return std::string(source ? source : TORVIS_SOURCE_ROOT) + "/tests/scenarios/" + name;
}

// Runs the real program with the given environment assignments and arguments.
Result RunReader(const std::string& env, const std::string& args) {
    // Test cases run as parallel processes: each run has files of its own.
    test_support::ScratchDir scratch("torvis_read");
    // The two streams go to separate files because many tests demand that one is empty while the
    // other has an exact text.
    std::string out = scratch.File("out"), err = scratch.File("err");
    // The three variables are removed first, so settings in the developer's own shell cannot leak
    // into a run; the assignments in env are applied after that. Both env and args are pasted in
    // as shell text, so callers must quote paths themselves, as RunScenario does.
    std::string command = "env -u TORVIS_HARDWARE -u TORVIS_SCENARIO -u TORVIS_SENSORS_CONFIG " + env + " '" +
                          TORVIS_READ_PATH + "' " + args + " >'" + out + "' 2>'" + err + "'";
    int raw = std::system(command.c_str());
    Result r;
    // WEXITSTATUS has a meaning only when WIFEXITED holds, hence the check before it.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
}

Result RunScenario(const std::string& name) {
    return RunReader("TORVIS_HARDWARE=emulated TORVIS_SCENARIO='" + Scenario(name) + "'", "--raw");
}

// Raw output keeps values that the formatted mode shows as n/a: 65535 for a fan, 65532 for a
// temperature and 1024.000000 for a voltage are printed as they stand. A case with a null expected
// text checks only the status, the empty error stream and the chip line.
TEST(TorvisRead, PrintsExactValuesOfEachChipFamily) {
    struct Case {
        const char* scenario;
        const char* expected;
    };
    const Case cases[] = {
        {"winbond-physical.scn",
         "chip\twinbond\nFan1\t4500\nFan2\t5000\nFan3\t65535\nTemp1\t35\nTemp2\t42\nTemp3\t28\n"
         "VCore\t2.800000\n3_3V\t3.296000\n5V\t5.008500\nM5V\t-5.006560\n12V\t11.977600\nM12V\t-12.000960\n"},
        {"winbond-raw.scn",
         "chip\twinbond\nFan1\t1328\nFan2\t5000\nFan3\t4500\nTemp1\t231\nTemp2\t255\nTemp3\t120\n"
         "VCore\t2.800000\n3_3V\t0.000000\n5V\t6.757500\nM5V\t-5.006560\n12V\t11.977600\nM12V\t-12.000960\n"},
        {"via686-physical.scn",
         "chip\tvia\nFan1\t4491\nFan2\t65535\nFan3\t65535\nTemp1\t35\nTemp2\t65532\nTemp3\t60\n"
         "VCore\t1.998350\n3_3V\t2.497779\n5V\t3.305160\nM5V\t4.997359\n12V\t11.989572\nM12V\t1024.000000\n"},
        {"via596-raw.scn",
         "chip\tvia\nFan1\t4890\nFan2\t2589\nFan3\t65535\nTemp1\t24\nTemp2\t24\nTemp3\t33\n"
         "VCore\t2.283738\n3_3V\t0.000633\n5V\t0.000845\nM5V\t0.001316\n12V\t11.989572\nM12V\t1024.000000\n"},
        {"via-write-fails-assigned.scn", nullptr},
    };
    for (const Case& c : cases) {
        Result r = RunScenario(c.scenario);
        EXPECT_EQ(r.status, 0) << c.scenario << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.scenario;
        if (c.expected) {
            EXPECT_EQ(r.out, c.expected) << c.scenario;
        } else {
            // rfind with position 0 can match only at the start, so this is a prefix test: the
            // chip line must come first, and the values after it are left open.
            EXPECT_EQ(r.out.rfind("chip\tvia\n", 0), 0u) << c.scenario << ": " << r.out;
        }
    }
}

// The two scenarios are a pair: with both chips usable the winbond line must win, and with the
// winbond side busy the same kind of board must fall back to via and still exit with 0.
TEST(TorvisRead, ChoosesTheWinbondClassChipFirstAndViaOnlyWhenItFails) {
    Result both = RunScenario("winbond-via686.scn");
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_NE(both.out.find("chip\twinbond\n"), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("VCore\t1.600000\n"), std::string::npos) << both.out;
    Result busy = RunScenario("winbond-via686-busy.scn");
    EXPECT_EQ(busy.status, 0) << busy.err;
    EXPECT_NE(busy.out.find("chip\tvia\n"), std::string::npos) << busy.out;
}

// Each scenario makes detection fail in its own way, yet all must end alike: one fixed message on
// standard error and not even a chip line on standard output.
TEST(TorvisRead, NoChipIsExitStatusOne) {
    for (const char* name : {"none.scn", "winbond-busy-stuck.scn", "via-pci-missing.scn", "via-pci-read-fails.scn",
                             "via-write-fails-unassigned.scn"}) {
        Result r = RunScenario(name);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, "Cannot find a monitoring IC\n") << name;
        EXPECT_EQ(r.out, "") << name;
    }
}

TEST(TorvisRead, BadOptionsAndScenariosAreExitStatusTwo) {
    // The valid --raw comes first, so this also shows that one good option does not save a command
    // line with a bad one after it.
    Result option = RunReader("TORVIS_HARDWARE=emulated", "--raw --celsius");
    EXPECT_EQ(option.status, 2);
    EXPECT_EQ(option.err, "torvis-read: unknown option \"--celsius\" (see --help)\n");

    test_support::ScratchDir scratch("torvis_read_bad");
    std::string bad = scratch.File("bad.scn");
    std::ofstream(bad) << "board winbond\n# fine so far\nFan1 fast\n";
    Result scenario = RunReader("TORVIS_HARDWARE=emulated TORVIS_SCENARIO='" + bad + "'", "--raw");
    EXPECT_EQ(scenario.status, 2);
    EXPECT_EQ(scenario.err, bad + ":3: not a number: \"fast\"\n");
    EXPECT_EQ(scenario.out, "");
    std::remove(bad.c_str());

    Result hardware = RunReader("TORVIS_HARDWARE=simulated", "--raw");
    EXPECT_EQ(hardware.status, 2);
    EXPECT_EQ(hardware.err, "TORVIS_HARDWARE must be \"host\", \"kernel\" or \"emulated\", not \"simulated\"\n");
}

TEST(TorvisRead, SensorsConfigurationThatCannotBeParsedIsFileLineAndExitStatusTwo) {
    // Test cases run as parallel processes, so the process id keeps their files apart in the
    // shared temporary folder.
    const std::string stem = ::testing::TempDir() + "torvis_read_conf." + std::to_string(getpid());
    const struct {
        const char* name;
        const char* text;
        const char* line;  // where libsensors finds the fault
    } cases[] = {
        {"syntax", "chip \"nct6798-*\"\n    label in0 \"Vcore\"\n    lable in1 \"+12V\"\n    label in2 \"x\"\n",
         ":3: "},
        {"stray", "# fine\n\nlabel in0 \"Vcore\"\n", ":3: "},
        {"compute", "chip \"nct6798-*\"\n    compute in0 @*, @/2\n", ":2: "},
        {"chip", "chip \"*\"\n", ":1: "},
    };
    for (const auto& c : cases) {
        const std::string path = stem + "." + c.name + ".conf";
        std::ofstream(path) << c.text;
        // The configuration must be rejected the same way under both settings, so a bad file is
        // never passed over in favour of a readout.
        for (const char* hardware : {"host", "kernel"}) {
            Result r = RunReader(std::string("TORVIS_HARDWARE=") + hardware + " TORVIS_SENSORS_CONFIG='" + path + "'",
                                 "--raw");
            EXPECT_EQ(r.status, 2) << c.name << " " << hardware;
            EXPECT_EQ(r.out, "") << c.name;
            const std::string start = path + c.line;
            EXPECT_EQ(r.err.rfind(start, 0), 0u) << c.name << " " << hardware << ": " << r.err;
            // The error holds the path and line prefix plus a newline at least; being longer than
            // that proves there is a message between them.
            EXPECT_GT(r.err.size(), start.size() + 1) << "says what is wrong: " << r.err;
            // The first newline is also the last character, so the message is exactly one line.
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        }
        std::remove(path.c_str());
    }
}

// The usage text is linked into the test as well, so the comparison proves that the program prints
// it unchanged. The loop then checks that every entry of the option table is named in it.
TEST(TorvisRead, HelpDescribesTheOptions) {
    Result r = RunReader("", "--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ReadUsage());
    for (int k = 0; k < READ_OPTION_COUNT; ++k) EXPECT_NE(r.out.find(READ_OPTIONS[k].name), std::string::npos);
    EXPECT_NE(r.out.find("TORVIS_SCENARIO"), std::string::npos);
}

// An unknown hardware name alone ends with status 2, as the bad options test shows. Status 0 here
// therefore proves that --version is answered before the hardware is chosen.
TEST(TorvisRead, VersionIsTheProjectsAndComesBeforeTheHardware) {
    Result r = RunReader("TORVIS_HARDWARE=imaginary", "--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("torvis-read (Calvane) ") + TORVIS_PROJECT_VERSION + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(ReadUsage().find("--version"), std::string::npos);
}

// No scenario is given, so the built-in board is read. The exact values are left free and only
// ranges are checked.
TEST(TorvisRead, DemoBoardGivesAPlausibleWinbondReadout) {
    Result r = RunReader("TORVIS_HARDWARE=emulated", "--raw");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string label, value;
    // The chip line is taken before the loop, because its second word is not a number and
    // std::stod would throw on it.
    ASSERT_TRUE(lines >> label >> value);
    EXPECT_EQ(label + " " + value, "chip winbond");
    int n = 0;
    for (; lines >> label >> value; ++n) {
        double v = std::stod(value);
        if (label.rfind("Fan", 0) == 0) {
            EXPECT_TRUE(v > 1000 && v < 10000) << label << " " << v;
        } else if (label.rfind("Temp", 0) == 0) {
            EXPECT_TRUE(v > 20 && v < 70) << label << " " << v;
        } else {
            // The magnitude is compared because M5V and M12V are negative rails.
            EXPECT_TRUE(std::abs(v) > 1 && std::abs(v) < 13) << label << " " << v;
        }
    }
    // Three fans, three temperatures and six voltages; a word that broke the pairs or a missing
    // slot would change the count.
    EXPECT_EQ(n, 12);
}

TEST(ReadoutText, RawFormatFollowsTheCycleOrder) {
    // The initialiser lists volts, fans, then temperatures, while the output starts with fans and
    // ends with volts. 0xFFBA must print as 65466, not as a negative number, and a tiny negative
    // voltage keeps its sign as -0.000000.
    SensorReadings r = {{1.5, -0.0000004, 1024.0, -12.0000005, 0.1234565, 7}, {0, 1, 65535}, {0xFFBA, 255, 7}};
    EXPECT_EQ(FormatRawReadout(CHIP_VIA, r),
              "chip\tvia\nFan1\t0\nFan2\t1\nFan3\t65535\nTemp1\t65466\nTemp2\t255\nTemp3\t7\n"
              "VCore\t1.500000\n3_3V\t-0.000000\n5V\t1024.000000\nM5V\t-12.000001\n12V\t0.123456\nM12V\t7.000000\n");
}

TEST(ReadOptions, ParsesTheTableAndRejectsTheRest) {
    const char* ok[] = {"torvis-read", "--raw", "--help"};
    ReadOptions o;
    std::string error;
    ASSERT_TRUE(ParseReadOptions(3, ok, o, &error)) << error;
    EXPECT_TRUE(o.raw);
    EXPECT_TRUE(o.help);
    // Names are compared whole, so a single dash is not accepted. The parser's message has no
    // program name; the program puts that in front.
    const char* bad[] = {"torvis-read", "-raw"};
    EXPECT_FALSE(ParseReadOptions(2, bad, o, &error));
    EXPECT_EQ(error, "unknown option \"-raw\" (see --help)");
}

// Parsing succeeds for every row, even those that count 2: the parser accepts the combination and
// the count is what exposes the conflict. A textfile together with a metrics format counts once,
// since it only says where that format goes, whereas with --json it is a second output.
TEST(ReadOptions, OneOutputAtATimeAndTheTextfileTakesAMetricsFormat) {
    const std::pair<std::vector<const char*>, int> cases[] = {
        {{}, 0},
        {{"--prometheus"}, 1},
        {{"--textfile", "d"}, 1},
        {{"--textfile", "d", "--openmetrics"}, 1},
        {{"--prometheus", "--textfile", "d"}, 1},
        {{"--prometheus", "--openmetrics"}, 2},
        {{"--json", "--textfile", "d"}, 2},
        {{"--raw", "--prometheus"}, 2},
    };
    for (const auto& [args, count] : cases) {
        std::vector<const char*> argv{"torvis-read"};
        argv.insert(argv.end(), args.begin(), args.end());
        ReadOptions o;
        std::string error;
        ASSERT_TRUE(ParseReadOptions(int(argv.size()), argv.data(), o, &error)) << error;
        EXPECT_EQ(ReadOutputCount(o), count) << args.size();
    }
}

TEST(TorvisRead, TwoOutputsAreExitStatusTwo) {
    Result both = RunReader("TORVIS_HARDWARE=emulated", "--prometheus --openmetrics");
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err,
              "torvis-read: only one of --raw, --json, --prometheus and --openmetrics (--textfile takes one of the "
              "last two)\n");
    EXPECT_EQ(both.out, "");
}

}  // namespace
