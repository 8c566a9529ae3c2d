/*
 * Exercises a settings store that keeps byte values as hex text, grouped by application and key. A
 * test typically puts a file in a scratch folder, reads or writes through a profile handle and
 * compares the file's text afterwards. The helpers Query and Write open a fresh handle for a
 * single call, so a value passed between them has gone through the disk; tests about state held by
 * a handle open it themselves. The save hook belongs to the whole process: a test sets it to stop
 * or count saves, and TearDown clears it. Tests of failing saves also compare stderr, and some run
 * the save in a forked child without superuser rights.
 */
#include "platform/pm/profile_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture with a folder and the name of a profile in it. The profile itself does not exist until a
// test creates it, so a test that skips WriteFile starts from no file.
class ProfileStore : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here keeps the test body from running. With an empty dir the path would
        // be plain TEST.INI, in whatever folder the tests were started from.
        ASSERT_FALSE(dir.empty());
        path = (dir / "TEST.INI").string();
    }
    // Runs even when a test stops early at a failed ASSERT, so a hook cannot reach into the next
    // test.
    void TearDown() override { SetProfileSaveHook(nullptr); }

    // Binary mode keeps \r\n as given. The stream is a temporary that closes at the end of the
    // statement, so the text is in the file before the next call opens it.
    void WriteFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string ReadFile() const { return test_support::ReadFile(path); }

    // Opens, reads one value with a buffer of that size (prefilled with 0xEE),
    // closes. Returns the buffer, and the result and count through the
    // pointers.
    Bytes Query(const char* app, const char* key, ULONG size, BOOL* ok = nullptr, ULONG* count = nullptr) {
        HINI ini = PrfOpenProfile(0, path.c_str());
        EXPECT_NE(ini, NULLHANDLE);
        // The fill shows which bytes the query touched: a two-byte value read into four bytes must
        // give 01 02 EE EE.
        Bytes buffer(size, 0xEE);
        // Goes in as the room in the buffer and comes back as the number of bytes stored there.
        ULONG length = size;
        BOOL result = PrfQueryProfileData(ini, app, key, buffer.data(), &length);
        EXPECT_TRUE(PrfCloseProfile(ini));
        if (ok) *ok = result;
        if (count) *count = length;
        return buffer;
    }
    // Returns the result of the write, not of the close. Outside an update a write saves at once,
    // so a failed save already shows here.
    BOOL Write(const char* app, const char* key, const Bytes& value) {
        HINI ini = PrfOpenProfile(0, path.c_str());
        BOOL result = PrfWriteProfileData(ini, app, key, value.data(), ULONG(value.size()));
        PrfCloseProfile(ini);
        return result;
    }
    // The iterator gives names in no set order, so a test that expects several given names has to
    // sort both lists first.
    std::vector<std::string> DirectoryEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        return names;
    }

    // Members are built in the order they are declared, and dir asks scratch for its path, so
    // scratch has to stay first.
    test_support::ScratchDir scratch{"profile-store"};
    fs::path dir = scratch.Path();
    std::string path;
};

