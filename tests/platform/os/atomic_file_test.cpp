// Temporary files of ended writers are removed; everything else stays.
#include "platform/os/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// The id of a process that has ended and been reaped.
long EndedPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return long(child);
}

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(AtomicFile, RemovesTheTemporariesOfEndedWritersOnly) {
    test_support::ScratchDir scratch("atomic_file");
    const fs::path dir = scratch.Path();
    const std::string ended = std::to_string(EndedPid());
    const std::string living = std::to_string(long(::getppid()));  // the test runner's parent is alive
    const std::string self = std::to_string(long(::getpid()));
    const std::set<std::string> kept = {
        "torvis.prom",
        "torvis.prom.tmp" + living + "-0",  // a write in progress
        "torvis.prom.tmp" + self + "-3",    // this process's own, handled by its writes
        "other.prom.tmp" + ended + "-0",    // another file's
        "torvis.prom.tmp" + ended,          // not the writer's pattern
        "torvis.prom.tmp" + ended + "-",
        "torvis.prom.tmp-0",
        "torvis.prom.tmpx" + ended + "-0",
        "torvis.prom.tmp" + ended + "-0x",
        "torvis.prom.tmp0-0",
    };
    const std::set<std::string> removed = {"torvis.prom.tmp" + ended + "-0", "torvis.prom.tmp" + ended + "-17"};
    for (const std::set<std::string>* names : {&kept, &removed})
        for (const std::string& name : *names) std::ofstream(dir / name) << "x";

    EXPECT_EQ(RemoveEndedTemporaries((dir / "torvis.prom").string()), int(removed.size()));
    EXPECT_EQ(Names(dir), kept);
    EXPECT_EQ(RemoveEndedTemporaries((dir / "missing" / "torvis.prom").string()), 0);

    // A writer that writes the file one at a time has its own leftovers
    // removed too; the rest stays as before.
    std::set<std::string> keptFromOwn = kept;
    keptFromOwn.erase("torvis.prom.tmp" + self + "-3");
    EXPECT_EQ(RemoveEndedTemporaries((dir / "torvis.prom").string(), OwnTemporaries::REMOVE), 1);
    EXPECT_EQ(Names(dir), keptFromOwn);
}

TEST(AtomicFile, TemporaryNamesAreOnesTheCleanUpRecognises) {
    test_support::ScratchDir scratch("atomic_file");
    const std::string path = (scratch.Path() / "torvis.prom").string();
    const std::string first = NewTemporaryName(path), second = NewTemporaryName(path);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(path + ".tmp" + std::to_string(long(::getpid())) + "-", 0), 0u) << first;
    for (const std::string& name : {first, second}) std::ofstream(name) << "x";
    EXPECT_EQ(RemoveEndedTemporaries(path), 0);  // this process's, kept
    EXPECT_EQ(RemoveEndedTemporaries(path, OwnTemporaries::REMOVE), 2);
    EXPECT_EQ(Names(scratch.Path()), std::set<std::string>{});
}

}  // namespace
