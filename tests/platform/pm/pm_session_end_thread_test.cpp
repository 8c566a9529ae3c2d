// The end of the session: the signals that end it and a lost display reach
// the display thread as WM_QUIT, through its message wait and not inside the
// signal handler; a lost display ends the process with its own status.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "tests/platform/pm/pm_fixture.h"

namespace pm_test {
namespace {

constexpr USHORT DEADLINE_TIMER = 7;

class SessionEnd : public PmTest {
protected:
    // Waits in WinGetMsg as the program does, at most 20 s; true when WM_QUIT
    // came before the deadline.
    bool QuitsBeforeTheDeadline() {
        HWND w = Recorder(HWND_DESKTOP, 0, 0, 10, 10);
        WinStartTimer(hab, w, DEADLINE_TIMER, 20000);
        QMSG q;
        bool quit = true;
        while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) {
            if (q.msg == WM_TIMER && SHORT1FROMMP(q.mp1) == DEADLINE_TIMER) {
                quit = false;
                break;
            }
            WinDispatchMsg(hab, &q);
        }
        WinDestroyWindow(w);
        return quit;
    }
};

TEST_F(SessionEnd, EachSessionSignalPostsQuitToTheDisplayThread) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        // From another thread while the display thread sleeps in its wait.
        std::atomic<bool> sent{false};
        std::thread sender([&] {
            while (!Screen()) std::this_thread::yield();
            raise(sig);  // the handler runs on this thread
            sent = true;
        });
        EXPECT_TRUE(QuitsBeforeTheDeadline()) << sig;
        sender.join();
        EXPECT_TRUE(sent);
        // Once used, the handler is gone: a second signal would end the process.
        struct sigaction now {};
        sigaction(sig, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << sig;
        // A new display thread catches them again.
        WinDestroyMsgQueue(hmq);
        hmq = WinCreateMsgQueue(hab, 0);
        sigaction(sig, nullptr, &now);
        EXPECT_NE(now.sa_handler, SIG_DFL) << sig;
    }
}

TEST_F(SessionEnd, AnySecondEndingSignalEndsTheProcessAtOnce) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const std::pair<int, int> orders[] = {
        {SIGHUP, SIGTERM}, {SIGTERM, SIGINT}, {SIGINT, SIGHUP}, {SIGTERM, SIGHUP}, {SIGHUP, SIGHUP},
    };
    for (auto [first, second] : orders) {
        SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
        EXPECT_EXIT(
            {
                raise(first);
                // The orderly end has begun (and could hang in a save).
                if (!QuitsBeforeTheDeadline()) std::exit(11);
                raise(second);
                std::exit(12);  // not reached: the second signal ends the process
            },
            ::testing::KilledBySignal(second), "");
    }
}

TEST_F(SessionEnd, ASignalOnTheDisplayThreadIsSeenAtItsNextRead) {
    raise(SIGTERM);
    EXPECT_TRUE(QuitsBeforeTheDeadline());
    EXPECT_TRUE(Pump()) << "one WM_QUIT per signal";
}

TEST_F(SessionEnd, WithoutADisplayThreadTheSignalsAreLeftAsTheyWere) {
    struct sigaction during {};
    sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, SIG_DFL);
    WinDestroyMsgQueue(hmq);
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
    hmq = WinCreateMsgQueue(hab, 0);
}

TEST_F(SessionEnd, ALostDisplayQuitsThenEndsTheProcessWithItsStatus) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            HWND w = Recorder(HWND_DESKTOP, 0, 0, 10, 10);
            std::thread lostInside([] {});  // a thread of the program, left running
            lostInside.detach();
            pm::input::DisplayLost("the test pulled it");
            if (pm::CurrentDisplay() != nullptr) std::exit(10);
            // The program's loop ends, and it still has its windows to save from.
            if (!QuitsBeforeTheDeadline()) std::exit(11);
            if (!WinIsWindow(hab, w)) std::exit(12);
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
            std::exit(13);  // not reached: WinTerminate ends the process
        },
        ::testing::ExitedWithCode(pm::EXIT_DISPLAY_LOST),
        "lost the connection to the display \\(the test pulled it\\); saving the settings, then ending with status 3");
}

}  // namespace
}  // namespace pm_test