TEST_F(ProfileStore, WriteCreatesTheFileInTheTextFormat) {
    EXPECT_TRUE(Write("Calvane", "WindowPos", {0x64, 0x00, 0xFF, 0x7f}));
    EXPECT_TRUE(Write("Calvane", "Empty", {}));
    EXPECT_EQ(ReadFile(), "[Calvane]\nWindowPos=64 00 FF 7F\nEmpty=\n");
    BOOL ok;
    ULONG count;
    EXPECT_EQ(Query("Calvane", "WindowPos", 4, &ok, &count), (Bytes{0x64, 0x00, 0xFF, 0x7F}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(count, 4u);
    // An empty value counts as found: TRUE with a count of 0, where a missing key gives FALSE with
    // a count of 0.
    Query("Calvane", "Empty", 4, &ok, &count);
    EXPECT_TRUE(ok);
    EXPECT_EQ(count, 0u);
}

TEST_F(ProfileStore, ReadsEitherCaseBlanksAndLineEnds) {
    // Mixes the variations a hand-edited file may have: blanks around the key and between bytes, a
    // tab, lower-case digits, \r\n, and a last line without any line end.
    WriteFile("[Calvane]\r\n  Options =  0a  Bc\tff \r\nlast=01");
    EXPECT_EQ(Query("Calvane", "Options", 3), (Bytes{0x0A, 0xBC, 0xFF}));
    EXPECT_EQ(Query("Calvane", "last", 1), (Bytes{0x01}));
}

TEST_F(ProfileStore, ShortAndLongValues) {
    WriteFile("[A]\nshort=01 02\nlong=01 02 03 04 05 06\n");
    BOOL ok;
    ULONG count;
    // A shorter value fills only the first bytes.
    EXPECT_EQ(Query("A", "short", 4, &ok, &count), (Bytes{0x01, 0x02, 0xEE, 0xEE}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(count, 2u);
    // A longer one is cut to the buffer.
    EXPECT_EQ(Query("A", "long", 4, &ok, &count), (Bytes{0x01, 0x02, 0x03, 0x04}));
    // A cut value still reports TRUE, and the count is the 4 bytes stored, not the 6 in the file.
    EXPECT_TRUE(ok);
    EXPECT_EQ(count, 4u);
}

TEST_F(ProfileStore, MissingValuesLeaveTheBufferAlone) {
    WriteFile("[A]\nkey=01\n[B]\nother=02\n");
    const struct {
        const char* app;
        // Names match by exact case, so a/key and A/KEY miss. B/key misses because a key is looked
        // up only inside its own group, although A has one of that name.
        const char* key;
    } missing[] = {{"A", "nokey"}, {"C", "key"}, {"a", "key"}, {"A", "KEY"}, {"B", "key"}};
    for (const auto& m : missing) {
        BOOL ok = TRUE;
        ULONG count = 99;
        EXPECT_EQ(Query(m.app, m.key, 2, &ok, &count), (Bytes{0xEE, 0xEE})) << m.app << "/" << m.key;
        EXPECT_FALSE(ok);
        // The length went in as 2, so a 0 here was set by the query itself.
        EXPECT_EQ(count, 0u);
    }
    // No file at all counts as empty.
    fs::remove(path);
    BOOL ok = TRUE;
    EXPECT_EQ(Query("A", "key", 1, &ok), (Bytes{0xEE}));
    EXPECT_FALSE(ok);
}

TEST_F(ProfileStore, UnreadableLinesAreSkippedAndKept) {
    const std::string text =
        "; hand-written note\n"
        "[Calvane]\n"
        "broken=0G 11\n"
        "odd=1 2\n"
        "joined=0102\n"
        "no equals sign\n"
        "=01\n"
        "Options=0A 0B\n"
        "\n"
        "[Other]\n"
        "x=FF\n";
    WriteFile(text);
    // The keys of lines that must not parse: a digit that is not hex, single digits, two bytes
    // without a blank between them, a line without an equals sign, and an empty key.
    for (const char* key : {"broken", "odd", "joined", "no equals sign", ""}) {
        BOOL ok = TRUE;
        Query("Calvane", key, 2, &ok);
        EXPECT_FALSE(ok) << key;
    }
    EXPECT_EQ(Query("Calvane", "Options", 2), (Bytes{0x0A, 0x0B}));

    // A write changes its own line and keeps every other line as it stands.
    EXPECT_TRUE(Write("Calvane", "Options", {0x01}));
    EXPECT_TRUE(Write("Calvane", "New", {0x02}));
    std::string expected = text;
    // 13 is the length of "Options=0A 0B". The new key is expected right after the last readable
    // key of its group, ahead of the blank line that separates it from [Other].
    expected.replace(expected.find("Options=0A 0B"), 13, "Options=01\nNew=02");
    EXPECT_EQ(ReadFile(), expected);
}

TEST_F(ProfileStore, OtherApplicationsAndKeysSurviveAWrite) {
    WriteFile("[First]\nk=01 02\n[Calvane]\nWindowPos=00 00 00 00\nkeep=0a\n[Last]\nk=03\n");
    EXPECT_TRUE(Write("Calvane", "WindowPos", {1, 2, 3, 4}));
    EXPECT_TRUE(Write("Fresh", "k", {5}));
    // keep=0a stays in lower case because lines not written to are kept as text, not formatted
    // anew. A new group goes to the end of the file.
    EXPECT_EQ(ReadFile(), "[First]\nk=01 02\n[Calvane]\nWindowPos=01 02 03 04\nkeep=0a\n[Last]\nk=03\n[Fresh]\nk=05\n");
}

TEST_F(ProfileStore, WriteMergesWhatOthersSavedSinceTheOpen) {
    HINI ini = PrfOpenProfile(0, path.c_str());
    EXPECT_TRUE(Write("Elsewhere", "k", {9}));  // another user of the file, after our open
    // This handle was opened before Elsewhere was saved. Saving only what the handle saw at its
    // open would wipe out that group, so the write has to take in the file's present content.
    EXPECT_TRUE(PrfWriteProfileData(ini, "Calvane", "k", "\x01", 1));
    PrfCloseProfile(ini);
    EXPECT_EQ(Query("Elsewhere", "k", 1), (Bytes{9}));
    EXPECT_EQ(Query("Calvane", "k", 1), (Bytes{1}));
}

TEST_F(ProfileStore, ValuesWrittenAreReadBackInTheSameOpen) {
    HINI ini = PrfOpenProfile(0, path.c_str());
    Bytes value(36);
    // The largest value is 35 * 7 = 245, so nothing wraps and the 36 bytes all differ; a shifted
    // or swapped byte would show.
    for (size_t i = 0; i < value.size(); ++i) value[i] = uint8_t(i * 7);
    ASSERT_TRUE(PrfWriteProfileData(ini, "Calvane", "CheckedBoxes", value.data(), 36));
    Bytes back(36);
    ULONG length = 36;
    EXPECT_TRUE(PrfQueryProfileData(ini, "Calvane", "CheckedBoxes", back.data(), &length));
    EXPECT_EQ(back, value);
    PrfCloseProfile(ini);
}

// A hook that returns false ends the save between writing the temporary file and the rename, so
// the profile is untouched and the write returns FALSE.
bool CrashBeforeRename(const std::string&) { return false; }

TEST_F(ProfileStore, ACrashBeforeTheRenameKeepsTheOldProfile) {
    const std::string old = "[Calvane]\nOptions=01 02\n[Other]\nx=03\n";
    WriteFile(old);
    SetProfileSaveHook(CrashBeforeRename);
    EXPECT_FALSE(Write("Calvane", "Options", {0xAA, 0xBB}));
    EXPECT_EQ(ReadFile(), old);
    EXPECT_EQ(Query("Calvane", "Options", 2), (Bytes{0x01, 0x02}));
    // The written temporary file is left beside it, as a crash would leave it.
    EXPECT_EQ(DirectoryEntries().size(), 2u);

    // The leftover came from this very process, which is still running, so the next save must get
    // rid of it even though its maker has not ended.
    SetProfileSaveHook(nullptr);
    EXPECT_TRUE(Write("Calvane", "Options", {0xAA, 0xBB}));
    EXPECT_EQ(Query("Calvane", "Options", 2), (Bytes{0xAA, 0xBB}));
    EXPECT_EQ(Query("Other", "x", 1), (Bytes{0x03}));
    // The next save removed what the crash left.
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"TEST.INI"}));
}

TEST_F(ProfileStore, TheNextSaveRemovesTemporaryFilesOfEndedProcesses) {
    WriteFile("[A]\nk=01\n");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit leaves without running the exit handlers and buffer flushes the child inherited from
    // the test program.
    if (child == 0) ::_exit(0);
    // An ended child keeps its process id until it is waited for. Without this call the id would
    // still count as taken and the file might be seen as belonging to a living process.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // its id now names no process
    const std::string ended = "TEST.INI.tmp" + std::to_string(child) + "-3";
    const std::string living = "TEST.INI.tmp1-0";  // the first process is always there
    // Near misses that a cleanup must leave alone: no process id, an id that is not a number, no
    // number after the dash, and a file of another profile, even though the process it names has
    // ended.
    const std::vector<std::string> unrelated = {"TEST.INI.tmp", "TEST.INI.tmpx-1", "TEST.INI.tmp12-",
                                                "OTHER.INI.tmp" + std::to_string(child) + "-0"};
    for (const std::string& name : unrelated) std::ofstream(dir / name) << "x";
    std::ofstream(dir / ended) << "[A]\nk=EE\n";
    std::ofstream(dir / living) << "[A]\nk=EE\n";
    EXPECT_TRUE(Write("A", "k", {2}));
    std::vector<std::string> want = unrelated;
    want.push_back(living);
    want.push_back("TEST.INI");
    std::vector<std::string> got = DirectoryEntries();
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(ReadFile(), "[A]\nk=02\n");
}

// Runs a failing save in a child process, as a user without the
// superuser's rights over files (the superuser reads and writes anything).
// Returns what the child said on stderr, with "status N" appended when it
// did not end with 0: 1 when a write succeeded, 3 when it could not become
// the user nobody.
std::string SayingOfAFailingSave(const std::string& path) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // The group is changed first, because after setuid the process no longer has the right to
        // change it. A run that is not by the superuser keeps its own user.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        HINI ini = PrfOpenProfile(0, path.c_str());
        const uint8_t value[2] = {1, 2};
        const BOOL first = PrfWriteProfileData(ini, "A", "k", value, 2);
        // A second failure on the same handle; the caller expects one line for both.
        const BOOL second = PrfWriteProfileData(ini, "A", "j", value, 2);
        PrfCloseProfile(ini);
        // _exit does not flush stdio, so anything still buffered would be lost.
        std::fflush(stderr);
        ::_exit(first || second ? 1 : 0);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buffer[512];
    // read returns 0 only once every write end is closed, which is why the parent closes its own
    // copy first. Reading comes before waitpid so that a child with much to say cannot get stuck
    // on a full pipe.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = -1;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return said + "no child";
    // The number is the raw status from waitpid, not the exit code: on Linux an exit code of 1
    // reads as 256 and 3 as 768.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += "status " + std::to_string(status);
    return said;
}

