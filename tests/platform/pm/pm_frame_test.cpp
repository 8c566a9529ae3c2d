// Frames: the FCF_ controls as child windows, the layout around the client,
// parking controls under HWND_OBJECT, what the frame passes to its client,
// system commands, dragging with the pointer, and activation.
#include "tests/platform/pm/pm_fixture.h"

namespace pm_test {
namespace {

constexpr ULONG FLAGS = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_DLGBORDER | FCF_TASKLIST | FCF_HIDEBUTTON;

// A frame whose client cannot be made is not made either: the caller gets
// no handles, the client's error, and no window is left on the desktop.
using PmFrameCreation = PmTest;

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> out;
    for (HWND w = WinQueryWindow(HWND_DESKTOP, QW_TOP); w; w = WinQueryWindow(w, QW_NEXT)) out.push_back(w);
    return out;
}

TEST_F(PmFrameCreation, AClientThatCannotBeMadeFailsTheWholeFrame) {
    struct Case {
        const char* what;
        PCSZ clientClass;
        bool refuse;  // the client's WM_CREATE answers TRUE (stop)
        ERRORID error;
    };
    const Case cases[] = {
        {"unknown client class", "NoSuchClass", false, PMERR_CLASS_NOT_FOUND},
        {"client refuses creation", RECORDER, true, PMERR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer() = [&](HWND, ULONG msg, MPARAM, MPARAM, bool* handled) -> MRESULT {
            *handled = c.refuse && msg == WM_CREATE;
            return *handled ? 1 : 0;
        };
        const std::vector<HWND> before = TopLevelWindows();
        const size_t surfaces = Screen()->Stacking().size();
        WinGetLastError(hab);
        ULONG flags = FLAGS;
        HWND client = 0xDEAD;
        HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, c.clientClass, "Calvane", WS_VISIBLE,
                                        NULLHANDLE, 1000, &client);
        EXPECT_EQ(frame, NULLHANDLE);
        EXPECT_EQ(client, NULLHANDLE);
        EXPECT_EQ(WinGetLastError(hab), c.error);
        Pump();
        EXPECT_EQ(TopLevelWindows(), before);
        EXPECT_EQ(Screen()->Stacking().size(), surfaces);
    }
    Answer() = nullptr;
}

class PmFrame : public PmTest {
protected:
    void SetUp() override {
        PmTest::SetUp();
        ULONG flags = FLAGS;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, RECORDER, "Calvane", WS_VISIBLE, NULLHANDLE, 1000,
                                   &client);
        ASSERT_NE(frame, 0u);
        ASSERT_NE(client, 0u);
        WinSetWindowPos(frame, HWND_TOP, 100, 200, 240, 160, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
        Pump();
        Log().clear();
    }
    void TearDown() override {
        WinDestroyWindow(frame);
        PmTest::TearDown();
    }
    HWND Titlebar() { return WinWindowFromID(frame, FID_TITLEBAR); }
    HWND frame = 0;
    HWND client = 0;
};

TEST_F(PmFrame, TheControlsAreSeparateChildrenAroundTheClient) {
    HWND title = Titlebar(), sys = WinWindowFromID(frame, FID_SYSMENU);
    HWND minmax = WinWindowFromID(frame, FID_MINMAX);
    ASSERT_NE(title, 0u);
    ASSERT_NE(sys, 0u);
    ASSERT_NE(minmax, 0u);
    EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
    EXPECT_EQ(WinQueryWindow(client, QW_PARENT), frame);
    LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    LONG by = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    LONG tb = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    SWP c = PosOf(client), t = PosOf(title), s = PosOf(sys), m = PosOf(minmax);
    EXPECT_EQ(c.x, bx);
    EXPECT_EQ(c.y, by);
    EXPECT_EQ(c.cx, 240 - 2 * bx);
    EXPECT_EQ(c.cy, 160 - 2 * by - tb);
    EXPECT_EQ(t.cy, tb);
    EXPECT_EQ(t.y + t.cy, 160 - by);
    EXPECT_EQ(s.x, bx);               // system menu at the left
    EXPECT_EQ(m.x + m.cx, 240 - bx);  // buttons at the right
    EXPECT_EQ(s.x + s.cx, t.x);
    EXPECT_EQ(t.x + t.cx, m.x);
    char text[16];
    WinQueryWindowText(title, sizeof text, text);
    EXPECT_STREQ(text, "Calvane");
    // The client heard its size.
    auto sizes = LogOf(client, WM_SIZE);
    EXPECT_TRUE(sizes.empty());  // logged before the fixture cleared it
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 250, 160, SWP_SIZE);
    sizes = LogOf(client, WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(sizes[0].mp2), 250 - 2 * bx);
}

