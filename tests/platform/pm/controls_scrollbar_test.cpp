// The horizontal scroll bar: its position messages, and the WM_HSCROLL
// reports of arrows, trough, thumb and keys, driven by injected input.
#include <cstdint>

#include "platform/pm/controls/scrollbar.h"
#include "tests/platform/pm/controls_fixture.h"

namespace controls_test {
namespace {

constexpr USHORT ID_BAR = 50;

// Dialog units, not pixels: the size in pixels is known only once the window exists, so the tests
// read it back through Parts() instead of working it out from these numbers. The OK button is the
// one item here with WS_TABSTOP.
const DLGTITEM BAR_ITEMS[] = {
    {WC_SCROLLBAR, WS_VISIBLE | SBS_HORZ, ID_BAR, 10, 36, 79, 8, ""},
    {WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, DID_OK, 10, 4, 38, 12, "OK"},
};
const DLGTEMPLATE BAR_DIALOG = {
    {WC_FRAME, WS_VISIBLE | FS_DLGBORDER, 110, 30, 30, 100, 60, "Scroll"},
    0,
    BAR_ITEMS,
};

class ScrollBarTest : public ControlsTest {
protected:
    // Each test starts at position 20 in the range 10 to 100, and the expected values below rely
    // on those numbers. Pumping before the clear takes in whatever opening the dialog queued, so a
    // test sees just the reports it causes itself.
    void SetUp() override {
        ControlsTest::SetUp();
        Open(BAR_DIALOG);
        bar = Item(ID_BAR);
        Send(ID_BAR, SBM_SETSCROLLBAR, MPFROMSHORT(20), MPFROM2SHORT(10, 100));
        Pump();
        Reports().clear();
    }
    int Pos() { return SHORT(SHORT1FROMMR(Send(ID_BAR, SBM_QUERYPOS))); }
    // Lays the bar out afresh from its present size and position, in the bar's own coordinates.
    // The result is a snapshot: once the position changes the thumb rectangle is stale and Parts()
    // must be called again.
    controls::ScrollBarParts Parts() {
        SWP swp = PosOf(bar);
        return controls::LayoutScrollBar({0, 0, int(swp.cx), int(swp.cy)}, 10, 100, Pos());
    }
    static Report Scroll(USHORT command, SHORT pos) { return {WM_HSCROLL, ID_BAR, command, pos, 0}; }
    void ClickPart(const gfx::Rect& r) { ClickAt(bar, r.x + r.cx / 2, r.y + r.cy / 2); }

