// A tip's content set from another thread while it shows (the refresh cycle
// does so after each snapshot): served on the owner's thread, which resizes
// and repaints the tip.
#include <atomic>
#include <thread>

#include "tests/platform/pm/pm_fixture.h"

namespace pm_test {
namespace {

class PmTipThread : public PmTest {};

TEST_F(PmTipThread, ContentFromAnotherThreadReachesTheShownTip) {
    HWND owner = Recorder(HWND_DESKTOP, 100, 300, 200, 100);
    HWND tool = Recorder(owner, 10, 60, 80, 20, WS_VISIBLE, 11);
    HWND tip = WinCreateTip(owner, 10);
    ASSERT_TRUE(WinAddTipTool(tip, tool));
    Answer() = [tip](HWND, ULONG msg, MPARAM, MPARAM, bool* handled) -> MRESULT {
        if (msg != WM_QUERYTIP) return 0;
        *handled = true;
        TIPCONTENT c;
        c.text = "one line";
        return MRESULT(WinSetTipContent(tip, &c));
    };
    POINTL p = OnScreen(tool, 5, 5);
    Screen()->MoveTo(p.x, p.y);
    ASSERT_TRUE(test_support::DispatchUntil(hab, [&] { return WinQueryTipTool(tip) == tool; }));
    SWP before;
    WinQueryWindowPos(tip, &before);

    std::atomic<int> updates{0};
    std::thread cycle([&] {
        for (int i = 0; i < 20; ++i) {
            TIPCONTENT c;
            c.text = "one\ntwo\nthree";
            c.graph = {float(i), float(i + 1), float(i * 2)};
            if (WinQueryTipTool(tip) == tool && WinSetTipContent(tip, &c)) ++updates;
        }
    });
    EXPECT_TRUE(test_support::DispatchUntil(hab, [&] { return updates.load() == 20; }));
    cycle.join();
    SWP after;
    WinQueryWindowPos(tip, &after);
    EXPECT_GT(after.cy, before.cy);
    EXPECT_EQ(WinQueryTipTool(tip), tool);
    Answer() = nullptr;
    WinDestroyWindow(owner);
}

}  // namespace
}  // namespace pm_test
