/*
 * Checks how the profile's file name is derived from argument zero and how settings travel between
 * the global record and that file. Most tests follow one path: defaults fill the record, start-up
 * data supplies the file name and the switches, the load lays the stored bytes over the defaults,
 * and the save writes them back. Start-up data therefore has to be set before a load. Results are
 * read back through the store or as raw text, and the later tests use a save hook and forked
 * processes to interrupt saves or let them collide.
 */
#include "settings/profile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/os/startup_data.h"
#include "settings/settings.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The name is what follows the last slash, backslash or colon, without its last extension, plus
// ".INI". In "C:\dir.d/sub\x.y:prog.exe" the colon is the last separator, which leaves "prog.exe"
// and so "prog.INI". A name that begins with its only dot is all extension and leaves nothing
// before ".INI".
TEST(ProfileFileName, DerivedFromArgumentZero) {
    const struct {
        const char* argument0;
        const char* name;
    } cases[] = {
        {"C:\\TOOLS\\TORVIS.EXE", "TORVIS.INI"},
        {"torvis", "torvis.INI"},
        {"/usr/local/bin/torvis", "torvis.INI"},
        {"./build/tools/torvis.bin", "torvis.INI"},
        {"my.monitor.exe", "my.monitor.INI"},
        {"D:TORVIS.EXE", "TORVIS.INI"},
        {"C:\\dir.d/sub\\x.y:prog.exe", "prog.INI"},
        {"/opt/v1.2/torvis", "torvis.INI"},  // a dot in the directory is no extension
        {"torvis.", "torvis.INI"},
        {".torvis", ".INI"},
        {"", ".INI"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProfileFileName(c.argument0), c.name) << c.argument0;
}

TEST(ProfileFileName, OnlyThe255FirstCharactersCount) {
    std::string longPath = "/" + std::string(240, 'd') + "/torvis.exe";  // 253 characters
    EXPECT_EQ(ProfileFileName(longPath), "torvis.INI");
    EXPECT_EQ(ProfileFileName(longPath + "xy"), "torvis.INI");
    EXPECT_EQ(ProfileFileName(longPath + "xyz"), "torvis.INI");  // "exexy" cut, still the extension
    // 1 + 249 + 6 = 256 characters, so just the final "d" is lost and ".c" is still removed as the
    // extension.
    EXPECT_EQ(ProfileFileName("/" + std::string(249, 'd') + "/ab.cd"), "ab.INI");
    EXPECT_EQ(ProfileFileName("/" + std::string(250, 'd') + "/ab.cd"), "ab.INI");  // ".cd" cut to "."
    EXPECT_EQ(ProfileFileName("/" + std::string(252, 'd') + "/ab.cd"), "a.INI");   // "b.cd" cut off
}

// Each test runs in a fresh current directory.
class Persistence : public ::testing::Test {
protected:
    // Start({}) leaves argument zero as the single argument, which is the condition for a later
    // SaveSettings to write.
    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        previous = fs::current_path();
        fs::current_path(dir);
        settings = Settings{};
        SetDefaults();
        Start({});
    }
    // The hook is process-wide; clearing it here also covers a test that stopped early at a failed
    // assertion.
    void TearDown() override {
        SetProfileSaveHook(nullptr);
        fs::current_path(previous);
    }

    // Start-up data of a run as "/opt/calvane/torvis.exe" with these arguments.
    static void Start(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
        // Argument zero names the profile torvis.INI. Whatever the caller passes comes after it
        // and makes this a run with arguments, which reads the profile but does not save.
        arguments.insert(arguments.begin(), "/opt/calvane/torvis.exe");
        SetStartupData(std::move(arguments), std::move(environment));
    }
    // One run of the program as far as the settings go: defaults, load, the
    // user's changes, save.
    template <typename Change>
    void RunProgram(std::vector<std::string> arguments, Change change, std::vector<std::string> environment = {}) {
        // Cleared first, so a value left by the previous run cannot pass for one that was loaded.
        settings = Settings{};
        SetDefaults();
        // Has to come before LoadSettings, whose file name and switches depend on it.
        Start(std::move(arguments), std::move(environment));
        LoadSettings();
        change();
        SaveSettings();
    }

    static std::string ReadText(const fs::path& file) { return test_support::ReadFile(file); }
    static void WriteText(const fs::path& file, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before the caller's next line reads it.
        std::ofstream(file, std::ios::binary) << text;
    }
    // The stored value's bytes, through the store.
    static Bytes Stored(const char* key, ULONG room = 64) {
        HINI ini = PrfOpenProfile(0, "torvis.INI");
        // The default room of 64 exceeds the largest block, 36 bytes, so a value stored too long
        // shows in the size instead of being cut to fit.
        Bytes buffer(room);
        // Goes in as the room in the buffer and comes back as the number of bytes read.
        ULONG length = room;
        BOOL ok = PrfQueryProfileData(ini, "Calvane", key, buffer.data(), &length);
        PrfCloseProfile(ini);
        // A missing key gives an empty vector, which fails a size check rather than looking like
        // zeros.
        if (!ok) return {};
        buffer.resize(length);
        return buffer;
    }

    // scratch must stay declared before dir, which is initialised from it.
    test_support::ScratchDir scratch{"settings"};
    fs::path dir = scratch.Path(), previous;
};