// The scratch folder of a test whose child becomes the user nobody: one that
// user can reach, wherever the tree is and whoever runs the tests.
class ProfileStoreAsAnotherUser : public ProfileStore {
protected:
    ProfileStoreAsAnotherUser() {
        // The member everyone is already built when this body runs, so its folder can take the
        // place of the one the base class chose.
        dir = everyone.Path();
        path = (dir / "TEST.INI").string();
    }
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    test_support::ScratchDir everyone{"profile-store", true};
};

TEST_F(ProfileStoreAsAnotherUser, AFailedSaveSaysWhichFileAndWhy) {
    const std::string who = program_invocation_short_name;
    const std::string head = who + ": cannot save the settings in " + path + ": ";
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything and get the
        // folder and the profile's path as arguments.
        void (*arrange)(const fs::path& dir, const std::string& path);
        std::string line;
    };
    const Case cases[] = {
        {"a directory named like the profile", [](const fs::path&, const std::string& p) { fs::create_directory(p); },
         who + ": the settings in " + path +
             " are not used: it is a directory, not a regular file; it is left as it is"},
        {"a profile the user cannot read",
         [](const fs::path&, const std::string& p) {
             std::ofstream(p) << "[A]\nk=01\n";
             ::chmod(p.c_str(), 0);
         },
         head + "it cannot be read (Permission denied), so it is not replaced"},
        {"a read-only folder", [](const fs::path& d, const std::string&) { ::chmod(d.c_str(), 0555); },
         head + "no file can be created in the folder " + dir.string() + " (Permission denied)"},
        {"a write-protected profile",
         [](const fs::path&, const std::string& p) {
             std::ofstream(p) << "[A]\nk=01\n";
             ::chmod(p.c_str(), 0444);
         },
         head + "it is write-protected, so it is left as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Building the folder anew drops the files and modes of the case before. Its name stays
        // the same, so the expected lines composed above still hold.
        fs::remove_all(dir);
        fs::create_directory(dir);
        ::chmod(dir.c_str(), 0755);  // the child may enter it as another user
        c.arrange(dir, path);
        // Taken after the case is arranged, so the later comparison shows that the failed save
        // added or removed nothing.
        std::vector<std::string> before = DirectoryEntries();
        // Exactly one line, however many values failed.
        EXPECT_EQ(SayingOfAFailingSave(path), c.line + "\n");
        ::chmod(dir.c_str(), 0755);
        EXPECT_EQ(DirectoryEntries(), before);
    }
}

