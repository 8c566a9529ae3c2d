// Messages on one thread: posting and reading, WM_QUIT, sends, timers,
// window words, calls on destroyed handles, and the error record.
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include "platform/pm/core.h"
#include "tests/platform/pm/pm_fixture.h"

namespace pm_test {
namespace {

using PmMessages = PmTest;

// Moving and destroying a window are its owner thread's own (the public calls
// run them there); test builds stop when the core does either elsewhere.
TEST_F(PmMessages, WindowOperationsOffTheOwnerThreadStopATestBuild) {
    // In this style the death test runs in a freshly started copy of the test program instead of a
    // bare fork, which suits code that uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    ASSERT_NE(w, 0u);
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"move", [w] { pm::core::SetWindowPosNow(w, 0, 1, 1, 0, 0, SWP_MOVE); }},
        {"destroy", [w] { pm::core::DestroyNow(w); }},
    };
    for (const auto& [what, op] : cases) {
        SCOPED_TRACE(what);
        // The thread is started inside the checked statement, so the stop happens in the child
        // process; the window in this process survives for the checks below.
        EXPECT_DEATH(std::thread(op).join(), "used off its owner thread");
    }
    // On the owner thread both are fine.
    EXPECT_TRUE(pm::core::SetWindowPosNow(w, 0, 1, 1, 0, 0, SWP_MOVE));
    pm::core::DestroyNow(w);
    EXPECT_FALSE(WinIsWindow(0, w));
}

TEST_F(PmMessages, PostedMessagesArriveInOrderAndQuitEndsTheLoop) {
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(WinPostMsg(w, WM_USER + 1, 11, 12));
    ASSERT_TRUE(WinPostMsg(w, WM_USER + 2, 21, 22));
    ASSERT_TRUE(WinPostMsg(w, WM_QUIT, 0, 0));
    ASSERT_TRUE(WinPostMsg(w, WM_USER + 3, 0, 0));
    QMSG q;
    std::vector<ULONG> got;
    // WinGetMsg returns FALSE for WM_QUIT but still fills in q, which is why q.msg can be checked
    // after the loop.
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) {
        got.push_back(q.msg);
        WinDispatchMsg(hab, &q);
    }
    EXPECT_EQ(q.msg, WM_QUIT);
    EXPECT_EQ(got, (std::vector<ULONG>{WM_USER + 1, WM_USER + 2}));
    ASSERT_EQ(LogOf(w, WM_USER + 1).size(), 1u);
    EXPECT_EQ(LogOf(w, WM_USER + 1)[0].mp1, 11u);
    EXPECT_EQ(LogOf(w, WM_USER + 1)[0].mp2, 12u);
    // The message after WM_QUIT is still there for the next reader.
    ASSERT_TRUE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, WM_USER + 3u);
}

TEST_F(PmMessages, PeekWithoutRemoveLeavesTheMessageAndFiltersByRange) {
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    WinPostMsg(w, WM_USER + 5, 0, 0);
    WinPostMsg(w, WM_USER + 9, 0, 0);
    QMSG q;
    // The range lets the peek pass over the earlier message. Since nothing is removed, the
    // unfiltered peeks below (0, 0 means no range) still find both in posting order.
    ASSERT_TRUE(WinPeekMsg(hab, &q, NULLHANDLE, WM_USER + 9, WM_USER + 9, PM_NOREMOVE));
    EXPECT_EQ(q.msg, WM_USER + 9u);
    ASSERT_TRUE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, WM_USER + 5u);
    ASSERT_TRUE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, WM_USER + 9u);
    EXPECT_FALSE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE));
}

TEST_F(PmMessages, SendWithinTheThreadRunsTheProcedureAndReturnsItsResult) {
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    // The recorder's procedure consults this function, and its result counts only when handled is
    // set. Here 21 comes back as 42, with no pumping, because a send within the thread is a direct
    // call.
    Answer() = [](HWND, ULONG msg, MPARAM mp1, MPARAM, bool* handled) -> MRESULT {
        *handled = msg == WM_USER;
        return mp1 * 2;
    };
    EXPECT_EQ(WinSendMsg(w, WM_USER, 21, 0), 42u);
    EXPECT_EQ(LogOf(w, WM_USER).size(), 1u);
}