TEST_F(PmFrame, ControlsParkedUnderTheObjectWindowKeepTheirStateAndComeBack) {
    HWND title = Titlebar();
    LONG tb = PosOf(title).cy;
    SWP before = PosOf(client);
    ASSERT_TRUE(WinSetParent(title, HWND_OBJECT, FALSE));
    WinSetParent(WinWindowFromID(frame, FID_MINMAX), HWND_OBJECT, FALSE);
    WinSetParent(WinWindowFromID(frame, FID_SYSMENU), HWND_OBJECT, FALSE);
    EXPECT_FALSE(WinIsWindowVisible(title));
    EXPECT_EQ(WinWindowFromID(frame, FID_TITLEBAR), 0u);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 240, 160 - tb, SWP_SIZE);
    // The client keeps its size; the frame lost the title bar's height.
    EXPECT_EQ(PosOf(client).cy, before.cy);
    EXPECT_EQ(PosOf(frame).y, 200);  // the lower-left corner stays
    char text[16];
    WinQueryWindowText(title, sizeof text, text);
    EXPECT_STREQ(text, "Calvane");
    ASSERT_TRUE(WinSetParent(title, frame, TRUE));
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 240, 160, SWP_SIZE | SWP_SHOW);
    EXPECT_EQ(WinWindowFromID(frame, FID_TITLEBAR), title);
    EXPECT_TRUE(WinIsWindowVisible(title));
    EXPECT_EQ(PosOf(client).cy, before.cy);
}

// A desktop that draws the frame's title bar and edge itself: the frame's
// own controls take no room, its inside keeps its size and place on the
// frame's lower-left corner, clicks anywhere on the frame reach the client,
// and all of it comes back when the desktop stops decorating.
TEST_F(PmFrame, DecoratedByTheDesktopTheFrameIsItsClientAlone) {
    const SWP own = PosOf(frame), ownClient = PosOf(client);
    const LONG b = ownClient.x;
    ASSERT_GT(b, 0);
    RECTL r{0, 0, own.cx, own.cy};
    ASSERT_TRUE(WinCalcFrameRect(frame, &r, TRUE));
    EXPECT_EQ(r.xRight - r.xLeft, ownClient.cx);
    EXPECT_EQ(r.yTop - r.yBottom, ownClient.cy);

    Screen()->DecorateOnDesktop(frame, true);
    Pump();
    const SWP f = PosOf(frame), c = PosOf(client);
    EXPECT_EQ(f.x, own.x);
    EXPECT_EQ(f.y, own.y);
    EXPECT_EQ(f.cx, ownClient.cx);
    EXPECT_EQ(f.cy, ownClient.cy);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.cx, ownClient.cx);
    EXPECT_EQ(c.cy, ownClient.cy);
    for (USHORT id : {FID_TITLEBAR, FID_SYSMENU, FID_MINMAX}) {
        SCOPED_TRACE(id);
        SWP p = PosOf(WinWindowFromID(frame, id));
        EXPECT_EQ(p.cx * p.cy, 0);
    }
    const gfx::Rect surface = Screen()->View(frame).info.rect;
    EXPECT_EQ(surface.cx, ownClient.cx);
    EXPECT_EQ(surface.cy, ownClient.cy);
    // The frame's rectangle and its client's are one now.
    r = {10, 20, 110, 90};
    ASSERT_TRUE(WinCalcFrameRect(frame, &r, FALSE));
    EXPECT_EQ(r.xLeft, 10);
    EXPECT_EQ(r.yTop, 90);
    // Where the title bar was drawn the client takes the click, in its own
    // coordinates.
    Log().clear();
    Screen()->Click(f.x + f.cx / 2, f.y + f.cy - 2);
    Pump();
    auto downs = LogOf(client, WM_BUTTON1DOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(downs[0].mp1), f.cx / 2);
    EXPECT_EQ(SHORT2FROMMP(downs[0].mp1), f.cy - 2);
    // The title stays the frame's, told to the desktop.
    WinSetWindowText(frame, "Calvane 2");
    EXPECT_EQ(Screen()->View(frame).info.title, "Calvane 2");

    Screen()->DecorateOnDesktop(frame, false);
    Pump();
    const SWP back = PosOf(frame), backClient = PosOf(client);
    EXPECT_EQ(back.cx, own.cx);
    EXPECT_EQ(back.cy, own.cy);
    EXPECT_EQ(back.y, own.y);
    EXPECT_EQ(backClient.x, ownClient.x);
    EXPECT_EQ(backClient.cx, ownClient.cx);
    EXPECT_EQ(backClient.cy, ownClient.cy);
    EXPECT_EQ(PosOf(Titlebar()).cy, WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR));
}