// Mode bits do not stop the superuser from writing, and a rename needs rights only on the folder.
// The refusal therefore has to come from the store's own look at the mode, and the test holds for
// either kind of user.
TEST_F(ProfileStore, AWriteProtectedProfileIsLeftAsItIsEvenForTheSuperuser) {
    const std::string frozen = "[A]\nk=01\n";
    WriteFile(frozen);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Write("A", "k", {2}));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("write-protected"), std::string::npos);
    EXPECT_EQ(ReadFile(), frozen);
    EXPECT_EQ(Query("A", "k", 1), (Bytes{1}));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(ProfileStore, TemporaryFilesLeftByAnEndedProcessOfTheSameIdDoNotBlockSaves) {
    // A process with this id crashed before its renames and left its
    // temporary files behind; a later process may get the same id.
    for (int count = 0; count < 256; ++count)
        std::ofstream(path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(count)) << "[A]\nk=EE\n";
    // Any name with this process id and a count from 0 to 255 is taken by now. Both saves must get
    // through all the same, and none of the stale k=EE text may end up in the profile.
    EXPECT_TRUE(Write("A", "k", {1}));
    EXPECT_TRUE(Write("A", "k", {2}));
    EXPECT_EQ(Query("A", "k", 1), (Bytes{2}));
    EXPECT_EQ(ReadFile(), "[A]\nk=02\n");
}