TEST_F(PmMessages, EveryCallOnADestroyedWindowFailsWithoutEffect) {
    HWND parent = Recorder(HWND_OBJECT, 0, 0, 100, 100);
    HWND child = Recorder(parent, 1, 1, 10, 10, WS_VISIBLE, 7);
    ASSERT_EQ(WinWindowFromID(parent, 7), child);
    ASSERT_TRUE(WinDestroyWindow(parent));
    // Children first, then the parent, each told once.
    std::vector<HWND> destroyed;
    // The log is shared by both windows, so the order of its entries is the order of destruction.
    for (const Seen& s : Log())
        if (s.msg == WM_DESTROY) destroyed.push_back(s.hwnd);
    EXPECT_EQ(destroyed, (std::vector<HWND>{child, parent}));
    Log().clear();
    SWP swp;
    EXPECT_FALSE(WinPostMsg(child, WM_USER, 0, 0));
    EXPECT_EQ(WinSendMsg(child, WM_USER, 0, 0), 0u);
    EXPECT_FALSE(WinSetWindowPos(parent, HWND_TOP, 0, 0, 5, 5, SWP_SIZE));
    EXPECT_FALSE(WinQueryWindowPos(parent, &swp));
    EXPECT_FALSE(WinSetWindowULong(parent, QWL_USER, 1));
    EXPECT_FALSE(WinSetWindowText(child, "x"));
    EXPECT_FALSE(WinEnableWindow(child, FALSE));
    EXPECT_FALSE(WinDestroyWindow(parent));
    EXPECT_FALSE(WinIsWindow(hab, parent));
    EXPECT_EQ(WinStartTimer(hab, parent, 1, 10), 0u);
    // None of the refused calls may have reached a procedure.
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(WinGetLastError(hab), PMERR_INVALID_HWND);
}

TEST_F(PmMessages, WindowWordsHoldTheUserValue) {
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    EXPECT_EQ(WinQueryWindowULong(w, QWL_USER), 0u);
    ASSERT_TRUE(WinSetWindowULong(w, QWL_USER, 0xDEADBEEF));
    EXPECT_EQ(WinQueryWindowULong(w, QWL_USER), 0xDEADBEEFu);
    // The second of the two 4-byte words, occupying bytes 4 to 7.
    ASSERT_TRUE(WinSetWindowULong(w, 4, 7));
    EXPECT_EQ(WinQueryWindowULong(w, 4), 7u);
    // The class has 8 bytes: index 8 is outside.
    EXPECT_FALSE(WinSetWindowULong(w, 8, 1));
    // The id and the visible style come from the recorder helper's defaults.
    EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 1u);
    EXPECT_EQ(WinQueryWindowULong(w, QWL_STYLE) & WS_VISIBLE, WS_VISIBLE);
}

TEST_F(PmMessages, TheErrorRecordHasItsTextWhereTheOffsetsSay) {
    WinGetLastError(hab);  // reading clears what earlier calls left
    EXPECT_EQ(WinGetErrorInfo(hab), nullptr);
    // Any handle that names no window will do; the failure is what creates the record.
    EXPECT_FALSE(WinPostMsg(0x7777, WM_USER, 0, 0));
    ERRINFO* info = WinGetErrorInfo(hab);
    ASSERT_NE(info, nullptr);
    const auto* base = reinterpret_cast<const uint8_t*>(info);
    EXPECT_EQ(info->cbFixedErrInfo, sizeof(ERRINFO));
    EXPECT_EQ(info->idError, PMERR_INVALID_HWND);
    ASSERT_GE(info->cDetailLevel, 1u);
    USHORT first;
    // The field holds the offset of an array of 16-bit offsets, and the first of those leads to
    // the text. Both count from the start of the record. Copying the bytes avoids relying on their
    // alignment.
    std::memcpy(&first, base + info->offaoffszMsg, sizeof first);
    const char* text = reinterpret_cast<const char*>(base + first);
    EXPECT_STREQ(text, "WinPostMsg: no such window");
    EXPECT_TRUE(WinFreeErrorInfo(info));
    EXPECT_FALSE(WinFreeErrorInfo(info));      // not twice
    EXPECT_EQ(WinGetErrorInfo(hab), nullptr);  // reading cleared it
}

