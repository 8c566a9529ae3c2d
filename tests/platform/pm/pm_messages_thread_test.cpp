// Messages across threads: sends served by the owner, mutual sends without
// deadlock, sends to a thread without a queue, posts that wake a waiting
// thread, control calls served without waking the owner, and calls on other
// windows that reach their procedure on the owner thread.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/pm/core.h"
#include "tests/platform/pm/pm_fixture.h"

namespace pm_test {
namespace {

using namespace std::chrono_literals;

using PmThreads = PmTest;

// Window procedures of these tests, by message.
std::atomic<std::thread::id> servedOn;
std::atomic<HWND> otherWindow{0};

MRESULT EXPENTRY AnswerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER) {
        servedOn = std::this_thread::get_id();
        return mp1 + 1;
    }
    if (msg == WM_USER + 1) {
        // Sends on to the other thread's window while this thread is asked.
        return WinSendMsg(otherWindow, WM_USER, mp1, 0) + 100;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

constexpr PCSZ ANSWER = "PmTestAnswer";

HWND AnswerWindow(HAB hab) {
    WinRegisterClass(hab, ANSWER, AnswerProc, 0, 0);
    return WinCreateWindow(HWND_OBJECT, ANSWER, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr);
}

TEST_F(PmThreads, ASendFromAnotherThreadRunsOnTheOwnerAndReturnsTheResult) {
    HWND w = AnswerWindow(hab);
    HWND done = Recorder(HWND_OBJECT, 0, 0, 1, 1);
    MRESULT result = 0;
    std::thread worker([&] {
        result = WinSendMsg(w, WM_USER, 41, 0);  // this thread has no queue: it only waits
        WinPostMsg(done, WM_USER + 7, 0, 0);
    });
    QMSG q;
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) {
        WinDispatchMsg(hab, &q);
        if (q.msg == WM_USER + 7) break;
    }
    worker.join();
    EXPECT_EQ(result, 42u);
    EXPECT_EQ(servedOn.load(), std::this_thread::get_id());
}

TEST_F(PmThreads, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    HWND mine = AnswerWindow(hab);
    std::promise<HWND> theirs;
    std::atomic<bool> stop{false};
    std::atomic<MRESULT> workerResult{0};
    std::thread worker([&] {
        HMQ q = WinCreateMsgQueue(hab, 0);
        HWND w = AnswerWindow(hab);
        theirs.set_value(w);
        // Asks the main thread, whose handler asks this thread back.
        otherWindow = w;
        workerResult = WinSendMsg(mine, WM_USER + 1, 5, 0);
        QMSG m;
        while (!stop && WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &m);
        while (!stop) std::this_thread::sleep_for(1ms);
        WinDestroyMsgQueue(q);
    });
    HWND w = theirs.get_future().get();
    // Meanwhile this thread asks the worker, whose handler... is plain.
    MRESULT mainResult = WinSendMsg(w, WM_USER, 1, 0);
    // Serve the worker's send (it is blocked until this thread reads).
    test_support::DispatchUntil(hab, [&] { return workerResult != 0; });
    stop = true;
    worker.join();
    EXPECT_EQ(mainResult, 2u);
    // main's handler sent 5 to the worker's window (answer 6) and added 100.
    EXPECT_EQ(workerResult.load(), 106u);
}

TEST_F(PmThreads, ASendToAThreadThatEndsItsQueueFails) {
    std::promise<HWND> made;
    std::promise<void> sendStarted;
    std::atomic<bool> sendWasWaiting{false};
    std::thread worker([&] {
        HMQ q = WinCreateMsgQueue(hab, 0);
        HWND w = AnswerWindow(hab);
        made.set_value(w);
        sendStarted.get_future().wait();
        // The queue ends only once the send is waiting in it.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!pm::core::SendWaitingForThisThread() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        sendWasWaiting = pm::core::SendWaitingForThisThread();
        WinDestroyMsgQueue(q);
    });
    HWND w = made.get_future().get();
    sendStarted.set_value();
    EXPECT_EQ(WinSendMsg(w, WM_USER, 1, 0), 0u);
    worker.join();
    EXPECT_TRUE(sendWasWaiting.load());
    // The window went with the queue; later sends fail at once.
    EXPECT_EQ(WinSendMsg(w, WM_USER, 1, 0), 0u);
    EXPECT_FALSE(WinIsWindow(hab, w));
}

TEST_F(PmThreads, APostFromAnotherThreadWakesAWaitingReader) {
    HWND w = Recorder(HWND_OBJECT, 0, 0, 1, 1);
    std::thread worker([&] {
        std::this_thread::sleep_for(20ms);
        WinPostMsg(w, WM_USER + 3, 9, 0);
    });
    QMSG q;
    ASSERT_TRUE(WinGetMsg(hab, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.msg, WM_USER + 3u);
    EXPECT_EQ(q.mp1, 9u);
    worker.join();
}

TEST_F(PmThreads, AThreadCreatesAndEndsItsOwnQueueEveryCycle) {
    HWND w = AnswerWindow(hab);
    auto worker = std::async(std::launch::async, [&] {
        int ok = 0;
        for (int cycle = 0; cycle < 5; ++cycle) {
            HMQ q = WinCreateMsgQueue(hab, 0);
            if (q && WinSetWindowText(w, "cycle")) ++ok;
            WinDestroyMsgQueue(q);
        }
        return ok;
    });
    // The text of an application window is set on this thread, which serves
    // the calls while it waits.
    ASSERT_TRUE(test_support::DispatchUntil(hab, [&] { return worker.wait_for(0s) == std::future_status::ready; }))
        << "the worker's calls were never served";
    EXPECT_EQ(worker.get(), 5);
    char buf[16];
    WinQueryWindowText(w, sizeof buf, buf);
    EXPECT_STREQ(buf, "cycle");
}

// A check box on this thread, asked and changed from another one while this
// thread does not read its queue: the calls complete without it, and one
// repaint follows when it reads again.
const BTNCDATA CHECKED{6, 1, 0};
const PRESPARAM FONT[] = {{PP_FONTNAMESIZE, "9.WarpSans"}};
const DLGTITEM ITEMS[] = {
    {WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 100, 4, 4, 46, 8, "Fan1", FONT, &CHECKED},
};
const DLGTEMPLATE PANEL{{WC_FRAME, WS_VISIBLE, 1, 10, 10, 60, 20, ""}, 0, ITEMS};

TEST_F(PmThreads, ControlStateCallsFromAnotherThreadNeedNoWakeOfTheOwner) {
    HWND dlg = WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, &PANEL, nullptr);
    ASSERT_NE(dlg, 0u);
    Pump();
    int presentsBefore = Screen()->View(dlg).presents;
    int wakesBefore = Screen()->Wakes();
    auto calls = std::async(std::launch::async, [&] {
        HMQ q = WinCreateMsgQueue(hab, 0);
        MRESULT check = 0;
        for (int i = 0; i < 12; ++i) {
            check = WinSendDlgItemMsg(dlg, 100, BM_QUERYCHECK, 0, 0);
            const uint8_t red[3] = {0, 0, 255};
            WinSetPresParam(WinWindowFromID(dlg, 100), PP_FOREGROUNDCOLOR, 3, red);
            WinSetDlgItemText(dlg, 100, "10000 rpm");
        }
        WinDestroyMsgQueue(q);
        return check;
    });
    bool finished = calls.wait_for(5s) == std::future_status::ready;
    if (!finished) {
        // Served the slow way: keep the test from hanging, and fail.
        while (calls.wait_for(1ms) != std::future_status::ready) Pump();
    }
    EXPECT_TRUE(finished) << "the calls waited for the owner thread";
    EXPECT_EQ(calls.get(), 1u);
    // The burst woke this thread once, when the other thread ended its queue.
    EXPECT_EQ(Screen()->Wakes(), wakesBefore + 1);
    Pump();
    EXPECT_EQ(Screen()->View(dlg).presents, presentsBefore + 1);
    char buf[32];
    WinQueryDlgItemText(dlg, 100, sizeof buf, buf);
    EXPECT_STREQ(buf, "10000 rpm");
    WinDestroyWindow(dlg);
}

// Windows whose procedure is not a built-in control's own: a check box whose
// procedure was replaced with WinSubclassWindow, and an application window
// inside the dialog. Every call another thread makes on them reaches their
// procedure, on this thread.
std::atomic<PFNWP> buttonProc{nullptr};
std::atomic<std::thread::id> ownerThread;
std::atomic<int> offOwner{0};

MRESULT EXPENTRY SubclassedButton(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (std::this_thread::get_id() != ownerThread.load()) ++offOwner;
    if (msg != WM_PAINT) Log().push_back({hwnd, msg, mp1, mp2});
    if (msg == BM_QUERYCHECK) return 7;  // not the box's own answer (1)
    return buttonProc.load()(hwnd, msg, mp1, mp2);
}

TEST_F(PmThreads, CallsFromAnotherThreadReachASubclassedControlOrAnApplicationWindow) {
    HWND dlg = WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, &PANEL, nullptr);
    ASSERT_NE(dlg, 0u);
    HWND box = WinWindowFromID(dlg, 100);
    buttonProc = WinSubclassWindow(box, SubclassedButton);
    ASSERT_NE(buttonProc.load(), nullptr);
    HWND app = Recorder(dlg, 2, 2, 8, 8, WS_VISIBLE, 200);
    ASSERT_NE(app, 0u);
    ownerThread = std::this_thread::get_id();
    offOwner = 0;
    Answer() = [](HWND, ULONG, MPARAM, MPARAM, bool*) -> MRESULT {
        if (std::this_thread::get_id() != ownerThread.load()) ++offOwner;
        return 0;
    };
    Pump();
    Log().clear();