// The defaults of a first run, as the profile holds them after its save.
// Every persisted field starts as garbage (only the reserved word is zero, as
// in the program's zero-initialised record), so a field the defaults miss
// shows in the file.
TEST_F(Persistence, FirstRunCreatesTheProfileWithThreeValues) {
    ASSERT_FALSE(fs::exists("torvis.INI"));
    std::memset(&settings, 0xA5, sizeof settings);
    settings.reserved1 = 0;
    SetDefaults();
    Start({});
    LoadSettings();
    SaveSettings();
    ASSERT_TRUE(fs::exists(dir / "torvis.INI"));
    EXPECT_EQ(Stored("WindowPos").size(), 4u);
    EXPECT_EQ(Stored("Options").size(), 16u);
    EXPECT_EQ(Stored("CheckedBoxes").size(), 36u);
    EXPECT_EQ(Stored("WindowPos"), (Bytes{100, 0, 100, 0}));
    // Eight words, low byte first: reserved1 0, refreshInterval 0x07D0 = 2000, voltageLimit 5,
    // rpmLimit 20, reserved2 50, temperatureLimit 60, sliderSelect 0x1398 = 5016, optionFlags
    // 0x0A.
    EXPECT_EQ(Stored("Options"), (Bytes{0, 0, 0xD0, 0x07, 5, 0, 20, 0, 50, 0, 60, 0, 0x98, 0x13, 0x0A, 0}));
    Bytes boxes = Stored("CheckedBoxes");
    // The 36 bytes are twelve entries of three: the id, low byte first, then the checked byte. The
    // ids run from 3001 to 3012.
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(boxes[3 * k] | (boxes[3 * k + 1] << 8), 3001 + k);
        EXPECT_EQ(boxes[3 * k + 2], 0);
    }
    const std::string text = ReadText(dir / "torvis.INI");
    // rfind with position 0 can match at the very start only, so this is a "begins with" test.
    EXPECT_EQ(text.rfind("[Calvane]\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nOptions=00 00 D0 07 05 00 14 00 32 00 3C 00 98 13 0A 00\n"), std::string::npos) << text;
}

TEST_F(Persistence, ChangesSurviveUntilTheNextRun) {
    RunProgram({}, [] {
        settings.windowX = -20;
        settings.windowY = 700;
        settings.refreshInterval = 5000;
        // The whole word must survive, including bits outside the named option, and so must the
        // reserved word below.
        settings.optionFlags = 0xFF01 | OPT_ALWAYS_ON_TOP;
        settings.reserved1 = 0xBEEF;
        settings.checkedBoxes[4].checked = 1;
        settings.checkedBoxes[11].id = 4242;
    });
    // Puts the defaults over the changed values still in memory, so what is checked below was read
    // from the file.
    SetDefaults();
    Start({});
    LoadSettings();
    EXPECT_EQ(settings.windowX, -20);
    EXPECT_EQ(settings.windowY, 700);
    EXPECT_EQ(settings.refreshInterval, 5000);
    EXPECT_EQ(settings.optionFlags, 0xFF01 | OPT_ALWAYS_ON_TOP);
    EXPECT_EQ(settings.reserved1, 0xBEEF);
    EXPECT_EQ(settings.checkedBoxes[4].checked, 1);
    EXPECT_EQ(uint16_t(settings.checkedBoxes[11].id), 4242);
    EXPECT_EQ(settings.saveOnExit, 1);
}