TEST_F(PmFrame, CloseActivateAndMinMaxReachTheClient) {
    WinSendMsg(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(LogOf(client, WM_CLOSE).size(), 1u);
    // The client's default closing posts WM_QUIT.
    QMSG q;
    ASSERT_TRUE(WinPeekMsg(hab, &q, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE));

    // The SWP lives only while the message is handled: its flags are read then.
    ULONG minmaxFlags = 0;
    Answer() = [&](HWND, ULONG msg, MPARAM mp1, MPARAM, bool* handled) -> MRESULT {
        if (msg == WM_MINMAXFRAME) minmaxFlags = static_cast<SWP*>(PVOIDFROMMP(mp1))->fl;
        *handled = false;
        return 0;
    };
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    Answer() = nullptr;
    auto mm = LogOf(client, WM_MINMAXFRAME);
    ASSERT_EQ(mm.size(), 1u);
    EXPECT_EQ(minmaxFlags & SWP_MINIMIZE, 0u + SWP_MINIMIZE);
    EXPECT_TRUE(PosOf(frame).fl & SWP_MINIMIZE);
    EXPECT_TRUE(Screen()->View(frame).minimized);
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), 0);
    EXPECT_EQ(LogOf(client, WM_MINMAXFRAME).size(), 2u);
    EXPECT_FALSE(PosOf(frame).fl & SWP_MINIMIZE);

    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_HIDE), 0);
    EXPECT_FALSE(WinIsWindowVisible(frame));
    EXPECT_FALSE(Screen()->View(frame).info.visible);
}

TEST_F(PmFrame, ChoosingTheFrameInTheWindowListActivatesItsClient) {
    // Another frame takes the activation first.
    ULONG flags = FCF_TITLEBAR;
    HWND other = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "Other", 0, 0, 0, nullptr);
    WinSetWindowPos(other, HWND_TOP, 500, 500, 100, 60, SWP_MOVE | SWP_SIZE | SWP_ACTIVATE);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), other);
    auto deact = LogOf(client, WM_ACTIVATE);
    ASSERT_EQ(deact.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(deact[0].mp1), 0u);
    EXPECT_EQ(HWNDFROMMP(deact[0].mp2), frame);
    WinShowWindow(frame, FALSE);
    Screen()->ChooseInWindowList(frame);
    Pump();
    auto act = LogOf(client, WM_ACTIVATE);
    ASSERT_EQ(act.size(), 2u);
    EXPECT_EQ(SHORT1FROMMP(act[1].mp1), 1u);
    EXPECT_EQ(HWNDFROMMP(act[1].mp2), frame);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
    WinDestroyWindow(other);
}