    const uint8_t red[3] = {0, 0, 255};
    struct Call {
        const char* what;
        std::function<MRESULT(HWND)> make;
        ULONG msg;  // what the procedure must receive
        MPARAM mp1;
    };
    const Call calls[] = {
        {"text", [](HWND h) { return MRESULT(WinSetWindowText(h, "10000 rpm")); }, WM_SETWINDOWPARAMS, 0},
        {"colour", [&](HWND h) { return MRESULT(WinSetPresParam(h, PP_FOREGROUNDCOLOR, 3, red)); }, WM_PRESPARAMCHANGED,
         MPFROMLONG(PP_FOREGROUNDCOLOR)},
        {"check state", [](HWND h) { return WinSendMsg(h, BM_QUERYCHECK, 0, 0); }, BM_QUERYCHECK, 0},
    };
    for (HWND target : {box, app}) {
        for (const Call& call : calls) {
            SCOPED_TRACE(std::string(target == box ? "subclassed check box, " : "application window, ") + call.what);
            Log().clear();
            auto result = std::async(std::launch::async, [&] {
                HMQ q = WinCreateMsgQueue(hab, 0);
                MRESULT r = call.make(target);
                WinDestroyMsgQueue(q);
                return r;
            });
            // This thread serves the call while it waits for it.
            ASSERT_TRUE(test_support::DispatchUntil(hab, [&] {
                return result.wait_for(0s) == std::future_status::ready;
            })) << "the call was never served";
            MRESULT r = result.get();
            auto seen = LogOf(target, call.msg);
            ASSERT_EQ(seen.size(), 1u) << "the procedure did not receive the message";
            EXPECT_EQ(seen[0].mp1, call.mp1);
            if (call.msg == BM_QUERYCHECK)
                EXPECT_EQ(r, target == box ? 7u : 0u);
            else
                EXPECT_EQ(r, MRESULT(TRUE));
        }
        char buf[32];
        WinQueryWindowText(target, sizeof buf, buf);
        EXPECT_STREQ(buf, "10000 rpm");
        uint8_t colour[3] = {};
        EXPECT_EQ(WinQueryPresParam(target, PP_FOREGROUNDCOLOR, 0, nullptr, 3, colour, QPF_NOINHERIT), 3u);
        EXPECT_EQ(colour[2], 255);
    }
    EXPECT_EQ(offOwner.load(), 0) << "a procedure ran on another thread";
    Answer() = nullptr;
    WinDestroyWindow(dlg);
}

