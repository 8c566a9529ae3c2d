// DosExit ends the whole process with its code, after flushing stdio.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/os/dos_exit.h"
#include "tests/support/test_files.h"

namespace {

// EXPECT_EXIT runs its statement in a child process, so DosExit can end that process while the
// test run goes on. 254 lies near the top of the 8-bit range an exit status can carry.
TEST(DosExitDeathTest, EndsTheProcessWithItsCode) {
    EXPECT_EXIT(DosExit(EXIT_PROCESS, 254), testing::ExitedWithCode(254), "");
    EXPECT_EXIT(DosExit(EXIT_PROCESS, 0), testing::ExitedWithCode(0), "");
}

TEST(DosExitDeathTest, FlushesBufferedOutputFirst) {
    test_support::ScratchDir scratch("dos_exit");
    const std::string path = scratch.File("flushed");
    // The child process writes the file and the parent reads it back once the child is gone, so
    // the text must have reached the file system by then.
    EXPECT_EXIT(
        {
            std::FILE* f = std::fopen(path.c_str(), "w");
            std::fputs("written before exit", f);  // still in the stream's buffer
            DosExit(EXIT_PROCESS, 3);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EQ(test_support::ReadFile(path), "written before exit");
}

TEST(DosExitDeathTest, EndsEveryThreadAlsoOneThatIsBlocked) {
    EXPECT_EXIT(
        {
            std::thread sleeper([] {
                // pause() returns after a handled signal; the loop blocks the thread again.
                for (;;) pause();
            });
            sleeper.detach();
            DosExit(EXIT_PROCESS, 7);
        },
        testing::ExitedWithCode(7), "");
}

TEST(DosExit, ThreadExitEndsOnlyTheCallingThread) {
    bool after = false;
    std::thread worker([&after] {
        DosExit(EXIT_THREAD, 0);
        after = true;
    });
    // The join makes reading the plain bool free of a race.
    worker.join();
    EXPECT_FALSE(after);
}

}  // namespace