TEST_F(ProfileStore, ASaveLeavesNoTemporaryFileAndKeepsThePermissions) {
    WriteFile("[A]\nk=01\n");
    // A save replaces the file with a newly written one, so the old mode has to be carried over.
    // 0640 is neither the 0600 nor the 0644 that a new file commonly gets, so a default would
    // show.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EXPECT_TRUE(Write("A", "k", {2}));
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"TEST.INI"}));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ProfileStore, AFileThatCannotBeReadIsNotReplaced) {
    // A directory where the profile should be: reads find nothing, writes fail
    // and leave it as it is.
    fs::create_directory(path);
    // A file inside lets the test see that the failed write neither emptied nor replaced the
    // directory.
    fs::path inside = fs::path(path) / "keep";
    std::ofstream(inside) << "x";
    BOOL ok = TRUE;
    Query("A", "k", 1, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Write("A", "k", {1}));
    EXPECT_TRUE(fs::exists(inside));
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"TEST.INI"}));
}

TEST_F(ProfileStore, AWriteIntoAMissingDirectoryFails) {
    path = (dir / "missing" / "TEST.INI").string();
    EXPECT_FALSE(Write("A", "k", {1}));
    // A save does not create parent folders, and the failed one must not leave this folder behind.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(ProfileStore, NamesTheFileCannotHoldAreRefused) {
    // Each of these would read back as something else: a key is split from its value at an equals
    // sign, blanks around a key are dropped on reading, and a line end inside a name would break
    // its line in two.
    const struct {
        const char* app;
        const char* key;
    } refused[] = {{"A", ""}, {"A", "a=b"}, {"A", " k"}, {"A", "k\t"}, {"A", "k\n"}, {"A\nB", "k"}, {"A\r", "k"}};
    for (const auto& r : refused) EXPECT_FALSE(Write(r.app, r.key, {1})) << r.app << "/" << r.key;
    EXPECT_FALSE(fs::exists(path));
    // Odd but storable names round-trip.
    EXPECT_TRUE(Write("[x] y", "k k", {1}));
    EXPECT_EQ(Query("[x] y", "k k", 1), (Bytes{1}));
}