TEST_F(Persistence, ARunWithArgumentsReadsButDoesNotWrite) {
    RunProgram({}, [] { settings.refreshInterval = 3000; });
    // The whole text is compared later, so even a rewrite that changed a single byte would show.
    const std::string before = ReadText("torvis.INI");
    RunProgram({"I-"}, [] {
        EXPECT_EQ(settings.refreshInterval, 3000);  // read
        EXPECT_EQ(settings.optionFlags & OPT_TITLEBAR, 0);
        settings.refreshInterval = 9000;
        settings.windowX = 5;
    });
    EXPECT_EQ(ReadText("torvis.INI"), before);
    // Not even opened: with no profile, none is created.
    fs::remove("torvis.INI");
    // The argument need not be a switch: a plain word is enough to keep the run from saving.
    RunProgram({"notes.txt"}, [] {});
    EXPECT_FALSE(fs::exists("torvis.INI"));
}

TEST_F(Persistence, EnvironmentSwitchesAreSavedWithTheRest) {
    // TORVIS=I flips the title bar on every start, and the flip is kept.
    RunProgram({}, [] {}, {"TORVIS=I"});
    // Byte 14 is the low byte of optionFlags, the last of the eight words. The default has the
    // title bar on, so the first flip stores it off; the second run loads that and flips it on
    // again.
    EXPECT_EQ(Stored("Options")[14] & OPT_TITLEBAR, 0);
    RunProgram({}, [] {}, {"TORVIS=I"});
    EXPECT_EQ(Stored("Options")[14] & OPT_TITLEBAR, OPT_TITLEBAR);
    // Run-time values are never stored.
    RunProgram({}, [] {}, {"TORVIS=D4 H+"});
    // RunProgram leaves the record as the run ended, so the switches' effect can be read here,
    // while the stored block keeps its 16 bytes.
    EXPECT_EQ(settings.fanDivisor, 4);
    EXPECT_EQ(settings.startHidden, 1);
    EXPECT_EQ(Stored("Options").size(), 16u);
}

TEST_F(Persistence, SwitchesOverrideTheProfile) {
    // Replaces the whole word, so title bar and Celsius are off in the stored profile too.
    RunProgram({}, [] { settings.optionFlags = OPT_VIEW_FANS; });
    SetDefaults();
    Start({"F-", "T+"}, {"TORVIS=V+"});
    LoadSettings();
    // F- takes away the stored fans view, T+ adds temperatures and V+ from the environment adds
    // voltages. Had the profile been applied last, the fans view would be back.
    EXPECT_EQ(settings.optionFlags, OPT_VIEW_VOLTAGES | OPT_VIEW_TEMPERATURES);
}

TEST_F(Persistence, ShortValuesReplaceOnlyTheFirstBytes) {
    WriteText("torvis.INI",
              "[Calvane]\n"
              "Options=01 00 E8 03 07 00 09 00\n"  // 8 bytes: reserved1 to rpmLimit
              "WindowPos=0A\n"                     // 1 byte: the low byte of windowX
              "CheckedBoxes=B9 0B 01\n");          // the first entry only
    SetDefaults();
    // Both bytes differ from the stored 0A, so 0x010A below proves that the low byte was replaced
    // and the high byte stayed.
    settings.windowX = 0x0102;
    LoadSettings();
    EXPECT_EQ(settings.reserved1, 1);
    // E8 03 is 0x03E8 = 1000. The fields from reserved2 onwards lie past the 8 stored bytes and
    // keep their defaults.
    EXPECT_EQ(settings.refreshInterval, 1000);
    EXPECT_EQ(settings.voltageLimit, 7);
    EXPECT_EQ(settings.rpmLimit, 9);
    EXPECT_EQ(settings.reserved2, 50);
    EXPECT_EQ(settings.temperatureLimit, 60);
    EXPECT_EQ(settings.sliderSelect, 5016);
    EXPECT_EQ(settings.optionFlags, OPT_TITLEBAR | OPT_CELSIUS);
    EXPECT_EQ(settings.windowX, 0x010A);
    EXPECT_EQ(settings.windowY, 100);
    // B9 0B is 0x0BB9 = 3001, and the third byte, 01, is the checked state. The second entry is
    // untouched.
    EXPECT_EQ(uint16_t(settings.checkedBoxes[0].id), 3001);
    EXPECT_EQ(settings.checkedBoxes[0].checked, 1);
    EXPECT_EQ(uint16_t(settings.checkedBoxes[1].id), 3002);
}

