// Tips: shown after the hover time beside the tool, following the pointer
// from tool to tool, gone on leave, key, button and menu, never focused,
// kept on the screen, updated while shown; and no timer while none is
// pending.
#include <chrono>
#include <cmath>

#include "platform/pm/core.h"
#include "platform/pm/pm_internal.h"
#include "tests/platform/pm/pm_fixture.h"

namespace pm_test {
namespace {

using std::chrono::milliseconds;

// In milliseconds, for the tests where the length of the wait does not matter; those that check
// the time pass their own value to Build.
constexpr ULONG SHORT_HOVER = 20;

class PmTip : public PmTest {
protected:
    // Lays out an owner of 200 x 100 with toolA above toolB and a third child, other, which is
    // never added as a tool, so moving onto it counts as leaving. Screen y grows upward here, so
    // toolA at y 60 is the higher one.
    void Build(LONG x, LONG y, ULONG hover = SHORT_HOVER) {
        owner = Recorder(HWND_DESKTOP, x, y, 200, 100);
        toolA = Recorder(owner, 10, 60, 80, 20, WS_VISIBLE, 11);
        toolB = Recorder(owner, 10, 20, 80, 20, WS_VISIBLE, 12);
        other = Recorder(owner, 120, 20, 60, 60, WS_VISIBLE, 13);
        WinSetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE);
        WinSetFocus(HWND_DESKTOP, owner);
        tip = WinCreateTip(owner, hover);
        ASSERT_NE(tip, 0u);
        ASSERT_TRUE(WinAddTipTool(tip, toolA));
        ASSERT_TRUE(WinAddTipTool(tip, toolB));
        // Only WM_QUERYTIP to the owner is marked handled; other messages pass with handled
        // untouched. The content is set from inside the query, and its result becomes the answer
        // that lets the tip show.
        Answer() = [this](HWND h, ULONG msg, MPARAM mp1, MPARAM, bool* handled) -> MRESULT {
            if (h != owner || msg != WM_QUERYTIP) return 0;
            *handled = true;
            ++queries;
            TIPCONTENT c;
            c.text = "Tool " + std::to_string(SHORT1FROMMP(mp1)) + "\nsecond line";
            c.graph = {1, 2, 3};
            return MRESULT(WinSetTipContent(tip, &c));
        };
        // Setup messages are dispatched and dropped, so a test starts from a settled, empty log.
        Pump();
        Log().clear();
    }
    // The answer captures this fixture, so it is dropped before the windows go and their last
    // messages are sent. The owner is still 0 if the test never got as far as Build.
    void TearDown() override {
        Answer() = nullptr;
        if (owner) WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    // Dispatches the move but does not wait for the hover time; follow it with WaitShown to see
    // the tip.
    void Hover(HWND w) {
        POINTL p = OnScreen(w, 5, 5);
        Screen()->MoveTo(p.x, p.y);
        Pump();
    }
    // Judged by the tool the tip reports, so a tip still showing for another tool does not count.
    bool WaitShown(HWND tool) {
        return test_support::DispatchUntil(hab, [&] { return WinQueryTipTool(tip) == tool; });
    }
    bool WaitHidden() {
        return test_support::DispatchUntil(hab, [&] { return WinQueryTipTool(tip) == NULLHANDLE; });
    }
    // Asks the screen rather than the tip itself. Has comes first, so View is reached only for a
    // surface that exists.
    bool TipVisibleOnScreen() {
        return Screen()->Has(tip) && Screen()->View(tip).info.visible &&
               Screen()->View(tip).info.kind == pm::SurfaceKind::TIP;
    }

    HWND owner = 0, toolA = 0, toolB = 0, other = 0, tip = 0;
    // Counts the owner's WM_QUERYTIP answers, which shows whether a tip was asked for again or not
    // at all.
    int queries = 0;
};

TEST_F(PmTip, AppearsAfterTheHoverTimeBesideTheToolWithoutTakingTheFocus) {
    Build(100, 300, TIP_HOVER_TIME);
    // Taken before the pointer moves, so the measured time can only be longer than the hover and
    // the lower bound below holds.
    const auto start = std::chrono::steady_clock::now();
    Hover(toolA);
    EXPECT_EQ(WinQueryTipTool(tip), NULLHANDLE);
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(pm::RunningTimers(), 1u);  // the hover time, nothing else
    ASSERT_TRUE(WaitShown(toolA));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(TIP_HOVER_TIME));
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(pm::RunningTimers(), 0u);
    Pump();
    ASSERT_TRUE(TipVisibleOnScreen());
    // Right of the tool, tops aligned.
    const SWP t = PosOf(tip);
    const POINTL toolCorner = OnScreen(toolA, 0, 0);
    EXPECT_GT(t.x, toolCorner.x + 80 - 1);
    // y is the bottom edge, so tops are compared as y + cy; the tool is 20 high.
    EXPECT_EQ(t.y + t.cy, toolCorner.y + 20);
    // Text and graph are painted: the tip's background and the graph's line.
    const gfx::Bitmap& px = Screen()->View(tip).pixels;
    ASSERT_EQ(px.Width(), t.cx);
    bool line = false;
    // One pixel of the graph's colour is enough. The mask drops the top byte, leaving only the
    // colour to compare.
    for (int y = 0; y < px.Height(); ++y)
        for (int x = 0; x < px.Width(); ++x) line |= (px.Row(y)[x] & 0xFFFFFF) == gfx::Rgb(0, 0, 0xA0);
    EXPECT_TRUE(line);
    // Never focused or active.
    EXPECT_TRUE(pm::HasFocus(owner));
    EXPECT_TRUE(pm::IsActiveTopLevel(owner));
    EXPECT_NE(Screen()->LastActivated(), tip);
}

TEST_F(PmTip, FollowsThePointerFromToolToTool) {
    Build(100, 300);
    Hover(toolA);
    ASSERT_TRUE(WaitShown(toolA));
    // The top edge is kept, not y, because the tip hangs from the tool's top: 380 for toolA and
    // 340 for toolB.
    const LONG topA = PosOf(tip).y + PosOf(tip).cy;
    Hover(toolB);
    ASSERT_TRUE(WaitShown(toolB));
    Pump();
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(PosOf(tip).y + PosOf(tip).cy, topA - 40);  // toolB lies 40 below toolA
    // Moving inside the same tool asks nothing more.
    POINTL p = OnScreen(toolB, 40, 10);
    Screen()->MoveTo(p.x, p.y);
    Pump();
    EXPECT_EQ(WinQueryTipTool(tip), toolB);
    EXPECT_EQ(queries, 2);
}

TEST_F(PmTip, GoesOnLeaveKeyButtonAndMenu) {
    static const MTITEM ITEMS[] = {{1, MIS_TEXT, 0, "One"}};
    static const MENUTEMPLATE MENU{ITEMS};
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    // The actions read the window handles through this only when they run, so the table can stand
    // before Build fills them in.
    const Case cases[] = {
        {"pointer onto another control", [this] { Hover(other); }},
        {"pointer off the program's windows", [] { Screen()->MoveTo(5, 5); }},
        {"pointer left the surfaces", [] { pm::input::PointerLeft(); }},
        {"key", [] { Screen()->KeyPress(VK_SHIFT); }},
        {"button",
         [this] {
             POINTL p = OnScreen(toolA, 5, 5);
             Screen()->Click(p.x, p.y);
         }},
        {"menu",
         [this] {
             HWND m = WinCreateMenu(owner, &MENU);
             WinPopupMenu(owner, owner, m, 10, 10, 0, PU_KEYBOARD);
         }},
    };
    Build(100, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer first goes outside the owner, so each round enters toolA anew. After the key
        // case it would otherwise still rest on the tool, and no tip would come.
        Screen()->MoveTo(5, 5);
        Pump();
        Hover(toolA);
        ASSERT_TRUE(WaitShown(toolA));
        c.act();
        ASSERT_TRUE(WaitHidden());
        Pump();
        EXPECT_FALSE(TipVisibleOnScreen());
        EXPECT_EQ(pm::RunningTimers(), 0u);
        QMSG q;
        while (WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
        // A menu still holding the capture is told to end its mode, so it does not outlast its
        // round; without a capture there is nothing to end.
        if (HWND m = WinQueryCapture(HWND_DESKTOP)) WinSendMsg(m, MM_ENDMENUMODE, 0, 0);
        Pump();
    }
}

TEST_F(PmTip, DismissedByAKeyStaysAwayUntilThePointerEntersAToolAnew) {
    Build(100, 300);
    Hover(toolA);
    ASSERT_TRUE(WaitShown(toolA));
    Screen()->KeyPress(VK_SHIFT);
    ASSERT_TRUE(WaitHidden());
    // Still inside toolA, so this is a move but not a new entry and must start no hover timer.
    POINTL p = OnScreen(toolA, 30, 10);
    Screen()->MoveTo(p.x, p.y);
    Pump();
    EXPECT_EQ(pm::RunningTimers(), 0u);
    Hover(toolB);
    EXPECT_TRUE(WaitShown(toolB));
}

TEST_F(PmTip, PendingHoverIsCancelledWhenThePointerLeavesBeforeTheTime) {
    // The full hover time keeps the timer pending while the test looks at it.
    Build(100, 300, TIP_HOVER_TIME);
    Hover(toolA);
    EXPECT_EQ(pm::RunningTimers(), 1u);
    Hover(other);
    EXPECT_EQ(pm::RunningTimers(), 0u);
    EXPECT_EQ(queries, 0);
}

// The hover time runs on the timers' clock like every other timer: on a
// clock of the test's own, an hour behind the real one, the tip comes when
// that clock has passed the hover time, not before.
TEST_F(PmTip, TheHoverTimeRunsOnTheTimersClock) {
    // Static, so the lambda can read it without a capture.
    static pm::core::Clock::time_point now;
    now = pm::core::Clock::now() - std::chrono::hours(1);
    pm::core::SetTimerClock([] { return now; });
    // Puts the real clock back however the test ends, also when a failed ASSERT returns early, and
    // before TearDown runs.
    struct RealClockAgain {
        ~RealClockAgain() { pm::core::SetTimerClock(nullptr); }
    } realClockAgain;
    Build(100, 300, 1000);
    Hover(toolA);
    // The clock moves only by these steps: 999 of 1000 ms gives no tip however long the test
    // really takes, and the one ms more brings it.
    now += milliseconds(999);
    Pump();
    EXPECT_EQ(WinQueryTipTool(tip), NULLHANDLE);
    EXPECT_EQ(queries, 0);
    now += milliseconds(1);
    ASSERT_TRUE(WaitShown(toolA));
    EXPECT_EQ(queries, 1);
}

TEST_F(PmTip, StaysOnTheScreenNearItsEdges) {
    const int sw = Screen()->ScreenWidth(), sh = Screen()->ScreenHeight();
    // The owner's right edge at the screen's right edge, its top at the top.
    Build(sw - 200, sh - 100);
    Hover(toolA);
    ASSERT_TRUE(WaitShown(toolA));
    Pump();
    const SWP t = PosOf(tip);
    EXPECT_GE(t.x, 0);
    EXPECT_LE(t.x + t.cx, sw);
    EXPECT_GE(t.y, 0);
    EXPECT_LE(t.y + t.cy, sh);
    const POINTL toolCorner = OnScreen(toolA, 0, 0);
    EXPECT_LE(t.x + t.cx, toolCorner.x);  // to the left: the right has no room
}

TEST_F(PmTip, UpdatesWhileShown) {
    Build(100, 300);
    Hover(toolA);
    ASSERT_TRUE(WaitShown(toolA));
    const SWP before = PosOf(tip);
    TIPCONTENT c;
    // Five lines and no graph instead of two lines with one, so the height must change. With the
    // top held, y has to move by the difference.
    c.text = "one\ntwo\nthree\nfour\nfive";
    ASSERT_TRUE(WinSetTipContent(tip, &c));
    Pump();
    const SWP after = PosOf(tip);
    EXPECT_NE(after.cy, before.cy);
    EXPECT_EQ(after.y + after.cy, before.y + before.cy);  // still beside the tool's top
    EXPECT_EQ(Screen()->View(tip).pixels.Height(), after.cy);
}

TEST_F(PmTip, NoTipWhenTheOwnerDeclines) {
    Build(100, 300);
    Answer() = [this](HWND h, ULONG msg, MPARAM, MPARAM, bool* handled) -> MRESULT {
        if (h != owner || msg != WM_QUERYTIP) return 0;
        *handled = true;
        ++queries;
        return MRESULT(FALSE);
    };
    Hover(toolA);
    // There is no tip to wait for, so the wait is for the question itself; otherwise the checks
    // could pass merely because the hover time was still running.
    ASSERT_TRUE(test_support::DispatchUntil(hab, [&] { return queries == 1; }));
    Pump();
    EXPECT_EQ(WinQueryTipTool(tip), NULLHANDLE);
    EXPECT_FALSE(TipVisibleOnScreen());
}

TEST(TipGraph, RunsSpanTheBoxAndBreakAtGaps) {
    const float nan = std::nanf("");
    struct Case {
        std::vector<float> values;
        float low, high;
        std::vector<std::vector<POINTL>> runs;
    };
    // In a box of 101 x 11, x runs 0 to 100 and y 0 to 10. Low and high both 0 mean the values'
    // own range: for 1, nan, 3, 4 the third point is x 2/3 of 100 = 67 and y (3 - 1) / 3 of 10 =
    // 7. Equal values lie at mid height, and a lone value at the right edge.
    const Case cases[] = {
        {{0, 5, 10}, 0, 0, {{{0, 0}, {50, 5}, {100, 10}}}},
        {{0, 5, 10}, 0, 20, {{{0, 0}, {50, 3}, {100, 5}}}},
        {{7, 7}, 0, 0, {{{0, 5}, {100, 5}}}},
        {{1, nan, 3, 4}, 0, 0, {{{0, 0}}, {{67, 7}, {100, 10}}}},
        {{nan, nan}, 0, 0, {}},
        {{42}, 0, 0, {{{100, 5}}}},
        {{-5, 30}, 0, 10, {{{0, 0}, {100, 10}}}},  // clamped to the range
        {{}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        auto runs = pm::TipGraphRuns(c.values, 101, 11, c.low, c.high);
        // Sizes are asserted before the loops index both lists.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t r = 0; r < runs.size(); ++r) {
            ASSERT_EQ(runs[r].size(), c.runs[r].size());
            for (size_t i = 0; i < runs[r].size(); ++i) {
                EXPECT_EQ(runs[r][i].x, c.runs[r][i].x) << r << " " << i;
                EXPECT_EQ(runs[r][i].y, c.runs[r][i].y) << r << " " << i;
            }
        }
    }
}

TEST(TipGraph, PlacementKeepsTheTipOnTheScreen) {
    struct Case {
        LONG tx, ty, tcx, tcy, cx, cy;
        LONG x, y;
    };
    // The gap is 4: 100 + 50 + 4 = 154, and aligned tops give y = 100 + 20 - 40 = 80. From 950 the
    // tip would end at 1084, past 1024, so it goes to 950 - 4 - 80 = 866. A y of -15 is raised to
    // 0, and 740 is lowered to 768 - 40 = 728.
    const Case cases[] = {
        {100, 100, 50, 20, 80, 40, 154, 80},   // right of the tool, tops aligned
        {950, 100, 50, 20, 80, 40, 866, 80},   // no room on the right: left of it
        {10, 5, 50, 20, 80, 40, 64, 0},        // at the bottom edge: lifted
        {100, 760, 50, 20, 80, 40, 154, 728},  // at the top edge: lowered
        {0, 100, 1000, 20, 80, 40, 0, 80},     // wide tool: neither side fits
    };
    for (const Case& c : cases) {
        POINTL p = pm::TipPlacement(c.tx, c.ty, c.tcx, c.tcy, c.cx, c.cy, 1024, 768);
        EXPECT_EQ(p.x, c.x) << c.tx << "," << c.ty;
        EXPECT_EQ(p.y, c.y) << c.tx << "," << c.ty;
    }
}

}  // namespace
}  // namespace pm_test
