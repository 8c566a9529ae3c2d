#include "platform/os/child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed at the end.
class ChildProcess : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("torvis_child." + std::to_string(getpid()) + "." +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string File(const char* name) const { return (dir / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Environment() const { return {"OUT=" + File("out"), "PATH=/usr/bin:/bin"}; }
};

// Polls until the command has ended, with a deadline; its status.
int WaitEnded(PID pid, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const int status = PollChild(pid);
        if (status != CHILD_RUNNING) return status;
        if (std::chrono::steady_clock::now() > deadline) return -100;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST_F(ChildProcess, ValuesReachTheCommandAsDataNeverAsShellText) {
    std::vector<std::string> env = Environment();
    const std::string hostile = "$(touch " + File("ran") + "); `touch " + File("ran2") + "` \"'\\";
    env.push_back("VALUE=" + hostile);
    int error = 0;
    PID pid = StartShellCommand("/bin/sh", "printf '%s|%s' \"$VALUE\" \"$HOME\" > \"$OUT\"", env, &error);
    ASSERT_NE(pid, 0) << error;
    EXPECT_EQ(WaitEnded(pid), 0);
    // Exactly the environment given: HOME is not passed on from the test.
    EXPECT_EQ(Read(File("out")), hostile + "|");
    EXPECT_FALSE(fs::exists(File("ran")));
    EXPECT_FALSE(fs::exists(File("ran2")));
}

TEST_F(ChildProcess, StatusOfTheEndedCommand) {
    const std::pair<const char*, int> cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -TERM $$", 128 + SIGTERM},
        {"no-such-command-here", 127},
    };
    for (auto [command, status] : cases) {
        int error = 0;
        PID pid = StartShellCommand("/bin/sh", command, Environment(), &error);
        ASSERT_NE(pid, 0) << command;
        EXPECT_EQ(WaitEnded(pid), status) << command;
    }
}

TEST_F(ChildProcess, StartsWithoutWaitingAndEndsOnSignal) {
    int error = 0;
    const auto before = std::chrono::steady_clock::now();
    // The background sleep is in the command's process group, so it ends too.
    PID pid = StartShellCommand("/bin/sh", "sleep 60 & echo $! > \"$OUT\"; wait", Environment(), &error);
    ASSERT_NE(pid, 0) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(PollChild(pid), CHILD_RUNNING);
    ASSERT_TRUE(WaitFor([&] { return Read(File("out")).find('\n') != std::string::npos; }));
    const pid_t sleeper = std::stoi(Read(File("out")));
    EXPECT_EQ(getpgid(sleeper), pid);
    SignalChild(pid, false);
    EXPECT_EQ(WaitEnded(pid), 128 + SIGTERM);
    // The sleep has ended (it may linger as a zombie of whoever adopted it).
    EXPECT_TRUE(WaitFor([&] {
        std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
        std::string pidField, name, state;
        return !(stat >> pidField >> name >> state) || state == "Z";
    }));
}

TEST_F(ChildProcess, KillEndsACommandThatIgnoresTerminate) {
    int error = 0;
    PID pid = StartShellCommand("/bin/sh", "trap '' TERM; echo ready > \"$OUT\"; while :; do sleep 1; done",
                                Environment(), &error);
    ASSERT_NE(pid, 0) << error;
    ASSERT_TRUE(WaitFor([&] { return Read(File("out")) == "ready\n"; }));
    SignalChild(pid, false);
    SignalChild(pid, true);
    EXPECT_EQ(WaitEnded(pid), 128 + SIGKILL);
}

TEST_F(ChildProcess, CommandGetsNoInputAndNoneOfTheProgramsFiles) {
    const int fd = ::open(File("held").c_str(), O_WRONLY | O_CREAT, 0600);  // inheritable on purpose
    ASSERT_GE(fd, 3);
    // The test may block signals; the command starts with none blocked.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    int error = 0;
    const std::string command =
        "{ cat; [ -e /proc/$$/fd/" + std::to_string(fd) + " ] && echo open || echo closed; } > \"$OUT\"";
    PID pid = StartShellCommand("/bin/sh", command, Environment(), &error);
    // The shell blocks signals of its own around its children; the mask is
    // read by the program the shell becomes.
    PID mask =
        StartShellCommand("/bin/sh", "exec grep SigBlk /proc/self/status > \"$OUT\".mask", Environment(), &error);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(fd);
    ASSERT_NE(pid, 0) << error;
    ASSERT_NE(mask, 0) << error;
    EXPECT_EQ(WaitEnded(pid), 0);
    EXPECT_EQ(WaitEnded(mask), 0);
    EXPECT_EQ(Read(File("out")), "closed\n");
    EXPECT_EQ(Read(File("out") + ".mask"), "SigBlk:\t0000000000000000\n");
}

TEST_F(ChildProcess, ShellThatCannotStartGivesTheReason) {
    int error = 0;
    EXPECT_EQ(StartShellCommand((dir / "no-shell").c_str(), "true", Environment(), &error), 0);
    EXPECT_EQ(error, ENOENT);
}

}  // namespace

namespace {

// A process's state letter from /proc ('Z' for a zombie), or 0 when there is
// no such process any more.
char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    if (!(stat >> pidField >> name >> state) || state.empty()) return 0;
    return state[0];
}

// The process ids the command wrote into the file, once it wrote all of them.
std::vector<pid_t> PidsWritten(const std::string& path, size_t count) {
    std::vector<pid_t> pids;
    WaitFor([&] {
        std::ifstream in(path);
        pids.clear();
        for (pid_t p; in >> p;) pids.push_back(p);
        return pids.size() >= count;
    });
    return pids;
}

TEST_F(ChildProcess, ACommandRunsUntilEverythingInItsGroupHasEnded) {
    int error = 0;
    // The shell ends at once; one process it left ignores SIGTERM.
    const PID pid = StartShellCommand("/bin/sh",
                                      "(trap '' TERM; exec sleep 63) & a=$!; sleep 64 & echo $a $! > \"$OUT.tmp\"; "
                                      "mv \"$OUT.tmp\" \"$OUT\"",
                                      Environment(), &error);
    ASSERT_NE(pid, 0) << error;
    const std::vector<pid_t> left = PidsWritten(File("out"), 2);
    ASSERT_EQ(left.size(), 2u);
    // The shell has ended; its group has not.
    ASSERT_TRUE(WaitFor([&] { return ProcessState(pid) == 'Z' || ProcessState(pid) == 0; }));
    EXPECT_EQ(PollChild(pid), CHILD_RUNNING);
    EXPECT_EQ(PollChild(pid), CHILD_RUNNING);
    SignalChild(pid, false);
    ASSERT_TRUE(WaitFor([&] { return ProcessState(left[1]) == 'Z' || ProcessState(left[1]) == 0; }));
    EXPECT_EQ(PollChild(pid), CHILD_RUNNING) << "the one that ignores SIGTERM still runs";
    SignalChild(pid, true);
    EXPECT_EQ(WaitEnded(pid), 0) << "the shell's own status";
    // Reaped here, not left as zombies for an init that may never reap them.
    for (pid_t p : left) EXPECT_EQ(ProcessState(p), 0) << p;
    // Once seen ended, the id is no command of ours: no signal reaches it.
    EXPECT_EQ(PollChild(pid), 255);
}

TEST_F(ChildProcess, AtTheEndEveryCommandIsEndedAndNoneStarts) {
    // In a child process: the end is for good.
    const pid_t tester = ::fork();
    ASSERT_GE(tester, 0);
    if (tester == 0) {
        int error = 0;
        const PID polite = StartShellCommand("/bin/sh", "sleep 65", Environment(), &error);
        const PID stubborn = StartShellCommand(
            "/bin/sh", "trap '' TERM; sleep 66 & echo $! > \"$OUT\"; while :; do sleep 1; done", Environment(), &error);
        if (polite == 0 || stubborn == 0) ::_exit(10);
        const std::vector<pid_t> left = PidsWritten(File("out"), 1);
        if (left.size() != 1) ::_exit(11);
        EndChildProcesses(2000);
        // SIGKILL was sent to what ignored SIGTERM: it ends without our help.
        const bool gone = WaitFor([&] {
            PollChild(stubborn);
            PollChild(polite);
            return ProcessState(stubborn) == 0 && ProcessState(polite) == 0 && ProcessState(left[0]) == 0;
        });
        if (!gone) ::_exit(12);
        if (StartShellCommand("/bin/sh", "true", Environment(), &error) != 0 || error != ECANCELED) ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(tester, &status, 0), tester);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ChildProcess, TheEndWaitsForNothingWhenNoCommandRuns) {
    const pid_t tester = ::fork();
    ASSERT_GE(tester, 0);
    if (tester == 0) {
        int error = 0;
        const PID quick = StartShellCommand("/bin/sh", "exit 0", Environment(), &error);
        if (quick == 0 || WaitEnded(quick) != 0) ::_exit(10);
        // With nothing left, the end neither signals nor waits; a process
        // that stood in a group's place is not touched.
        EndChildProcesses(60 * 60 * 1000);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(tester, &status, 0), tester);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