TEST_F(Persistence, LongValuesAreCutToTheBlock) {
    WriteText("torvis.INI", "[Calvane]\nWindowPos=10 00 20 00 30 00\n");
    LoadSettings();
    // The block has room for two words, so the third one, 0x30, has nowhere to go.
    EXPECT_EQ(settings.windowX, 0x10);
    EXPECT_EQ(settings.windowY, 0x20);
    EXPECT_EQ(settings.reserved1, 0);  // nothing spills into the next block
    EXPECT_EQ(settings.refreshInterval, 2000);
}

TEST_F(Persistence, OutOfRangeValuesAreUsedUnchanged) {
    WriteText("torvis.INI", "[Calvane]\nOptions=00 00 00 00 FF FF 00 00 00 00 FF 00 FF FF 00 00\n");
    LoadSettings();
    // Loading does not clamp: zero stays zero in the record, and the save below has to write it
    // back as it was read.
    EXPECT_EQ(settings.refreshInterval, 0);
    EXPECT_EQ(settings.voltageLimit, 0xFFFF);
    EXPECT_EQ(settings.temperatureLimit, 0xFF);
    EXPECT_EQ(settings.sliderSelect, 0xFFFF);
    EXPECT_EQ(settings.optionFlags, 0);
    SaveSettings();
    EXPECT_EQ(Stored("Options")[2], 0);
    EXPECT_EQ(Stored("Options")[3], 0);
}

TEST_F(Persistence, OtherEntriesOfTheFileSurvive) {
    WriteText("torvis.INI", "[Other]\nkey=01 02\n[Calvane]\nExtra=0F\nOptions=00\n");
    RunProgram({}, [] {});
    const std::string text = ReadText("torvis.INI");
    // Each existing key keeps its place and a changed value is rewritten where it stands. The
    // single stored byte of Options covered half of reserved1, the defaults supplied the rest, and
    // the save writes the full 16 bytes.
    EXPECT_EQ(text.rfind("[Other]\nkey=01 02\n[Calvane]\nExtra=0F\nOptions=00 00 D0 07", 0), 0u) << text;
    EXPECT_EQ(Stored("Extra"), (Bytes{0x0F}));
}

TEST_F(Persistence, EachCurrentDirectoryHasItsOwnProfile) {
    RunProgram({}, [] { settings.windowX = 11; });
    fs::create_directory("elsewhere");
    fs::current_path("elsewhere");
    RunProgram({}, [] {
        EXPECT_EQ(settings.windowX, 100);  // a first run here
        settings.windowX = 22;
    });
    EXPECT_TRUE(fs::exists("torvis.INI"));
    fs::current_path(dir);
    // The record still holds 22 from the other directory; the defaults replace it, so 11 can come
    // from this directory's file alone.
    SetDefaults();
    LoadSettings();
    EXPECT_EQ(settings.windowX, 11);
}

TEST_F(Persistence, TheProfileIsNamedAfterTheProgram) {
    SetDefaults();
    // Replaces the start-up data set by SetUp. There are still no arguments after argument zero,
    // so the save goes ahead under the new name.
    SetStartupData(std::vector<std::string>{"C:\\TOOLS\\MON.EXE"}, {});
    LoadSettings();
    SaveSettings();
    EXPECT_TRUE(fs::exists("MON.INI"));
    EXPECT_FALSE(fs::exists("torvis.INI"));
}

// A save hook that returns false abandons the save, which stands in for a process dying before the
// new file takes the old one's place.
bool CrashBeforeRename(const std::string&) { return false; }

TEST_F(Persistence, ACrashWhileSavingLeavesTheOldProfileReadable) {
    RunProgram({}, [] { settings.windowX = 1; });
    SetProfileSaveHook(CrashBeforeRename);
    RunProgram({}, [] { settings.windowX = 2; });
    // Removed before the check, so the rest of the test runs with ordinary saves.
    SetProfileSaveHook(nullptr);
    SetDefaults();
    LoadSettings();
    // The run with 2 was interrupted, so the value of the last completed save counts.
    EXPECT_EQ(settings.windowX, 1);
}

TEST_F(Persistence, AnUnreadableProfileCountsAsEmpty) {
    fs::create_directory("torvis.INI");
    // Neither zero nor the default, so it shows that a load that finds nothing leaves the record
    // alone and does not fill in defaults itself.
    settings.windowX = 33;
    LoadSettings();  // nothing to read
    EXPECT_EQ(settings.windowX, 33);
    SaveSettings();  // nothing written, the program goes on
    EXPECT_TRUE(fs::is_directory("torvis.INI"));
}