// The timers on a clock of the test's own, moved on by hand.
class PmTimers : public PmTest {
protected:
    // A static, so the clock function can reach it without captures. It is shared by the fixture's
    // tests, and SetUp sets it anew for each.
    static pm::core::Clock::time_point& Now() {
        static pm::core::Clock::time_point now;
        return now;
    }
    void SetUp() override {
        PmTest::SetUp();
        // Set before the clock is installed, so no timer can read the time an earlier test left
        // behind.
        Now() = pm::core::Clock::now();
        pm::core::SetTimerClock([] { return Now(); });
    }
    void TearDown() override {
        // Tests outside this fixture, such as the one that waits in WinGetMsg for a tick, need
        // time that moves by itself.
        pm::core::SetTimerClock(nullptr);
        PmTest::TearDown();
    }
    // Moves only the clock; a due tick shows up when the queue is next read.
    static void Advance(std::chrono::milliseconds by) { Now() += by; }
    // The ids of the timer ticks waiting now, taken off the queue.
    std::vector<USHORT> Ticks() {
        std::vector<USHORT> ids;
        QMSG q;
        while (WinPeekMsg(hab, &q, NULLHANDLE, WM_TIMER, WM_TIMER, PM_REMOVE)) ids.push_back(SHORT1FROMMP(q.mp1));
        return ids;
    }
};

TEST_F(PmTimers, ATickComesEachPeriodAndManyPeriodsCoalesceIntoOne) {
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    ASSERT_EQ(WinStartTimer(hab, w, 5, 10), 5u);
    // One millisecond short of the period: a tick may be late but not early.
    Advance(std::chrono::milliseconds(9));
    EXPECT_EQ(Ticks(), std::vector<USHORT>{});
    Advance(std::chrono::milliseconds(1));
    QMSG q;
    ASSERT_TRUE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, WM_TIMER);
    EXPECT_EQ(q.hwnd, w);
    EXPECT_EQ(SHORT1FROMMP(q.mp1), 5u);
    EXPECT_EQ(Ticks(), std::vector<USHORT>{});
    // Eight periods pass: one tick, and the next a whole period after it.
    Advance(std::chrono::milliseconds(80));
    // At 90 ms the eight missed periods yield one tick. The next is due at 100, so 99 still gives
    // nothing.
    EXPECT_EQ(Ticks(), std::vector<USHORT>{5});
    Advance(std::chrono::milliseconds(9));
    EXPECT_EQ(Ticks(), std::vector<USHORT>{});
    Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(Ticks(), std::vector<USHORT>{5});
}

TEST_F(PmTimers, PeekingWithoutRemovingLeavesTheTickDue) {
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    ASSERT_EQ(WinStartTimer(hab, w, 3, 10), 3u);
    Advance(std::chrono::milliseconds(10));
    QMSG q;
    // Looking must not use up the tick: the removing read below still finds it, and finds it once.
    ASSERT_TRUE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(q.msg, WM_TIMER);
    EXPECT_EQ(Ticks(), std::vector<USHORT>{3});
}