// Hiding the active frame (the hide button, or the program itself) takes the
// activation from it, as a desktop does, so that choosing it in the window list
// activates it again and its client hears of it.
TEST_F(PmFrame, HidingTheActiveFrameDeactivatesItUntilItIsChosenAgain) {
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_HIDE);
    Pump();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), 0u);
    auto deact = LogOf(client, WM_ACTIVATE);
    ASSERT_EQ(deact.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(deact[0].mp1), 0u);
    EXPECT_EQ(HWNDFROMMP(deact[0].mp2), frame);
    Screen()->ChooseInWindowList(frame);
    Pump();
    auto act = LogOf(client, WM_ACTIVATE);
    ASSERT_EQ(act.size(), 2u);
    EXPECT_EQ(SHORT1FROMMP(act[1].mp1), 1u);
    EXPECT_EQ(HWNDFROMMP(act[1].mp2), frame);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
    // Hiding a frame that is not active leaves the activation where it is.
    ULONG flags = FCF_TITLEBAR;
    HWND other = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "Other", 0, 0, 0, nullptr);
    Log().clear();
    WinSetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_HIDE);
    Pump();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
    EXPECT_TRUE(LogOf(client, WM_ACTIVATE).empty());
    WinDestroyWindow(other);
}

TEST_F(PmFrame, DraggingTheTitleBarMovesTheFrameWithThePointer) {
    HWND title = Titlebar();
    SWP t = PosOf(title);
    POINTL from = OnScreen(title, t.cx / 2, t.cy / 2);
    Screen()->Drag(from.x, from.y, from.x + 37, from.y - 21);
    Pump();
    SWP f = PosOf(frame);
    EXPECT_EQ(f.x, 100 + 37);
    EXPECT_EQ(f.y, 200 - 21);
    EXPECT_EQ(Screen()->View(frame).info.rect.x, 137);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
}

TEST_F(PmFrame, TrackFrameFromAClickInTheClientMovesTheFrame) {
    Answer() = [this](HWND hwnd, ULONG msg, MPARAM, MPARAM, bool* handled) -> MRESULT {
        if (hwnd != client || msg != WM_BUTTON1DOWN) return 0;
        *handled = true;
        WinSendMsg(frame, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), 0);
        return 0;
    };
    POINTL from = OnScreen(client, 20, 20);
    Screen()->Drag(from.x, from.y, from.x - 50, from.y + 30, 5);
    Pump();
    EXPECT_EQ(PosOf(frame).x, 50);
    EXPECT_EQ(PosOf(frame).y, 230);
}

TEST_F(PmFrame, MouseMessagesCarryWindowCoordinatesAndDoubleClicks) {
    POINTL p = OnScreen(client, 12, 34);
    Screen()->Click(p.x, p.y);
    Screen()->DoubleClick(p.x, p.y);
    Screen()->Click(p.x, p.y, 2);
    Pump();
    auto downs = LogOf(client, WM_BUTTON1DOWN);
    ASSERT_GE(downs.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(downs[0].mp1), 12u);
    EXPECT_EQ(SHORT2FROMMP(downs[0].mp1), 34u);
    EXPECT_EQ(LogOf(client, WM_BUTTON1DBLCLK).size(), 1u);
    EXPECT_EQ(LogOf(client, WM_BUTTON2DOWN).size(), 1u);
    EXPECT_EQ(downs.size(), 2u);  // the click, and the first press of the double click
}