// A profile the program must not read (it would hang, or grow without end)
// gives the defaults, one line on stderr for the whole run, and stays as it is.
TEST_F(Persistence, AProfileThatIsNoRegularFileOrTooLongGivesTheDefaultsAndStays) {
    // The profile is opened by a relative name, but the message must give the full path.
    const std::string absolute = (dir / "torvis.INI").string();
    const struct {
        const char* what;
        void (*arrange)();
        const char* why;
    } cases[] = {
        {"a FIFO", [] { ::mkfifo("torvis.INI", 0600); }, "it is a FIFO, not a regular file"},
        {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", "torvis.INI"); },
         "it is a character device, not a regular file"},
        {"a 2 MiB profile",
         [] {
             std::string big = "[Calvane]\nWindowPos=21 00 22 00\n";
             // The text starts as a valid profile and is padded to 2 MiB, twice the limit named in
             // the message, so its length is what rules it out.
             big.resize(2 * 1024 * 1024, '#');
             WriteText("torvis.INI", big);
         },
         "it is longer than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes a link itself, not its target, and does nothing in the first round, when there
        // is no file yet.
        fs::remove("torvis.INI");
        c.arrange();
        // symlink_status looks at the link, not at what it points to, so replacing the link with a
        // regular file would be noticed.
        const auto before = fs::symlink_status("torvis.INI").type();
        // A size is asked of a regular file alone, as a FIFO or a link to a device has none to
        // compare.
        const auto size = before == fs::file_type::regular ? fs::file_size("torvis.INI") : 0;
        ::testing::internal::CaptureStderr();
        RunProgram({}, [] { settings.windowX = 77; });
        const std::string said = ::testing::internal::GetCapturedStderr();
        // The load and the save both meet the same file, yet the text must match exactly, so a
        // second line from the save would fail here.
        EXPECT_EQ(said, std::string(program_invocation_short_name) + ": the settings in " + absolute +
                            " are not used: " + c.why + "; it is left as it is\n");
        EXPECT_EQ(settings.windowX, 77);
        EXPECT_EQ(fs::symlink_status("torvis.INI").type(), before);
        if (before == fs::file_type::regular) {
            EXPECT_EQ(fs::file_size("torvis.INI"), size);
        }
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir), {}).size(), 1u) << "no file left beside it";
    }
}

int saves = 0;
// Counts the call and returns true, so the save continues as usual.
bool CountSave(const std::string&) { return ++saves > 0; }

TEST_F(Persistence, AnExitSavesTheThreeValuesInOneReplacementOfTheFile) {
    saves = 0;
    SetProfileSaveHook(CountSave);
    RunProgram({}, [] { settings.windowX = 5; });
    // A count of three would mean one replacement per value, and a process ending between two of
    // them would leave values from different runs.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(Stored("WindowPos").size(), 4u);
    EXPECT_EQ(Stored("Options").size(), 16u);
    EXPECT_EQ(Stored("CheckedBoxes").size(), 36u);
}

// One run's values: generation g in a field of each of the three blocks.
void SetGeneration(uint16_t g) {
    // Generations above 32767 turn negative here, but the bits are kept: 40000 becomes -25536, is
    // stored as 40 9C, and is read back below as the unsigned 40000.
    settings.windowX = int16_t(g);
    settings.reserved2 = g;
    settings.checkedBoxes[0].id = g;
}
// The generation of each block as stored (-1 when missing).
std::vector<int> StoredGenerations() {
    // Joins two bytes, low byte first. A block too short to hold the word counts as missing.
    auto word = [](const Bytes& b, size_t at) { return b.size() >= at + 2 ? int(b[at] | b[at + 1] << 8) : -1; };
    HINI ini = PrfOpenProfile(0, "torvis.INI");
    std::vector<int> found;
    // Each entry gives the key, the size of its block and where SetGeneration's field lies in it.
    // Offset 8 in Options is the fifth word, reserved2.
    for (auto [key, size, at] : {std::tuple{"WindowPos", 4u, 0u}, {"Options", 16u, 8u}, {"CheckedBoxes", 36u, 0u}}) {
        Bytes buffer(size);
        ULONG length = size;
        found.push_back(PrfQueryProfileData(ini, "Calvane", key, buffer.data(), &length) ? word(buffer, at) : -1);
    }
    PrfCloseProfile(ini);
    return found;
}

// A hook receives no argument of the test's own, so the child passes it the write end of the pipe
// through this variable.
int savedPipe = -1;
// Sends one byte per save and lets the save go on if the byte was written.
bool TellTheParent(const std::string&) {
    const char c = 's';
    return ::write(savedPipe, &c, 1) == 1;
}

