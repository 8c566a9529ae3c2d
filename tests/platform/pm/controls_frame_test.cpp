// The frame's own controls: the title bar (text, active colours, dragging),
// the minimise and hide buttons and the system menu, driven by injected
// pointer and keyboard input on a frame like the program's.
#include <string>

#include "platform/pm/controls/minmax.h"
#include "platform/pm/pm_internal.h"
#include "tests/platform/pm/controls_fixture.h"

namespace controls_test {
namespace {

// There is a minimise and a hide button but no maximise button, so the button tests expect exactly
// two parts.
constexpr ULONG FRAME_FLAGS =
    FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_HIDEBUTTON | FCF_DLGBORDER | FCF_TASKLIST | FCF_ICON;

struct FrameMessage {
    // One message seen by the frame. mp1 is kept whole; readers mask out its low 16 bits, which
    // hold the command or the tracking flags.
    ULONG msg;
    ULONG mp1;
};
// The window procedures are plain functions without access to the fixture, so the log, the close
// count and the base procedure live in function statics.
std::vector<FrameMessage>& FrameLog() {
    static std::vector<FrameMessage> log;
    return log;
}
int& ClientCloses() {
    static int closes = 0;
    return closes;
}
PFNWP& FrameBase() {
    static PFNWP base = nullptr;
    return base;
}

MRESULT EXPENTRY RecordingFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Only these two messages are logged, before the base procedure acts on them. Everything is
    // passed on, so the frame behaves as it would without the recorder.
    if (msg == WM_SYSCOMMAND || msg == WM_TRACKFRAME) FrameLog().push_back({msg, ULONG(mp1)});
    return FrameBase()(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The close is counted and goes no further, so the frame is still there for the checks and for
    // TearDown to destroy.
    if (msg == WM_CLOSE) {
        ++ClientCloses();
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class FrameControlsTest : public ControlsTest {
protected:
    void SetUp() override {
        // The base set-up checks the anchor that the class registration below uses.
        ControlsTest::SetUp();
        WinRegisterClass(Anchor(), "CONTROLS_TEST_CLIENT", ClientProc, CS_SIZEREDRAW, 0);
        FrameLog().clear();
        ClientCloses() = 0;
        ULONG flags = FRAME_FLAGS;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "CONTROLS_TEST_CLIENT", "Calvane", WS_VISIBLE, 0,
                                   ICON_MAIN, &client);
        ASSERT_NE(frame, NULLHANDLE);
        // The previous procedure must be stored before the frame gets its next message, since
        // RecordingFrameProc calls through it. The positioning below already sends messages to the
        // frame.
        FrameBase() = WinSubclassWindow(frame, RecordingFrameProc);
        WinSetWindowPos(frame, HWND_TOP, 200, 300, 240, 120, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
        Pump();
    }
    void TearDown() override {
        // The frame goes first; the base tear-down then dispatches what its destruction left in
        // the queue.
        WinDestroyWindow(frame);
        ControlsTest::TearDown();
    }

    gfx::Bitmap FramePixels() {
        Pump();
        return Screen()->View(frame).pixels;
    }
    // Gives the child's rectangle in the frame's coordinates, which are also those of the pixels
    // from FramePixels, so it can be handed straight to CountPixels.
    gfx::Rect RectInFrame(HWND child) const {
        SWP swp = PosOf(child);
        POINTL pt{0, 0};
        WinMapWindowPoints(child, frame, &pt, 1);
        return {int(pt.x), int(pt.y), int(swp.cx), int(swp.cy)};
    }
    std::vector<ULONG> SysCommands() const {
        std::vector<ULONG> out;
        for (const FrameMessage& m : FrameLog()) {
            // The low word of mp1 is the SC_ command; the tracking messages in the log are left
            // out.
            if (m.msg == WM_SYSCOMMAND) out.push_back(m.mp1 & 0xFFFF);
        }
        return out;
    }

    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

TEST_F(FrameControlsTest, TitleBarShowsTheTextInTheActiveColours) {
    HWND title = WinWindowFromID(frame, FID_TITLEBAR);
    ASSERT_NE(title, NULLHANDLE);
    gfx::Rect r = RectInFrame(title);
    auto isTitleText = [](gfx::Color c) { return c == gfx::TITLE_TEXT; };
    auto isActive = [](gfx::Color c) { return c == gfx::ACTIVE_TITLE; };
    gfx::Bitmap first = FramePixels();
    int textPixels = CountPixels(first, r, isTitleText);
    EXPECT_GT(textPixels, 20);
    // The active colour must fill more than half of the bar, which leaves room for the text drawn
    // over it.
    EXPECT_GT(CountPixels(first, r, isActive), r.cx * r.cy / 2);
    EXPECT_TRUE(Screen()->WriteSurfacePng(frame, Artifact("controls_frame.png")));

    // A longer text takes more room; the frame passes it to its title bar.
    WinSetWindowText(frame, "Calvane - a much longer title");
    gfx::Bitmap longer = FramePixels();
    EXPECT_GT(CountPixels(longer, r, isTitleText), textPixels + 20);

    // Another window becomes active: the title goes grey.
    HWND other = NULLHANDLE, otherClient = NULLHANDLE;
    ULONG flags = FCF_TITLEBAR;
    other = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "CONTROLS_TEST_CLIENT", "Other", WS_VISIBLE, 0, 0,
                               &otherClient);
    // SWP_ACTIVATE takes the activation away from the frame under test, which turns its title
    // inactive.
    WinSetWindowPos(other, HWND_TOP, 600, 100, 100, 60, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    gfx::Bitmap inactive = FramePixels();
    EXPECT_EQ(CountPixels(inactive, r, isActive), 0);
    EXPECT_GT(CountPixels(inactive, r, [](gfx::Color c) { return c == gfx::INACTIVE_TITLE; }), r.cx * r.cy / 2);
    WinDestroyWindow(other);
}

TEST_F(FrameControlsTest, DraggingTheTitleBarMovesTheFrame) {
    HWND title = WinWindowFromID(frame, FID_TITLEBAR);
    SWP before = PosOf(frame);
    int x, y;
    ASSERT_TRUE(pm::HeadlessDisplay::CentreOf(title, &x, &y));
    // From its place at 200, 300 the frame must end at 237, 277: 37 to the right and 23 down, as y
    // grows upwards.
    Screen()->Drag(x, y, x + 37, y - 23, 5);
    Pump();
    SWP after = PosOf(frame);
    EXPECT_EQ(after.x, before.x + 37);
    EXPECT_EQ(after.y, before.y - 23);
    EXPECT_EQ(after.cx, before.cx);
    ASSERT_FALSE(FrameLog().empty());
    // The title bar does not move the frame on its own; it asks the frame to track with TF_MOVE.
    // Only the first logged message is checked.
    EXPECT_EQ(FrameLog()[0].msg, ULONG(WM_TRACKFRAME));
    EXPECT_EQ(FrameLog()[0].mp1 & 0xFFFF, TF_MOVE);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
}

TEST_F(FrameControlsTest, MinimiseAndHideButtonsAskTheFrame) {
    HWND minMax = WinWindowFromID(frame, FID_MINMAX);
    ASSERT_NE(minMax, NULLHANDLE);
    SWP swp = PosOf(minMax);
    // The click points are taken from the layout function, so they follow the buttons if their
    // sizes change.
    std::vector<controls::FrameButtonPart> parts =
        controls::LayoutMinMax({0, 0, int(swp.cx), int(swp.cy)}, pm::WindowStyle(minMax));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].button, controls::FrameButton::MINIMIZE);
    EXPECT_EQ(parts[1].button, controls::FrameButton::HIDE);

    ClickAt(minMax, parts[0].rect.x + parts[0].rect.cx / 2, parts[0].rect.cy / 2);
    EXPECT_EQ(SysCommands(), (std::vector<ULONG>{SC_MINIMIZE}));
    EXPECT_TRUE(pm::IsMinimized(frame));

    // The hide button is tried on a restored frame, and the log is cleared below so that the
    // earlier SC_MINIMIZE does not count.
    WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW);
    Pump();
    ASSERT_FALSE(pm::IsMinimized(frame));
    FrameLog().clear();
    ClickAt(minMax, parts[1].rect.x + parts[1].rect.cx / 2, parts[1].rect.cy / 2);
    EXPECT_EQ(SysCommands(), (std::vector<ULONG>{SC_HIDE}));
    EXPECT_FALSE(WinIsWindowVisible(frame));
}

TEST_F(FrameControlsTest, MinimiseButtonPressReleasedElsewhereDoesNothing) {
    HWND minMax = WinWindowFromID(frame, FID_MINMAX);
    SWP swp = PosOf(minMax);
    std::vector<controls::FrameButtonPart> parts =
        controls::LayoutMinMax({0, 0, int(swp.cx), int(swp.cy)}, pm::WindowStyle(minMax));
    // The press lands 2 inside the lower left corner of the minimise button; the release is 40
    // below the control.
    POINTL on = OnScreen(minMax, parts[0].rect.x + 2, 2);
    POINTL off = OnScreen(minMax, parts[0].rect.x + 2, -40);
    Screen()->Press(on.x, on.y);
    Pump();
    Screen()->MoveTo(off.x, off.y);
    Pump();
    Screen()->Release(off.x, off.y);
    Pump();
    EXPECT_TRUE(SysCommands().empty());
    EXPECT_FALSE(pm::IsMinimized(frame));
}

TEST_F(FrameControlsTest, SystemMenuCloseReachesTheClient) {
    HWND sysMenu = WinWindowFromID(frame, FID_SYSMENU);
    ASSERT_NE(sysMenu, NULLHANDLE);
    // The button shows the frame's icon, shrunk to fit: its green chip.
    auto greenish = [](gfx::Color c) {
        // Green must lead red and blue by more than 30, which rules out greys, where the three are
        // equal.
        return gfx::GreenOf(c) > gfx::RedOf(c) + 30 && gfx::GreenOf(c) > gfx::BlueOf(c) + 30;
    };
    EXPECT_GT(CountPixels(FramePixels(), RectInFrame(sysMenu), greenish), 10);
    auto openMenus = [&] {
        int n = 0;
        // Looks through all surfaces on the display, since an open menu has a surface of its own
        // and is not part of the frame's.
        for (pm::SurfaceId id : Screen()->Stacking()) {
            pm::HeadlessDisplay::SurfaceView v = Screen()->View(id);
            if (v.info.kind == pm::SurfaceKind::POPUP_MENU && v.info.visible) ++n;
        }
        return n;
    };
    ClickCentre(sysMenu);
    EXPECT_EQ(openMenus(), 1);
    Screen()->Char('c');  // the mnemonic of "~Close"
    Pump();
    EXPECT_EQ(openMenus(), 0);
    EXPECT_EQ(SysCommands(), (std::vector<ULONG>{SC_CLOSE}));
    // SC_CLOSE goes to the frame, which turns it into a WM_CLOSE for the client; ClientProc counts
    // it there.
    EXPECT_EQ(ClientCloses(), 1);
}

TEST_F(FrameControlsTest, SystemMenuEscClosesWithoutACommand) {
    ClickCentre(WinWindowFromID(frame, FID_SYSMENU));
    Screen()->Char('r');  // "~Restore" is disabled while the frame is not minimised
    Pump();
    Key(VK_ESC);
    // Neither the disabled item's letter nor Esc may leave a command in the log.
    EXPECT_TRUE(SysCommands().empty());
    ClickCentre(WinWindowFromID(frame, FID_SYSMENU));
    Screen()->Char('n');  // "Mi~nimize"
    Pump();
    // The log was not cleared in between, so this also shows that the first menu added nothing.
    EXPECT_EQ(SysCommands(), (std::vector<ULONG>{SC_MINIMIZE}));
    EXPECT_EQ(ClientCloses(), 0);
}

}  // namespace
}  // namespace controls_test