TEST_F(PmFrame, TheClientIsAskedToEraseItsBackground) {
    RECTL asked{};
    int calls = 0;
    Answer() = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM mp2, bool* handled) -> MRESULT {
        if (hwnd != client || msg != WM_ERASEBACKGROUND) return 0;
        *handled = true;
        ++calls;
        asked = *static_cast<const RECTL*>(PVOIDFROMMP(mp2));
        return TRUE;
    };
    WinInvalidateRect(client, nullptr, FALSE);
    Pump();
    EXPECT_EQ(calls, 1);
    SWP c = PosOf(client);
    EXPECT_EQ(asked.xRight - asked.xLeft, c.cx);
    EXPECT_EQ(asked.yTop - asked.yBottom, c.cy);
}

TEST_F(PmFrame, AMinimisedFrameIsPaintedWhenItIsRestored) {
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), 0);
    Pump();
    int presents = Screen()->View(frame).presents;
    WinInvalidateRect(client, nullptr, FALSE);
    Pump();
    EXPECT_EQ(Screen()->View(frame).presents, presents);
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), 0);
    Pump();
    EXPECT_EQ(Screen()->View(frame).presents, presents + 1);
}

TEST_F(PmFrame, ZOrderAndRaise) {
    ULONG flags = 0;
    HWND other = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "", 0, 0, 0, nullptr);
    WinSetWindowPos(other, HWND_TOP, 100, 200, 50, 50, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
    EXPECT_EQ(Screen()->Stacking().back(), other);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), other);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    EXPECT_EQ(Screen()->Stacking().back(), frame);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), frame);
    // A click where both lie lands on the upper one.
    POINTL p = OnScreen(client, 5, 5);
    Screen()->Click(p.x, p.y);
    Pump();
    EXPECT_EQ(LogOf(client, WM_BUTTON1DOWN).size(), 1u);
    WinDestroyWindow(other);
}

// A frame raised over everything stays below the windows it owns (its
// dialogs), on the screen and in the window system's order; windows of
// other owners stay where they were.
TEST_F(PmFrame, ARaisedFrameStaysBelowTheWindowsItOwns) {
    ULONG flags = FCF_TITLEBAR | FCF_DLGBORDER;
    HWND ownedClient = 0, otherClient = 0;
    HWND owned = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "Owned", 0, 0, 0, &ownedClient);
    HWND other = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "Other", 0, 0, 0, &otherClient);
    WinSetOwner(owned, client);  // as a dialog's owner is the window that opened it
    WinSetWindowPos(owned, HWND_TOP, 120, 220, 50, 50, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
    WinSetWindowPos(other, HWND_TOP, 140, 240, 50, 50, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
    ASSERT_EQ(Screen()->Stacking().back(), other);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    const std::vector<pm::SurfaceId> stacking = Screen()->Stacking();
    ASSERT_GE(stacking.size(), 3u);
    EXPECT_EQ(std::vector<pm::SurfaceId>(stacking.end() - 3, stacking.end()),
              (std::vector<pm::SurfaceId>{other, frame, owned}));
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), owned);
    EXPECT_EQ(WinQueryWindow(owned, QW_NEXT), frame);
    WinDestroyWindow(other);
    WinDestroyWindow(owned);
}

TEST_F(PmFrame, DisabledWindowsTakeNoClicks) {
    HWND child = Recorder(client, 10, 10, 30, 30, WS_VISIBLE, 5);
    ASSERT_TRUE(WinEnableWindow(child, FALSE));
    EXPECT_FALSE(WinIsWindowEnabled(child));
    Pump();
    Log().clear();
    ClickAt(child, 5, 5);
    EXPECT_TRUE(LogOf(child, WM_BUTTON1DOWN).empty());
    EXPECT_TRUE(LogOf(client, WM_BUTTON1DOWN).empty());
    WinEnableWindow(child, TRUE);
    ClickAt(child, 5, 5);
    EXPECT_EQ(LogOf(child, WM_BUTTON1DOWN).size(), 1u);
}

}  // namespace
}  // namespace pm_test