// A window on the headless display closed while another thread's posts and a
// send to it are in flight: the send fails, the posts are dropped, every
// later call fails as for any window that is gone, and the window system goes
// on making windows that reach the display.
TEST_F(PmThreads, RequestsInFlightToAClosedWindowAreDroppedAndTheProgramGoesOn) {
    const HWND w = Recorder(HWND_DESKTOP, 10, 10, 40, 30);
    ASSERT_NE(w, NULLHANDLE);
    Pump();
    const size_t surfaces = Screen()->Stacking().size();
    std::atomic<bool> posted{false};
    std::atomic<MRESULT> inFlight{1};
    std::atomic<bool> laterPost{true}, laterText{true};
    std::atomic<ERRORID> laterError{0};
    std::thread worker([&] {
        const HAB own = WinInitialize(0);
        for (ULONG i = 0; i < 5; ++i) WinPostMsg(w, WM_USER + 20, i, 0);
        posted.store(true);
        inFlight.store(WinSendMsg(w, WM_USER + 21, 0, 0));
        laterPost.store(WinPostMsg(w, WM_USER + 22, 0, 0));
        laterText.store(WinSetWindowText(w, "late"));
        laterError.store(WinGetLastError(own));
        WinTerminate(own);
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!(posted.load() && pm::core::SendWaitingForThisThread()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(pm::core::SendWaitingForThisThread());
    ASSERT_TRUE(WinDestroyWindow(w));
    Log().clear();
    ASSERT_TRUE(test_support::DispatchUntil(hab, [&] { return inFlight.load() != 1; }));
    worker.join();
    Pump();
    EXPECT_EQ(inFlight.load(), 0u);
    EXPECT_FALSE(laterPost.load());
    EXPECT_FALSE(laterText.load());
    EXPECT_EQ(laterError.load(), PMERR_INVALID_HWND);
    EXPECT_TRUE(LogOf(w, WM_USER + 20).empty()) << "posts to the closed window dropped";
    EXPECT_TRUE(LogOf(w, WM_USER + 21).empty());
    EXPECT_EQ(Screen()->Stacking().size(), surfaces - 1);
    const HWND next = Recorder(HWND_DESKTOP, 60, 10, 40, 30);
    ASSERT_NE(next, NULLHANDLE);
    Pump();
    EXPECT_EQ(Screen()->Stacking().size(), surfaces);
    EXPECT_EQ(WinSendMsg(next, WM_USER + 21, 0, 0), 0u);
    EXPECT_EQ(LogOf(next, WM_USER + 21).size(), 1u);
    WinDestroyWindow(next);
}

}  // namespace
}  // namespace pm_test
