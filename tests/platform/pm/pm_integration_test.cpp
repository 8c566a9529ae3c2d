// The window system as the program uses it, driven only through injected
// input on the headless display: a standard frame with a client, the main
// sensor window loaded into the client and run modally, its popup menu with
// the Views submenu, and the setup dialog run modally on top of it. Also the
// pixels: a red label, a check mark, and the longest readings unclipped in
// the main window's boxes. PNGs of what was drawn are kept in tests/artifacts
// of the build tree for a person to look at.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/pm/pm_internal.h"
#include "resources/resources.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/test_files.h"

namespace pm_test {
namespace {

namespace fs = std::filesystem;

constexpr ULONG FRAME_FLAGS = 0x81004913;  // title bar, system menu, buttons, border, icon, task list

HWND frameWindow = 0;
HWND menuWindow = 0;
ULONG setupResult = 0;
std::vector<USHORT> mainCommands;
std::vector<POINTL> doubleClicks;
std::vector<USHORT> setupControls;
int scrolls = 0;

MRESULT EXPENTRY SetupProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL) setupControls.push_back(SHORT1FROMMP(mp1));
    if (msg == WM_HSCROLL) ++scrolls;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The gestures of the main sensor window: drag, popup menu, commands.
MRESULT EXPENTRY MainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_BUTTON1DOWN: WinSendMsg(frameWindow, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), 0); return 0;
    case WM_BUTTON1DBLCLK: doubleClicks.push_back({SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))}); return 0;
    case WM_BUTTON2DOWN:
        menuWindow = WinLoadMenu(hwnd, NULLHANDLE, MENU_POPUP);
        WinPopupMenu(hwnd, hwnd, menuWindow, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)), 0,
                     PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD);
        return 0;
    case WM_COMMAND: {
        USHORT id = SHORT1FROMMP(mp1);
        mainCommands.push_back(id);
        if (id == CMD_SETUP) setupResult = WinDlgBox(HWND_DESKTOP, hwnd, SetupProc, NULLHANDLE, DLG_SETUP, nullptr);
        if (id == CMD_EXIT) WinDismissDlg(hwnd, 0);
        return 0;  // Enter and Esc change nothing
    }
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class PmIntegration : public PmTest {
protected:
    void SetUp() override {
        PmTest::SetUp();
        RegisterResources();
        mainCommands.clear();
        doubleClicks.clear();
        setupControls.clear();
        scrolls = 0;
        setupResult = 0;
        ULONG flags = FRAME_FLAGS;
        frameWindow = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE | WS_ANIMATE, &flags, RECORDER, "Calvane", WS_VISIBLE,
                                         NULLHANDLE, ICON_MAIN, &client);
        ASSERT_NE(frameWindow, 0u);
        dialog = WinLoadDlg(client, frameWindow, MainProc, NULLHANDLE, DLG_MAIN, nullptr);
        ASSERT_NE(dialog, 0u);
        // Placed as the program places it: the dialog at the client's origin,
        // the frame sized around it.
        WinSetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_MOVE);
        SWP d = PosOf(dialog);
        bx = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
        by = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
        tb = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
        WinSetWindowPos(frameWindow, HWND_TOP, 120, 300, 2 * bx + d.cx, 2 * by + d.cy + tb,
                        SWP_SIZE | SWP_MOVE | SWP_ACTIVATE | SWP_SHOW);
        Pump();
    }
    void TearDown() override {
        WinDestroyWindow(frameWindow);
        PmTest::TearDown();
    }
    HWND Item(USHORT id) { return WinWindowFromID(dialog, id); }
    void Later(std::function<void()> fn) { Screen()->QueueIdleAction(std::move(fn)); }
    void ClickItem(HWND dlg, USHORT id, LONG x, LONG y) { Screen()->ClickWindowAt(WinWindowFromID(dlg, id), x, y); }
    HWND OpenSubmenu() {
        for (pm::SurfaceId id : Screen()->Stacking()) {
            auto v = Screen()->View(id);
            if (id != menuWindow && v.info.kind == pm::SurfaceKind::POPUP_MENU && v.info.visible) return id;
        }
        return 0;
    }
    // The centre of the index-th text row of an open menu (rows of the dialog
    // font's height plus 6, separators of 6, a 2-pixel border).
    POINTL MenuRow(HWND m, const std::vector<bool>& separators, size_t index) {
        int row = pm::DialogFont().CharHeight() + 6;
        SWP s = PosOf(m);
        int top = s.cy - 2;
        for (size_t i = 0; i < index; ++i) top -= separators[i] ? 6 : row;
        return OnScreen(m, s.cx / 2, top - row / 2);
    }

    static std::string Artifact(const char* name) { return test_support::ArtifactPath(name); }

    HWND client = 0;
    HWND dialog = 0;
    LONG bx = 0, by = 0, tb = 0;
};

