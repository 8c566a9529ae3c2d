// --help and --version: printed before anything else happens, and only for
// exactly these words; every other argument stays a switch.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/help_version.h"

namespace {

struct Answer {
    bool answered = false;
    std::string text;
};

Answer Ask(std::vector<const char*> argv) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    Answer a;
    a.answered = AnswerHelpOrVersion(int(argv.size()), argv.data(), out);
    std::fclose(out);
    a.text.assign(buffer, size);
    std::free(buffer);
    return a;
}

TEST(HelpVersion, OnlyTheExactWordsAreAnswered) {
    const struct {
        std::vector<const char*> argv;
        const char* expected;  // "help", "version" or null for no answer
    } cases[] = {
        {{"torvis", "--help"}, "help"},
        {{"torvis", "--version"}, "version"},
        {{"torvis", "I-", "--version"}, "version"},
        {{"torvis", "--version", "--help"}, "version"},  // the first one counts
        {{"torvis", "--help", "--version"}, "help"},
        {{"torvis"}, nullptr},
        {{"torvis", "-help"}, nullptr},
        {{"torvis", "--HELP"}, nullptr},
        {{"torvis", "--help=all"}, nullptr},
        {{"torvis", "help"}, nullptr},
        {{"torvis", "/--version"}, nullptr},
        {{"torvis", "--versions"}, nullptr},
        {{"torvis", " --help"}, nullptr},
        {{"torvis", "-V"}, nullptr},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const char* a : c.argv) name += std::string(" ") + a;
        Answer a = Ask(c.argv);
        if (!c.expected) {
            EXPECT_FALSE(a.answered) << name;
            EXPECT_EQ(a.text, "") << name;
        } else if (std::string(c.expected) == "help") {
            EXPECT_TRUE(a.answered) << name;
            EXPECT_EQ(a.text, HelpText(c.argv[0])) << name;
        } else {
            EXPECT_TRUE(a.answered) << name;
            EXPECT_EQ(a.text, VersionText()) << name;
        }
    }
}

TEST(HelpVersion, VersionIsTheProjectsVersion) {
    EXPECT_EQ(std::string(ProgramVersion()), TORVIS_PROJECT_VERSION);
    EXPECT_EQ(VersionText().substr(0, VersionText().find('\n')),
              std::string("torvis (Calvane) ") + TORVIS_PROJECT_VERSION);
}

TEST(HelpVersion, HelpNamesSwitchesEnvironmentAndTheProfile) {
    const std::string text = HelpText("/usr/bin/torvis");
    for (const char* word :
         {"--help", "--version", "I V F T B H", "D[:]N", "TORVIS ", "TORVIS_HARDWARE", "TORVIS_SCENARIO",
          "TORVIS_DISPLAY", "TORVIS_SCALE", "TORVIS_BEEP", "torvis.INI in the current directory",
          "$XDG_CONFIG_HOME/torvis", "keeps the run from writing"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    // The profile is named after the program as it was started.
    EXPECT_NE(HelpText("./my.monitor.exe").find("my.monitor.INI in the current directory"), std::string::npos);
    // Every display is named, with the defaults as the program chooses them.
    for (const char* word : {"x11 (default where DISPLAY is set)", "wayland (default where",
                             "WAYLAND_DISPLAY is set and DISPLAY is not", "headless"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    EXPECT_EQ(text.find("sdl"), std::string::npos);
    // It fits a terminal of 80 columns.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

struct ProgramRun {
    int status = -1;
    std::string out, err;
    bool profileWritten = false;
};

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program in a folder of its own under the test's working directory,
// with no X display and a display choice that would fail if a window were
// opened, and a hardware setting that would end the run with status 2.
ProgramRun RunTorvis(const std::string& args) {
    static int runs = 0;
    const std::filesystem::path dir =
        std::filesystem::absolute("help_version_run." + std::to_string(getpid()) + "." + std::to_string(++runs));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string command = "cd '" + dir.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u TORVIS TORVIS_DISPLAY=nowhere "
                                "TORVIS_HARDWARE=imaginary TORVIS_BEEP=off '" TORVIS_PATH "' " +
                                args + " >out 2>err";
    const int raw = std::system(command.c_str());
    ProgramRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(dir / "out");
    r.err = Slurp(dir / "err");
    r.profileWritten = std::filesystem::exists(dir / "torvis.INI");
    std::filesystem::remove_all(dir);
    return r;
}

TEST(HelpVersion, TheProgramAnswersAndEndsBeforeAnyWindowOrHardware) {
    ProgramRun help = RunTorvis("--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out, HelpText(TORVIS_PATH));
    EXPECT_EQ(help.err, "");
    EXPECT_FALSE(help.profileWritten);

    ProgramRun version = RunTorvis("I- --version");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, VersionText());
    EXPECT_EQ(version.err, "");

    // Any other word is a switch: the run goes on and meets the bad hardware
    // setting, so it was not taken for a request.
    ProgramRun other = RunTorvis("--helpme");
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.out, "");
    EXPECT_NE(other.err.find("imaginary"), std::string::npos) << other.err;
}

}  // namespace