TEST_F(PmTimers, ARestartTakesTheNewPeriodFromNowAndAStopEndsTheTicks) {
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    ASSERT_EQ(WinStartTimer(hab, w, 5, 10), 5u);
    Advance(std::chrono::milliseconds(8));
    // Restarting the same id at 8 ms replaces the tick due at 10. The new one is due at 60008, so
    // nothing comes at 60007 and one tick a millisecond later.
    ASSERT_EQ(WinStartTimer(hab, w, 5, 60000), 5u);
    Advance(std::chrono::milliseconds(59999));
    EXPECT_EQ(Ticks(), std::vector<USHORT>{});
    Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(Ticks(), std::vector<USHORT>{5});
    EXPECT_TRUE(WinStopTimer(hab, w, 5));
    // The timer is already gone, so a second stop reports failure.
    EXPECT_FALSE(WinStopTimer(hab, w, 5));
    Advance(std::chrono::milliseconds(120000));
    EXPECT_EQ(Ticks(), std::vector<USHORT>{});
}

TEST_F(PmTimers, TwoTimersTickInTheOrderTheyFellDue) {
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    ASSERT_EQ(WinStartTimer(hab, w, 1, 30), 1u);
    ASSERT_EQ(WinStartTimer(hab, w, 2, 20), 2u);
    Advance(std::chrono::milliseconds(30));
    // Both are due when the queue is read, but timer 2 fell due at 20 ms and timer 1 at 30, so the
    // order follows due time and not start order or id.
    EXPECT_EQ(Ticks(), (std::vector<USHORT>{2, 1}));
}

TEST_F(PmTimers, DestroyingAWindowStopsItsTimers) {
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    ASSERT_TRUE(WinStartTimer(hab, w, 1, 1));
    WinDestroyWindow(w);
    // Ten periods would have passed had the timer outlived its window.
    Advance(std::chrono::milliseconds(10));
    EXPECT_EQ(Ticks(), std::vector<USHORT>{});
}

TEST_F(PmMessages, GetMsgWaitsForTheNextTimerTick) {
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    ASSERT_TRUE(WinStartTimer(hab, w, 9, 20));
    QMSG q;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WinGetMsg(hab, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.msg, WM_TIMER);
    // This runs on the real clock. The start is taken after the timer was set, so the measured
    // wait can fall slightly short of 20 ms; the bound of 15 leaves room for that.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
    WinDispatchMsg(hab, &q);
    ASSERT_EQ(LogOf(w, WM_TIMER).size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(LogOf(w, WM_TIMER)[0].mp1), 9u);
}

TEST_F(PmMessages, ASecondQueueOnTheSameThreadIsRefused) {
    // The fixture has already made this thread's queue, and the refused call must leave that one
    // in place.
    EXPECT_EQ(WinCreateMsgQueue(hab, 0), 0u);
    EXPECT_EQ(WinGetLastError(hab), PMERR_MSG_QUEUE_ALREADY_EXISTS);
    EXPECT_EQ(WinQueryQueue(hab), hmq);
}

TEST_F(PmMessages, UnknownClassesAndParentsAreRefused) {
    EXPECT_EQ(WinCreateWindow(HWND_OBJECT, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr), 0u);
    EXPECT_EQ(WinGetLastError(hab), PMERR_CLASS_NOT_FOUND);
    // The class is a valid one here, so the parent handle is the only thing wrong.
    EXPECT_EQ(WinCreateWindow(0x12345, RECORDER, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr), 0u);
    EXPECT_EQ(WinGetLastError(hab), PMERR_INVALID_HWND);
}

TEST_F(PmMessages, ACreateThatTheProcedureRefusesLeavesNoWindow) {
    // Returning TRUE from WM_CREATE refuses the window.
    Answer() = [](HWND, ULONG msg, MPARAM, MPARAM, bool* handled) -> MRESULT {
        *handled = msg == WM_CREATE;
        return TRUE;
    };
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    EXPECT_EQ(w, 0u);
    ASSERT_FALSE(Log().empty());
    // The create call returned no handle, so the one to check is taken from the first message the
    // procedure logged.
    EXPECT_FALSE(WinIsWindow(hab, Log().front().hwnd));
}