// Ink of a colour inside the rectangle of a control in the dialog's bitmap.
struct Ink {
    int count = 0;
    int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
};

template <class Pred>
Ink InkOf(const gfx::Bitmap& bitmap, const gfx::Rect& r, Pred match) {
    gfx::Bitmap copy = bitmap;
    gfx::Canvas c(copy);
    Ink ink;
    for (int y = r.y; y < r.Top(); ++y)
        for (int x = r.x; x < r.Right(); ++x)
            if (match(c.ColorAt(x, y))) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::min(ink.bottom, y);
                ink.top = std::max(ink.top, y);
            }
    return ink;
}

bool Red(gfx::Color c) { return gfx::RedOf(c) > 150 && gfx::GreenOf(c) < 110 && gfx::BlueOf(c) < 110; }
bool Dark(gfx::Color c) { return gfx::RedOf(c) < 90 && gfx::GreenOf(c) < 90 && gfx::BlueOf(c) < 90; }

TEST_F(PmIntegration, TheMainWindowIsDrivenByPointerAndKeyboard) {
    // 1. A click on a check box toggles it; the click does not reach the dialog.
    Later([&] { Screen()->ClickWindow(Item(CHK_VCORE)); });
    // 2. A press on a group box outside the boxes drags the whole frame.
    Later([&] {
        SWP g = PosOf(Item(GRP_TEMPERATURES));
        POINTL p = OnScreen(Item(GRP_TEMPERATURES), g.cx - 4, 3);
        Screen()->Drag(p.x, p.y, p.x + 25, p.y + 15);
    });
    Later([&] {
        EXPECT_EQ(PosOf(frameWindow).x, 145);
        EXPECT_EQ(PosOf(frameWindow).y, 315);
        // 3. The title bar still moves the frame while the window runs modally.
        HWND title = WinWindowFromID(frameWindow, FID_TITLEBAR);
        SWP t = PosOf(title);
        POINTL p = OnScreen(title, t.cx / 2, t.cy / 2);
        Screen()->Drag(p.x, p.y, p.x - 45, p.y - 15);
    });
    // 4. A double click inside a group box reaches the dialog in its own
    // coordinates, and the frame stays where it is.
    Later([&] {
        EXPECT_EQ(PosOf(frameWindow).x, 100);
        SWP g = PosOf(Item(GRP_FANS));
        POINTL p = OnScreen(dialog, g.x + g.cx - 5, g.y + 4);
        Screen()->DoubleClick(p.x, p.y);
    });
    // 5. A right click opens the popup menu; Views > Fans is chosen by pointer.
    Later([&] {
        EXPECT_EQ(PosOf(frameWindow).x, 100);
        Screen()->ClickWindowAt(dialog, 20, 20, 2);
    });
    const std::vector<bool> seps = {false, false, false, true, false, false, false, true, false, true, false};
    Later([&] {
        ASSERT_NE(menuWindow, 0u);
        EXPECT_TRUE(WinIsWindowVisible(menuWindow));
        Screen()->WriteSurfacePng(menuWindow, Artifact("pm_popup_menu.png"));
        POINTL views = MenuRow(menuWindow, seps, 2);
        Screen()->MoveTo(views.x, views.y);
    });
    Later([&] {
        HWND sub = OpenSubmenu();
        ASSERT_NE(sub, 0u);
        POINTL fans = MenuRow(sub, {false, false, false, false, false}, 3);
        Screen()->Click(fans.x, fans.y);
    });
    // 6. Right click again and Esc: closed without a command.
    Later([&] { Screen()->ClickWindowAt(dialog, 30, 30, 2); });
    Later([&] { Screen()->KeyPress(VK_ESC); });
    // 7. Enter and Esc in the window itself only give DID_OK and DID_CANCEL.
    Later([&] {
        EXPECT_FALSE(WinIsWindowVisible(menuWindow));
        Screen()->KeyPress(VK_NEWLINE);
        Screen()->KeyPress(VK_ESC);
    });
    // 8. The minimise button minimises; the window list restores.
    Later([&] {
        HWND mm = WinWindowFromID(frameWindow, FID_MINMAX);
        SWP m = PosOf(mm);
        Screen()->ClickWindowAt(mm, m.cy / 2, m.cy / 2);  // the left (minimise) button
    });
    Later([&] {
        EXPECT_TRUE(PosOf(frameWindow).fl & SWP_MINIMIZE);
        pm::input::SurfaceMinimized(frameWindow, false);
    });
    // 9. Setup through the menu's mnemonic, then the keyboard inside it.
    Later([&] {
        EXPECT_FALSE(PosOf(frameWindow).fl & SWP_MINIMIZE);
        Screen()->ClickWindowAt(dialog, 20, 20, 2);
    });
    Later([&] { Screen()->Char('s'); });  // "~Setup..." opens the setup dialog
    Later([&] {
        HWND setup = WinQueryActiveWindow(HWND_DESKTOP);
        ASSERT_NE(setup, frameWindow);
        char title[32];
        WinQueryWindowText(setup, sizeof title, title);
        EXPECT_STREQ(title, "Setup Dialog");
        // The main window takes no input meanwhile.
        Screen()->ClickWindow(Item(CHK_12V));
        ClickItem(setup, SETUP_SEL_VOLTAGE, 4, 4);
    });
    Later([&] {
        HWND setup = WinQueryActiveWindow(HWND_DESKTOP);
        Screen()->KeyPress(VK_DOWN);  // Temperature Limits
        HWND slider = WinWindowFromID(setup, SETUP_SLIDER);
        SWP s = PosOf(slider);
        Screen()->ClickWindowAt(slider, s.cx - 3, s.cy / 2);  // the right arrow
        Screen()->KeyPress(VK_TAB);
    });
    Later([&] {
        HWND setup = WinQueryActiveWindow(HWND_DESKTOP);
        EXPECT_EQ(WinSendDlgItemMsg(setup, SETUP_SEL_TEMPERATURE, BM_QUERYCHECK, 0, 0), 1u);
        EXPECT_EQ(WinSendDlgItemMsg(setup, SETUP_SEL_INTERVAL, BM_QUERYCHECK, 0, 0), 0u);
        Screen()->WriteSurfacePng(setup, Artifact("pm_setup_dialog.png"));
        Screen()->WriteScreenPng(Artifact("pm_screen_with_setup.png"));
        Screen()->KeyPress(VK_NEWLINE);  // OK, the default button
    });
    // 10. Exit from the menu ends the modal loop.
    Later([&] {
        EXPECT_EQ(setupResult, ULONG(DID_OK));
        Screen()->ClickWindowAt(dialog, 20, 20, 2);
    });
    Later([&] {
        POINTL exit = MenuRow(menuWindow, seps, 10);
        Screen()->Click(exit.x, exit.y);
    });

    EXPECT_EQ(WinProcessDlg(dialog), 0u);
    EXPECT_EQ(Screen()->PendingIdleActions(), 0u);
    EXPECT_EQ(WinSendDlgItemMsg(dialog, CHK_VCORE, BM_QUERYCHECK, 0, 0), 1u);
    EXPECT_EQ(WinSendDlgItemMsg(dialog, CHK_12V, BM_QUERYCHECK, 0, 0), 0u);
    EXPECT_EQ(mainCommands, (std::vector<USHORT>{CMD_VIEW_FANS, DID_OK, DID_CANCEL, CMD_SETUP, CMD_EXIT}));
    EXPECT_GE(scrolls, 1);
    ASSERT_EQ(doubleClicks.size(), 1u);
    SWP g = PosOf(Item(GRP_FANS));
    EXPECT_EQ(doubleClicks[0].x, g.x + g.cx - 5);
    EXPECT_EQ(doubleClicks[0].y, g.y + 4);
    ASSERT_FALSE(setupControls.empty());
    EXPECT_EQ(setupControls.front(), SETUP_SEL_VOLTAGE);
    // The client heard the minimising and the restoring.
    EXPECT_EQ(LogOf(client, WM_MINMAXFRAME).size(), 2u);
}