    HWND bar = NULLHANDLE;
};

TEST_F(ScrollBarTest, PositionIsKeptWithinTheRange) {
    EXPECT_EQ(Pos(), 20);
    EXPECT_EQ(ULONG(Send(ID_BAR, SBM_QUERYRANGE)), ULONG(MRFROM2SHORT(10, 100)));
    struct Case {
        SHORT set;
        int expect;
    };
    // The last value equals the upper limit, which shows that the range includes its ends. -3
    // travels as the USHORT 65533, so the expected 10 also proves that the bar reads the value as
    // signed; read as unsigned it would end up at 100.
    for (Case c : {Case{55, 55}, Case{5, 10}, Case{500, 100}, Case{-3, 10}, Case{100, 100}}) {
        Send(ID_BAR, SBM_SETPOS, MPFROMSHORT(USHORT(c.set)));
        EXPECT_EQ(Pos(), c.expect) << c.set;
    }
    // A new range takes the position with it.
    Send(ID_BAR, SBM_SETSCROLLBAR, MPFROMSHORT(3), MPFROM2SHORT(5, 50));
    EXPECT_EQ(Pos(), 5);
    EXPECT_TRUE(Reports().empty());  // setting never reports
}

TEST_F(ScrollBarTest, SettingTheSamePositionPaintsNothing) {
    // Paints still pending from the setup must be done before the count is taken, or they would be
    // charged to the message under test.
    Pump();
    int before = Screen()->View(dialog).presents;
    Send(ID_BAR, SBM_SETPOS, MPFROMSHORT(20));
    Pump();
    EXPECT_EQ(Screen()->View(dialog).presents, before);
    // The counterpart: a real move does raise the count, so the equality above cannot pass merely
    // because nothing is ever presented.
    Send(ID_BAR, SBM_SETPOS, MPFROMSHORT(60));
    Pump();
    EXPECT_GT(Screen()->View(dialog).presents, before);
}

TEST_F(ScrollBarTest, ArrowsAndTroughReportTheirCommandThenTheEnd) {
    struct Case {
        // A function instead of a fixed rectangle, because the parts are known only after the
        // dialog is open. The lambdas capture nothing and so convert to this pointer type.
        gfx::Rect (*where)(const controls::ScrollBarParts&);
        USHORT command;
    };
    const Case cases[] = {
        {[](const controls::ScrollBarParts& p) { return p.leftArrow; }, SB_LINELEFT},
        {[](const controls::ScrollBarParts& p) { return p.rightArrow; }, SB_LINERIGHT},
        {[](const controls::ScrollBarParts& p) {
             // The part of the trough left of the thumb, from the trough's start to the thumb's
             // left edge; ClickPart then hits its middle, clear of both arrow and thumb.
             return gfx::Rect{p.trough.x, p.trough.y, p.thumb.x - p.trough.x, p.trough.cy};
         },
         SB_PAGELEFT},
        {[](const controls::ScrollBarParts& p) {
             return gfx::Rect{p.thumb.Right(), p.trough.y, p.trough.Right() - p.thumb.Right(), p.trough.cy};
         },
         SB_PAGERIGHT},
    };
    for (const Case& c : cases) {
        Reports().clear();
        ClickPart(c.where(Parts()));
        EXPECT_EQ(Reports(), (std::vector<Report>{Scroll(c.command, 20), Scroll(SB_ENDSCROLL, 20)})) << c.command;
        // The owner moves the thumb; the bar itself does not.
        EXPECT_EQ(Pos(), 20);
    }
}

TEST_F(ScrollBarTest, HoldingAnArrowRepeatsUntilReleased) {
    // A tick of the dialog's own keeps the loop below from waiting for ever.
    constexpr ULONG TICK = 77;
    WinStartTimer(Anchor(), dialog, TICK, 50);
    // Runs the message loop until enough WM_HSCROLL reports are in or the given number of the
    // dialog's ticks has passed. Timer messages for other windows are dispatched but not counted.
    // WinGetMsg blocks, so the timer must be running for as long as this is used.
    auto waitTicks = [&](int ticks, size_t untilReports) {
        QMSG qmsg;
        while (ticks > 0 && ReportsOf(WM_HSCROLL).size() < untilReports &&
               WinGetMsg(Anchor(), &qmsg, NULLHANDLE, 0, 0)) {
            if (qmsg.msg == WM_TIMER && qmsg.hwnd == dialog) --ticks;
            WinDispatchMsg(Anchor(), &qmsg);
        }
    };
    gfx::Rect arrow = Parts().rightArrow;
    POINTL at = OnScreen(bar, arrow.x + arrow.cx / 2, arrow.cy / 2);
    Screen()->Press(at.x, at.y);
    // Normally ends at the third report; 60 ticks of 50 ms bound the wait to about three seconds
    // if the repeats fail to come.
    waitTicks(60, 3);
    Screen()->Release(at.x, at.y);
    Pump();
    std::vector<Report> reports = ReportsOf(WM_HSCROLL);
    // Three line commands while held, plus the end report after the release.
    ASSERT_GE(reports.size(), 4u);
    for (size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_EQ(reports[i], Scroll(SB_LINERIGHT, 20));
    EXPECT_EQ(reports.back(), Scroll(SB_ENDSCROLL, 20));
    // Released: no more repeats arrive.
    size_t after = Reports().size();
    // SIZE_MAX can't be reached by the report count, so all six ticks, about 300 ms, go by and a
    // stray repeat has time to show up.
    waitTicks(6, SIZE_MAX);
    WinStopTimer(Anchor(), dialog, TICK);
    EXPECT_EQ(Reports().size(), after);
}

TEST_F(ScrollBarTest, DraggedThumbTracksAndStaysWhereReleased) {
    controls::ScrollBarParts parts = Parts();
    POINTL from = OnScreen(bar, parts.thumb.x + parts.thumb.cx / 2, parts.thumb.cy / 2);
    // The thumb's left edge can move only this far, and that distance stands for the whole range
    // of 90 positions.
    int travel = parts.trough.cx - parts.thumb.cx;
    Screen()->Drag(from.x, from.y, from.x + travel / 3, from.y, 6);
    Pump();
    std::vector<Report> reports = ReportsOf(WM_HSCROLL);
    ASSERT_GE(reports.size(), 3u);
    // Tracking positions only grow, then the release and the end.
    int last = 20;
    // Stops short of the last two reports, which are checked separately. As last starts at 20, the
    // first tracking report must already lie beyond the starting position.
    for (size_t i = 0; i + 2 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].code, SB_SLIDERTRACK);
        EXPECT_GT(reports[i].pos, last);
        last = reports[i].pos;
    }
    const Report& release = reports[reports.size() - 2];
    EXPECT_EQ(release, Scroll(SB_SLIDERPOSITION, SHORT(last)));
    EXPECT_EQ(reports.back(), Scroll(SB_ENDSCROLL, SHORT(last)));
    // A third of the travel over 90 positions from 20.
    EXPECT_NEAR(last, 20 + 30, 2);
    // Unlike after an arrow or trough click, the bar itself has taken the new position, with no
    // help from the owner.
    EXPECT_EQ(Pos(), last);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
}

TEST_F(ScrollBarTest, ThumbDraggedPastTheEndStopsAtTheEnd) {
    controls::ScrollBarParts parts = Parts();
    POINTL from = OnScreen(bar, parts.thumb.x + 2, parts.thumb.cy / 2);
    Screen()->Drag(from.x, from.y, from.x + 400, from.y, 4);
    Pump();
    EXPECT_EQ(Pos(), 100);
    // The thumb now sits at the right end, so the second drag needs fresh parts to take hold of
    // it.
    parts = Parts();
    from = OnScreen(bar, parts.thumb.x + 2, parts.thumb.cy / 2);
    Screen()->Drag(from.x, from.y, from.x - 600, from.y, 4);
    Pump();
    EXPECT_EQ(Pos(), 10);
}

TEST_F(ScrollBarTest, KeysScrollWhenFocused) {
    ClickPart(Parts().leftArrow);  // a click gives the bar the focus
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), bar);
    struct Case {
        USHORT vk;
        USHORT command;
    };
    for (Case c : {Case{VK_LEFT, SB_LINELEFT}, Case{VK_RIGHT, SB_LINERIGHT}, Case{VK_PAGEUP, SB_PAGELEFT},
                   Case{VK_PAGEDOWN, SB_PAGERIGHT}}) {
        // Also drops the reports of the focusing click. The position is still 20 in every round,
        // since line and page commands leave moving to the owner.
        Reports().clear();
        Key(c.vk);
        EXPECT_EQ(Reports(), (std::vector<Report>{Scroll(c.command, 20), Scroll(SB_ENDSCROLL, 20)})) << c.vk;
    }
}