// A process killed at any moment of its saves leaves one save's values whole.
TEST_F(Persistence, AKillDuringTheSaveLeavesOneWholeSave) {
    // Makes sure a complete profile exists before the first child starts, so the earliest possible
    // kill still leaves something to read.
    SetGeneration(0);
    SaveSettings();
    for (int round = 1; round <= 40; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            savedPipe = fds[1];
            SetProfileSaveHook(TellTheParent);
            // Runs until the process is killed. Each round starts at its own thousand, which makes
            // a left-over value easy to place in a failure message.
            for (uint16_t g = uint16_t(round * 1000);; ++g) {
                SetGeneration(g);
                SaveSettings();
            }
        }
        ::close(fds[1]);
        // The kill lands after a few saves, somewhere in the next one.
        char c;
        // Waits for one to seven saves, for example two in round 1 and one in round 7, to vary the
        // moment of the kill. The parent has closed its own write end, so a child that dies early
        // ends the read and fails the assertion instead of blocking it.
        for (int seen = 0; seen < round % 7 + 1; ++seen) ASSERT_EQ(::read(fds[0], &c, 1), 1);
        ::kill(child, SIGKILL);
        // The child must be gone before the profile is read, or it could still be replacing the
        // file.
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        ::close(fds[0]);
        const std::vector<int> g = StoredGenerations();
        ASSERT_EQ(g.size(), 3u);
        EXPECT_GE(g[0], 0);
        // Which generation survived is left open; what matters is that all three blocks carry the
        // same one.
        EXPECT_EQ(g[1], g[0]);
        EXPECT_EQ(g[2], g[0]);
    }
    // What the killed saves left beside it is removed by the next save.
    SaveSettings();
    // One entry in the directory means that just the profile is left.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir), {}).size(), 1u);
}

// Two programs ending together: the profile holds one of them whole.
TEST_F(Persistence, TwoRunsEndingTogetherLeaveOneWholeWinner) {
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        int start[2];
        // Serves as a starting gate. A read from it returns once every write end is closed, which
        // is why each child closes its own copy before waiting.
        ASSERT_EQ(::pipe(start), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0) {
                ::close(start[1]);
                char c;
                (void)!::read(start[0], &c, 1);  // released together when the parent closes its end
                // Child 0 saves 100 in all three blocks and child 1 saves 101, so a mixture can be
                // told from either.
                SetGeneration(uint16_t(100 + i));
                SaveSettings();
                ::_exit(0);
            }
        }
        ::close(start[0]);
        ::close(start[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // Zero means the child reached its _exit and was not ended by a signal.
            EXPECT_EQ(status, 0);
        }
        const std::vector<int> g = StoredGenerations();
        // Either winner is fine, but a result such as 100, 100, 101 would mean that the two saves
        // were merged.
        EXPECT_TRUE(g == std::vector<int>(3, 100) || g == std::vector<int>(3, 101))
            << g[0] << " " << g[1] << " " << g[2];
    }
}

// A profile kept elsewhere through a link (a folder of dotfiles) is saved
// there, and the link stays.
TEST_F(Persistence, ALinkedProfileIsSavedThroughItsLink) {
    fs::create_directory("dotfiles");
    WriteText("dotfiles/calvane.ini", "; mine\n[Calvane]\nWindowPos=01 00 02 00\n");
    fs::create_symlink("dotfiles/calvane.ini", "torvis.INI");
    RunProgram({}, [] {
        EXPECT_EQ(settings.windowX, 1);
        settings.windowX = 9;
    });
    EXPECT_TRUE(fs::is_symlink("torvis.INI"));
    // The link's own text must be unchanged too, still the relative path it was created with.
    EXPECT_EQ(fs::read_symlink("torvis.INI"), "dotfiles/calvane.ini");
    // windowX went from 1 to 9, while windowY keeps the 2 that was read through the link.
    EXPECT_EQ(Stored("WindowPos"), (Bytes{9, 0, 2, 0}));
    // The leading comment line survives, and the value is replaced where it stood.
    EXPECT_EQ(ReadText("dotfiles/calvane.ini").rfind("; mine\n[Calvane]\nWindowPos=09 00 02 00\n", 0), 0u);
    // Looks in the target's folder, since that is where a save through the link could leave a
    // temporary file.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir / "dotfiles"), {}).size(), 1u);
}

}  // namespace