TEST_F(ProfileStore, UnknownHandlesAndNullArguments) {
    Bytes buffer(2, 0xEE);
    ULONG length = 2;
    EXPECT_EQ(PrfOpenProfile(0, nullptr), NULLHANDLE);
    EXPECT_EQ(PrfOpenProfile(0, ""), NULLHANDLE);
    EXPECT_FALSE(PrfQueryProfileData(12345, "A", "k", buffer.data(), &length));
    EXPECT_FALSE(PrfWriteProfileData(12345, "A", "k", buffer.data(), 2));
    EXPECT_FALSE(PrfCloseProfile(12345));
    HINI ini = PrfOpenProfile(0, path.c_str());
    EXPECT_FALSE(PrfQueryProfileData(ini, nullptr, "k", buffer.data(), &length));
    EXPECT_FALSE(PrfQueryProfileData(ini, "A", "k", buffer.data(), nullptr));
    EXPECT_FALSE(PrfWriteProfileData(ini, "A", nullptr, buffer.data(), 2));
    // Null data is refused with a length of 2, while a length of 0 is a valid empty value.
    EXPECT_FALSE(PrfWriteProfileData(ini, "A", "k", nullptr, 2));
    EXPECT_TRUE(PrfCloseProfile(ini));
    EXPECT_FALSE(PrfCloseProfile(ini));  // closed handles are stale
    EXPECT_FALSE(PrfWriteProfileData(ini, "A", "k", buffer.data(), 2));
    EXPECT_EQ(buffer, (Bytes{0xEE, 0xEE}));
    // Neither the refused writes nor an open and close without a write may create the file.
    EXPECT_FALSE(fs::exists(path));
}

TEST(ProfileText, ParsingAFormattedTextGivesItBack) {
    const std::string texts[] = {
        "",
        "preamble only",
        "[A]\nk=01\n\n[B]\r\nbad line\n k = ff 00\n",
        "[A]\n[A]\nk=01\n",
        "x\n[]\n=\n[ spaced ]\nk=\n",
    };
    for (const std::string& text : texts) {
        ProfileText once = ParseProfileText(text);
        ProfileText twice = ParseProfileText(FormatProfileText(once));
        // Compares the first formatted text with the second, not with the input, so it asks that
        // another pass through parser and formatter changes nothing more.
        EXPECT_EQ(FormatProfileText(twice), FormatProfileText(once)) << text;
    }
    ProfileText p = ParseProfileText("[A]\n[A]\nk=01\n");
    EXPECT_EQ(FindProfileValue(p, "A", "k"), nullptr);  // only the first group of a name counts
    p = ParseProfileText("[A]\nk=01\nk=02\n");
    ASSERT_NE(FindProfileValue(p, "A", "k"), nullptr);
    // Of two lines with the same key the first one counts, so the value is 01 and not 02.
    EXPECT_EQ(*FindProfileValue(p, "A", "k"), (Bytes{1}));
}

}  // namespace