TEST_F(PmMessages, AcceleratorTablesDoNotExist) {
    EXPECT_EQ(WinLoadAccelTable(hab, NULLHANDLE, 1000), 0u);
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    // Clearing a window's table succeeds even though none can be loaded.
    EXPECT_TRUE(WinSetAccelTable(hab, NULLHANDLE, w));
}

TEST_F(PmMessages, SystemValuesDescribeScreenAndFrames) {
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), Screen()->ScreenWidth());
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), Screen()->ScreenHeight());
    EXPECT_GT(WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME), 0);
    EXPECT_GT(WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME), 0);
    // The title bar holds a line of the dialog font.
    EXPECT_GE(WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR), 16);
}

TEST_F(PmMessages, ProceduresNestedTooDeeplyAreRefusedNotOverflowed) {
    HWND w = Recorder(HWND_OBJECT, 0, 0, 10, 10);
    int depth = 0;
    Answer() = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM, bool* handled) -> MRESULT {
        if (msg != WM_USER) return 0;
        *handled = true;
        ++depth;
        // Each level adds 1 to the result of the level below, and the refused innermost send
        // returns 0. If the third level were refused further nesting, the results would be 1, 2
        // and 3, so the outer result equals the depth reached.
        return WinSendMsg(hwnd, WM_USER, 0, 0) + 1;  // without end
    };
    MRESULT r = WinSendMsg(w, WM_USER, 0, 0);
    // Only a lower limit is checked, so the exact nesting bound can change without breaking this
    // test.
    EXPECT_GT(depth, 50);
    EXPECT_EQ(r, MRESULT(depth));
    EXPECT_EQ(WinGetLastError(hab), PMERR_NESTING_TOO_DEEP);
}

TEST_F(PmMessages, AWindowMovedToTheDesktopGetsASurfaceAndLosesItWhenParked) {
    HWND w = Recorder(HWND_OBJECT, 40, 50, 30, 20);
    // Under HWND_OBJECT a window exists and takes messages but has nothing on the display.
    EXPECT_FALSE(Screen()->Has(w));
    ASSERT_TRUE(WinSetParent(w, HWND_DESKTOP, TRUE));
    ASSERT_TRUE(Screen()->Has(w));
    // The position given at creation is kept and now counts as a place on the desktop.
    EXPECT_EQ(Screen()->View(w).info.rect, (gfx::Rect{40, 50, 30, 20}));
    EXPECT_TRUE(Screen()->View(w).info.visible);
    ASSERT_TRUE(WinSetParent(w, HWND_OBJECT, FALSE));
    EXPECT_FALSE(Screen()->Has(w));
    EXPECT_FALSE(WinIsWindowVisible(w));
    // A window cannot become its own descendant's child.
    HWND child = Recorder(w, 0, 0, 5, 5);
    // Accepting this would close the parent chain into a loop.
    EXPECT_FALSE(WinSetParent(w, child, FALSE));
}

TEST_F(PmMessages, AFrameTitleReachesItsTitleBarAndTheDisplay) {
    ULONG flags = FCF_TITLEBAR;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "Old", 0, 0, 0, nullptr);
    ASSERT_TRUE(WinSetWindowText(frame, "New title"));
    char buf[32];
    // Setting the frame's text must also reach the title bar, a window of its own with its own
    // text.
    WinQueryWindowText(WinWindowFromID(frame, FID_TITLEBAR), sizeof buf, buf);
    EXPECT_STREQ(buf, "New title");
    EXPECT_EQ(Screen()->View(frame).info.title, "New title");
    EXPECT_EQ(WinQueryWindowTextLength(frame), 9);
    // The size includes the terminator, so 4 leaves room for three characters.
    WinQueryWindowText(frame, 4, buf);  // cut to the buffer
    EXPECT_STREQ(buf, "New");
    WinDestroyWindow(frame);
}

}  // namespace
}  // namespace pm_test