TEST_F(PmIntegration, LabelsAreRedCheckedAndNotClipped) {
    struct Case {
        USHORT id;
        const char* text;
    };
    const Case cases[] = {{CHK_12V, "+12.10 V"},
                          {CHK_FAN1, "10000 rpm"},
                          {CHK_TEMP1,
                           "176 \xF8"
                           "F"}};
    const uint8_t red[3] = {0, 0, 255};  // blue, green, red
    for (const Case& c : cases) {
        WinSetPresParam(Item(c.id), PP_FOREGROUNDCOLOR, 3, red);
        WinSetDlgItemText(dialog, c.id, c.text);
    }
    WinSendDlgItemMsg(dialog, CHK_FAN1, BM_SETCHECK, MPFROMSHORT(1), 0);
    Pump();
    gfx::Bitmap px = Screen()->View(frameWindow).pixels;
    Screen()->WriteSurfacePng(frameWindow, Artifact("pm_main_window_readings.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HWND item = Item(c.id);
        SWP s = PosOf(item);
        POINTL o = OnScreen(item, 0, 0);
        SWP f = PosOf(frameWindow);
        gfx::Rect r{int(o.x - f.x), int(o.y - f.y), int(s.cx), int(s.cy)};
        Ink ink = InkOf(px, r, Red);
        ASSERT_GT(ink.count, 10) << "no red label";
        // Unclipped: as many rows and columns of ink as the font's own render
        // of the text has (one either way for the blending threshold), and
        // inside the box.
        gfx::Font& font = pm::WindowFont(item);
        auto render = font.Render(c.text);
        ASSERT_TRUE(render);
        int rows = 0, first = -1, last = -1;
        for (int y = 0; y < render->Height(); ++y) {
            bool any = false;
            for (int x = 0; x < render->Width(); ++x) any |= gfx::AlphaOf(render->Row(y)[x]) > 100;
            if (any) {
                if (first < 0) first = y;
                last = y;
            }
        }
        rows = first < 0 ? 0 : last - first + 1;
        int cols = 0, cfirst = -1, clast = -1;
        for (int x = 0; x < render->Width(); ++x) {
            bool any = false;
            for (int y = 0; y < render->Height(); ++y) any |= gfx::AlphaOf(render->Row(y)[x]) > 100;
            if (any) {
                if (cfirst < 0) cfirst = x;
                clast = x;
            }
        }
        cols = cfirst < 0 ? 0 : clast - cfirst + 1;
        EXPECT_GE(ink.top - ink.bottom + 1, rows - 1);
        EXPECT_GE(ink.right - ink.left + 1, cols - 1);
        EXPECT_LT(ink.right, r.Right());
    }
    // The check mark: dark pixels in the box of CHK_FAN1 that CHK_FAN2 lacks.
    auto boxInk = [&](USHORT id) {
        HWND item = Item(id);
        SWP s = PosOf(item);
        POINTL o = OnScreen(item, 0, 0);
        SWP f = PosOf(frameWindow);
        gfx::Rect r{int(o.x - f.x), int(o.y - f.y), int(s.cy), int(s.cy)};  // the square at the left
        return InkOf(px, r, Dark).count;
    };
    EXPECT_GT(boxInk(CHK_FAN1), boxInk(CHK_FAN2) + 3);
    // Setting it back removes the mark.
    WinSendDlgItemMsg(dialog, CHK_FAN1, BM_SETCHECK, MPFROMSHORT(0), 0);
    Pump();
    px = Screen()->View(frameWindow).pixels;
    EXPECT_EQ(boxInk(CHK_FAN1), boxInk(CHK_FAN2));
}

TEST_F(PmIntegration, TheFrameShowsItsTitleIconAndIsListed) {
    auto v = Screen()->View(frameWindow);
    EXPECT_EQ(v.info.title, "Calvane");
    EXPECT_TRUE(v.info.taskList);
    // The icon at the sizes desktops pick from (the scale here is 1).
    std::vector<int> sizes;
    for (const gfx::Bitmap& icon : v.icons) {
        EXPECT_EQ(icon.Width(), icon.Height());
        sizes.push_back(icon.Width());
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64}));
    EXPECT_TRUE(v.info.visible);
    EXPECT_EQ(v.info.rect.x, 120);
    EXPECT_EQ(v.info.rect.y, 300);
    Screen()->WriteScreenPng(Artifact("pm_screen_main_window.png"));
}

}  // namespace
}  // namespace pm_test