namespace {

class ProfileStoreLinks : public ProfileStore {};

TEST_F(ProfileStoreLinks, ALinkedProfileIsReplacedInItsTargetsFolderAndTheLinkStays) {
    fs::create_directory(dir / "elsewhere");
    const fs::path target = dir / "elsewhere" / "mine.ini";
    std::ofstream(target) << "[A]\nk=01\n";
    ::chmod(target.c_str(), 0600);
    // A relative link is resolved from the folder it lies in, not from the current directory, so
    // the store has to find elsewhere/mine.ini below dir.
    fs::create_symlink("elsewhere/mine.ini", path);
    EXPECT_TRUE(Write("A", "k", {2}));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), "elsewhere/mine.ini");
    EXPECT_EQ(test_support::ReadFile(target), "[A]\nk=02\n");
    EXPECT_EQ((fs::status(target).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(DirectoryEntries().size(), 2u) << "no temporary file beside the link";
    // Only the target itself remains there. The temporary file belongs in this folder and not
    // beside the link, because a rename works only within one file system.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir / "elsewhere"), {}).size(), 1u);
}

// Links the store does not replace: each write fails with one line that
// says why, and the link and what it leads to stay as they were.
TEST_F(ProfileStoreLinks, LinksThatCannotOrMustNotBeFollowedAreLeftAsTheyAre) {
    const std::string head =
        std::string(program_invocation_short_name) + ": cannot save the settings in " + path + ": ";
    struct Case {
        const char* what;
        bool needsSuperuser;  // to make a file another user owns
        void (*arrange)(const fs::path& dir, const std::string& path);
        std::string line;
    };
    // The expected lines give the link's own text when the link is the reason for refusing, as
    // with gone/mine.ini, and this absolute path when the file it leads to is.
    const fs::path other = dir / "other.ini";
    const Case cases[] = {
        {"a dangling link", false,
         [](const fs::path&, const std::string& p) { fs::create_symlink("gone/mine.ini", p); },
         head + "it is a link to gone/mine.ini, which cannot be reached (No such file or directory), so it is not "
                "replaced"},
        {"a link to a FIFO", false,
         [](const fs::path& d, const std::string& p) {
             ::mkfifo((d / "fifo").c_str(), 0600);
             // Opening a FIFO for reading normally waits for a writer, so a store that did this
             // before checking the file's type would hang here.
             fs::create_symlink("fifo", p);
         },
         std::string(program_invocation_short_name) + ": the settings in " + path +
             " are not used: it is a FIFO, not a regular file; it is left as it is"},
        {"a link to a file that is no profile", false,
         [](const fs::path& d, const std::string& p) {
             // Text with neither a group line nor an equals sign, so nothing in it reads as part
             // of a profile.
             std::ofstream(d / "other.ini") << "root:x:0:0:root:/root:/bin/sh\n";
             fs::create_symlink("other.ini", p);
         },
         head + "it is a link to " + other.string() + ", which is no profile, so it is not replaced"},
        {"a link another user made", true,
         [](const fs::path& d, const std::string& p) {
             std::ofstream(d / "other.ini") << "[A]\nk=01\n";
             fs::create_symlink("other.ini", p);
             // lchown changes the link itself, where chown would follow it and give away other.ini
             // instead. A failed ASSERT leaves only this lambda, not the test.
             ASSERT_EQ(::lchown(p.c_str(), 65534, 65534), 0) << std::strerror(errno);
         },
         head + "it is a link to other.ini that another user made, so it is not replaced"},
        {"a link to a file of another user", true,
         [](const fs::path& d, const std::string& p) {
             std::ofstream(d / "other.ini") << "[A]\nk=01\n";
             ASSERT_EQ(::chown((d / "other.ini").c_str(), 65534, 65534), 0) << std::strerror(errno);
             fs::create_symlink("other.ini", p);
         },
         head + "it is a link to " + other.string() + ", a file of another user, so it is not replaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsSuperuser && ::geteuid() != 0) continue;  // only the superuser can give a file away
        fs::remove_all(dir);
        fs::create_directory(dir);
        c.arrange(dir, path);
        const std::string link = fs::read_symlink(path).string();
        const std::string otherBefore = test_support::ReadFile(other);
        std::vector<std::string> before = DirectoryEntries();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Write("A", "k", {2}));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line + "\n");
        EXPECT_EQ(fs::read_symlink(path).string(), link);
        EXPECT_EQ(test_support::ReadFile(other), otherBefore);
        EXPECT_EQ(DirectoryEntries(), before);
    }
}