TEST_F(ScrollBarTest, HomeAndEndMoveToTheEndsAsADragWould) {
    ClickPart(Parts().leftArrow);
    ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), bar);
    struct Case {
        USHORT vk;
        SHORT pos;
    };
    // The second VK_END finds the bar already at 100 and must still send both reports. No
    // SB_SLIDERTRACK is expected, just the final position and the end.
    for (Case c : {Case{VK_END, 100}, Case{VK_END, 100}, Case{VK_HOME, 10}}) {
        Reports().clear();
        Key(c.vk);
        EXPECT_EQ(Pos(), c.pos) << c.vk;
        EXPECT_EQ(Reports(), (std::vector<Report>{Scroll(SB_SLIDERPOSITION, c.pos), Scroll(SB_ENDSCROLL, c.pos)}))
            << c.vk;
    }
}

TEST_F(ScrollBarTest, DisabledBarReportsNothing) {
    WinEnableWindow(bar, FALSE);
    ClickPart(Parts().rightArrow);
    controls::ScrollBarParts parts = Parts();
    POINTL from = OnScreen(bar, parts.thumb.x + 2, parts.thumb.cy / 2);
    // The drag is tried as well as the click, because a drag would move the position by itself and
    // not just report.
    Screen()->Drag(from.x, from.y, from.x + 40, from.y, 4);
    Pump();
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Pos(), 20);
}

}  // namespace
}  // namespace controls_test