TEST_F(ProfileStore, AFailedSaveOfARelativeNameSaysTheAbsoluteFolder) {
    const fs::path previous = fs::current_path();
    // The current directory belongs to the whole process. Only EXPECT checks stand before the line
    // that restores it, so a failed check cannot skip that step.
    fs::current_path(dir);
    ::testing::internal::CaptureStderr();
    HINI ini = PrfOpenProfile(0, "missing/TEST.INI");
    const uint8_t value = 1;
    EXPECT_FALSE(PrfWriteProfileData(ini, "A", "k", &value, 1));
    PrfCloseProfile(ini);
    const std::string said = ::testing::internal::GetCapturedStderr();
    fs::current_path(previous);
    EXPECT_EQ(said, std::string(program_invocation_short_name) + ": cannot save the settings in " + dir.string() +
                        "/missing/TEST.INI: no file can be created in the folder " + dir.string() +
                        "/missing (No such file or directory)\n");
}

int renames = 0;
// The count is above 0 after the increment, so the hook lets each save go on to its rename while
// counting it.
bool CountRename(const std::string&) { return ++renames > 0; }

TEST_F(ProfileStore, AnUpdateSavesItsWritesInOneReplacement) {
    WriteFile("[A]\nold=01\n");
    // The counter is shared by the process, so it starts from 0 here whatever ran before.
    renames = 0;
    SetProfileSaveHook(CountRename);
    HINI ini = PrfOpenProfile(0, path.c_str());
    ASSERT_TRUE(PrfBeginProfileUpdate(ini));
    const uint8_t one = 1, two = 2;
    EXPECT_TRUE(PrfWriteProfileData(ini, "A", "k", &one, 1));
    EXPECT_TRUE(PrfWriteProfileData(ini, "B", "j", &two, 1));
    // Held: read back by the handle, not yet on the disk.
    uint8_t got = 0;
    ULONG length = 1;
    EXPECT_TRUE(PrfQueryProfileData(ini, "B", "j", &got, &length));
    EXPECT_EQ(got, 2);
    EXPECT_EQ(ReadFile(), "[A]\nold=01\n");
    EXPECT_EQ(renames, 0);
    EXPECT_TRUE(PrfCommitProfileUpdate(ini));
    EXPECT_EQ(renames, 1);
    // The held writes are merged as single ones would be: k joins the existing group A, and B is
    // added at the end.
    EXPECT_EQ(ReadFile(), "[A]\nold=01\nk=01\n[B]\nj=02\n");
    // After the commit, writes are saved one by one again.
    EXPECT_TRUE(PrfWriteProfileData(ini, "A", "k", &two, 1));
    EXPECT_EQ(renames, 2);
    EXPECT_TRUE(PrfCloseProfile(ini));
    EXPECT_FALSE(PrfBeginProfileUpdate(ini));
    EXPECT_FALSE(PrfCommitProfileUpdate(ini));
}

TEST_F(ProfileStore, CloseSavesWhatAnUpdateHoldsAndAFailedSaveKeepsTheOldFile) {
    HINI ini = PrfOpenProfile(0, path.c_str());
    ASSERT_TRUE(PrfBeginProfileUpdate(ini));
    const uint8_t one = 1;
    EXPECT_TRUE(PrfWriteProfileData(ini, "A", "k", &one, 1));
    // No commit was called, so the close is what puts the held value on the disk.
    EXPECT_TRUE(PrfCloseProfile(ini));
    EXPECT_EQ(ReadFile(), "[A]\nk=01\n");

    ::chmod(path.c_str(), 0444);  // frozen: the update fails whole
    ini = PrfOpenProfile(0, path.c_str());
    ASSERT_TRUE(PrfBeginProfileUpdate(ini));
    const uint8_t two = 2;
    // During an update TRUE means only that the value is held. That the file is write-protected
    // comes out at the commit, which fails for both values together.
    EXPECT_TRUE(PrfWriteProfileData(ini, "A", "k", &two, 1));
    EXPECT_TRUE(PrfWriteProfileData(ini, "A", "j", &two, 1));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(PrfCommitProfileUpdate(ini));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("write-protected"), std::string::npos);
    // The close still returns TRUE after the failed commit, and the file has neither of the new
    // values.
    EXPECT_TRUE(PrfCloseProfile(ini));
    EXPECT_EQ(ReadFile(), "[A]\nk=01\n");
}

}  // namespace
