// Popup menus: pointer and keyboard selection, submenus, closing without a
// command, attributes searched in submenus, and keeping the menu on the
// screen; and message boxes.
#include "platform/pm/pm_internal.h"
#include "tests/platform/pm/pm_fixture.h"

namespace pm_test {
namespace {

// Drives popup menus and message boxes through the public Win calls and a scripted screen. The
// menu fixture registers one template with a nested submenu, makes an owner that records its
// messages, and loads the menu; the tests act on it by pointer, key or message and then read the
// owner's log. Choices are posted, so the queue must be pumped before the log shows them. The
// message box tests queue their actions beforehand, because the call that shows the box returns
// only once the box is answered.
constexpr USHORT MENU_ID = 3000;
constexpr USHORT SETUP = 3015, VIEWS = 3200, TOP = 3080, TITLE = 3020, EXIT = 3050;
constexpr USHORT ALL = 3210, VOLTS = 3220, FANS = 3240;

const MTITEM VIEW_ITEMS[] = {
    {ALL, MIS_TEXT, 0, "All"},
    {VOLTS, MIS_TEXT, 0, "Voltages"},
    {FANS, MIS_TEXT, 0, "Fans"},
};
const MENUTEMPLATE VIEWS_MENU{VIEW_ITEMS};
// Positions in this list matter: TopHeights mirrors it entry by entry, separators included, and
// the tests name items by index (1 Views, 3 Always on top, 4 Titlebar).
const MTITEM ITEMS[] = {
    {SETUP, MIS_TEXT, 0, "~Setup..."},
    {VIEWS, MIS_TEXT | MIS_SUBMENU, 0, "Views", &VIEWS_MENU},
    {0xFFFF, MIS_SEPARATOR, MIA_DISABLED, ""},
    {TOP, MIS_TEXT, 0, "Always on to~p"},
    {TITLE, MIS_TEXT, MIA_DISABLED, "~Titlebar"},
    {0xFFFF, MIS_SEPARATOR, MIA_DISABLED, ""},
    {EXIT, MIS_TEXT, 0, "E~xit"},
};
const MENUTEMPLATE POPUP{ITEMS};

constexpr ULONG FLAGS = PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD;

class PmMenu : public PmTest {
protected:
    void SetUp() override {
        PmTest::SetUp();
        // Registered under the same module and id that WinLoadMenu asks for below, so it has to
        // come first.
        WinRegisterMenuResource(NULLHANDLE, MENU_ID, &POPUP);
        owner = Recorder(HWND_DESKTOP, 200, 200, 300, 200);
        WinSetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE);
        menu = WinLoadMenu(owner, NULLHANDLE, MENU_ID);
        ASSERT_NE(menu, 0u);
        Pump();
        // Creation and activation have been pumped through by now; clearing here leaves each test
        // with only the messages it causes itself.
        Log().clear();
    }
    void TearDown() override {
        WinDestroyWindow(menu);
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    // The point is relative to the owner's lower left corner. A failed assertion leaves only this
    // helper, and the calling test runs on.
    void Popup(LONG x = 50, LONG y = 150) {
        ASSERT_TRUE(WinPopupMenu(owner, owner, menu, x, y, 0, FLAGS));
        Pump();
    }
    // Collects every command logged since the last clear, in order of arrival, without consuming
    // them. A test that opens the menu again for another choice therefore clears the log in
    // between.
    std::vector<USHORT> Commands() {
        std::vector<USHORT> ids;
        for (const Seen& s : LogOf(owner, WM_COMMAND)) {
            EXPECT_EQ(SHORT1FROMMP(s.mp2), CMDSRC_MENU);
            ids.push_back(SHORT1FROMMP(s.mp1));
        }
        return ids;
    }
    // The screen centre of the index-th item of an open menu: items are laid
    // out from the top down in rows of equal height, separators thinner.
    POINTL ItemPoint(HWND m, const std::vector<int>& heights, int index) {
        SWP swp = PosOf(m);
        // The y axis points up, so the walk starts below the 2-pixel top border and subtracts.
        // With rows of 20 and separators of 6, index 3 in a menu 116 high gives 114 - 46 = 68 for
        // the row's top edge and 58 for its middle.
        int top = swp.cy - 2;
        for (int i = 0; i < index; ++i) top -= heights[size_t(i)];
        return OnScreen(m, swp.cx / 2, top - heights[size_t(index)] / 2);
    }
    std::vector<int> TopHeights() {
        // Repeats the menu's own layout arithmetic; if the padding or separator height changes
        // there, the clicks computed from these values miss their items.
        int row = pm::DialogFont().CharHeight() + 6, sep = 6;
        return {row, row, sep, row, row, sep, row};
    }
    HWND OpenMenuOtherThan(HWND m) {
        // Surface ids double as window handles here. SurfaceIdList may be declared further down
        // because member function bodies are compiled against the complete class.
        for (SurfaceIdList::value_type id : Screen()->Stacking())
            if (id != m && Screen()->View(id).info.kind == pm::SurfaceKind::POPUP_MENU &&
                Screen()->View(id).info.visible)
                return id;
        return 0;
    }
    using SurfaceIdList = std::vector<pm::SurfaceId>;
    HWND owner = 0;
    HWND menu = 0;
};

TEST_F(PmMenu, APointerChoiceIsPostedToTheOwnerAndClosesTheMenu) {
    Popup();
    EXPECT_TRUE(WinIsWindowVisible(menu));
    EXPECT_EQ(Screen()->View(menu).info.kind, pm::SurfaceKind::POPUP_MENU);
    // The menu's top-left corner is at the point.
    SWP m = PosOf(menu);
    POINTL at = OnScreen(owner, 50, 150);
    EXPECT_EQ(m.x, at.x);
    // A window's y is its bottom edge, so the top edge is y plus the height.
    EXPECT_EQ(m.y + m.cy, at.y);
    POINTL p = ItemPoint(menu, TopHeights(), 3);  // "Always on top"
    Screen()->Click(p.x, p.y);
    // Posted, not sent: nothing before the owner reads its queue.
    EXPECT_TRUE(Commands().empty());
    Pump();
    EXPECT_EQ(Commands(), (std::vector<USHORT>{TOP}));
    EXPECT_FALSE(WinIsWindowVisible(menu));
    // A capture left behind would keep sending pointer input to the closed menu.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
}

TEST_F(PmMenu, ASubmenuOpensFromItsItemAndItsChoiceArrives) {
    Popup();
    POINTL views = ItemPoint(menu, TopHeights(), 1);
    // Hovering is enough to open the submenu; no button is pressed.
    Screen()->MoveTo(views.x, views.y);
    Pump();
    HWND sub = OpenMenuOtherThan(menu);
    ASSERT_NE(sub, 0u);
    // To the right of the menu.
    EXPECT_GE(PosOf(sub).x, PosOf(menu).x + PosOf(menu).cx - 4);
    int row = pm::DialogFont().CharHeight() + 6;
    POINTL fans = ItemPoint(sub, {row, row, row}, 2);
    Screen()->Click(fans.x, fans.y);
    Pump();
    EXPECT_EQ(Commands(), (std::vector<USHORT>{FANS}));
    EXPECT_FALSE(WinIsWindowVisible(sub));
    EXPECT_FALSE(WinIsWindowVisible(menu));
}

TEST_F(PmMenu, AClickOutsideOrEscClosesWithoutACommand) {
    Popup();
    // The owner starts at (200, 200) and the menu opens 50 further right, so this point is outside
    // both.
    Screen()->Click(5, 5);
    Pump();
    EXPECT_FALSE(WinIsWindowVisible(menu));
    Popup();
    Key(VK_ESC);
    EXPECT_FALSE(WinIsWindowVisible(menu));
    EXPECT_TRUE(Commands().empty());
    // The log is not cleared between the two rounds, so this counts one end message for each
    // closing.
    EXPECT_EQ(LogOf(owner, WM_MENUEND).size(), 2u);
}

TEST_F(PmMenu, TheKeyboardMovesChoosesAndFollowsMnemonics) {
    Popup();
    // The menu opens with nothing selected, so the first Down lands on Setup instead of moving
    // past it.
    Key(VK_DOWN);   // Setup
    Key(VK_DOWN);   // Views
    Key(VK_RIGHT);  // opens Views on its first item
    Key(VK_DOWN);   // Voltages
    Key(VK_NEWLINE);
    EXPECT_EQ(Commands(), (std::vector<USHORT>{VOLTS}));
    Log().clear();
    Popup();
    Screen()->Char('x');  // E~xit
    Pump();
    EXPECT_EQ(Commands(), (std::vector<USHORT>{EXIT}));
    Log().clear();
    Popup();
    // Down skips the separator and the disabled "Titlebar": Setup, Views, top, Exit.
    for (int i = 0; i < 4; ++i) Key(VK_DOWN);
    Key(VK_NEWLINE);
    EXPECT_EQ(Commands(), (std::vector<USHORT>{EXIT}));
}

TEST_F(PmMenu, ADisabledItemCannotBeChosen) {
    Popup();
    POINTL p = ItemPoint(menu, TopHeights(), 4);  // "~Titlebar", disabled
    Screen()->Click(p.x, p.y);
    Pump();
    EXPECT_TRUE(Commands().empty());
    // The click is swallowed: the menu stays open for another choice.
    EXPECT_TRUE(WinIsWindowVisible(menu));
    // Nothing has closed the menu, so the test ends menu mode itself before the windows are
    // destroyed.
    WinSendMsg(menu, MM_ENDMENUMODE, 0, 0);
}

TEST_F(PmMenu, ItemAttributesAreFoundInSubmenus) {
    // The first parameter pairs the item id with the search-submenus flag, the second pairs a mask
    // with the new values. The menu need not be open.
    EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(FANS, TRUE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED)));
    EXPECT_EQ(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(FANS, TRUE), MPFROMSHORT(MIA_CHECKED)), MIA_CHECKED);
    // Without the search flag the submenu's items are not found.
    EXPECT_FALSE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(FANS, FALSE), MPFROM2SHORT(MIA_CHECKED, 0)));
    // The mask names both bits but the value only one, so a single call sets the check mark and
    // clears the disabled state.
    EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(TITLE, TRUE),
                           MPFROM2SHORT(MIA_CHECKED | MIA_DISABLED, MIA_CHECKED)));
    EXPECT_EQ(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(TITLE, FALSE), MPFROMSHORT(MIA_CHECKED | MIA_DISABLED)),
              MIA_CHECKED);
}

TEST_F(PmMenu, AMenuNearTheScreenEdgeIsKeptOnTheScreen) {
    LONG sw = Screen()->ScreenWidth();
    // Opened 5 pixels from the right edge and 10 above the bottom, the menu would run off the
    // screen on both sides if left where it was asked for.
    ASSERT_TRUE(WinPopupMenu(HWND_DESKTOP, owner, menu, sw - 5, 10, 0, FLAGS));
    Pump();
    SWP m = PosOf(menu);
    EXPECT_LE(m.x + m.cx, sw);
    EXPECT_GE(m.y, 0);
    WinSendMsg(menu, MM_ENDMENUMODE, 0, 0);
}

TEST_F(PmMenu, ACheckedItemShowsItsMark) {
    // Set before the menu opens, so that the mark is part of what is drawn.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(TOP, TRUE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
    Popup();
    gfx::Bitmap px = Screen()->View(menu).pixels;
    gfx::Canvas c(px);
    auto heights = TopHeights();
    // Skips Setup, Views and the separator to reach the upper edge of the "Always on top" row;
    // bitmap rows are counted upwards too.
    int top = px.Height() - 2 - heights[0] - heights[1] - heights[2];
    // Counts dark pixels in columns 2 to 17, the strip left of the text where the mark is drawn,
    // over one row's height below rowTop.
    auto darkIn = [&](int rowTop) {
        int n = 0;
        for (int y = rowTop - heights[3]; y < rowTop; ++y)
            for (int x = 2; x < 18; ++x) n += gfx::RedOf(c.ColorAt(x, y)) < 80;
        return n;
    };
    EXPECT_GT(darkIn(top), 4);               // the checked row
    EXPECT_EQ(darkIn(top - heights[3]), 0);  // the next row has no mark
    WinSendMsg(menu, MM_ENDMENUMODE, 0, 0);
}

class PmMessageBox : public PmTest {};

TEST_F(PmMessageBox, WorksBeforeAnyFrameAndEndsWithOk) {
    HWND box = 0;
    // Runs while WinMessageBox is waiting, so it must be queued before that call; without it
    // nothing would answer the box.
    Screen()->QueueIdleAction([&] {
        box = WinQueryActiveWindow(HWND_DESKTOP);
        ASSERT_NE(box, 0u);
        char caption[32];
        WinQueryWindowText(box, sizeof caption, caption);
        EXPECT_STREQ(caption, "Calvane");
        EXPECT_EQ(Screen()->View(box).info.kind, pm::SurfaceKind::MESSAGE_BOX);
        EXPECT_NE(WinWindowFromID(box, FID_TITLEBAR), 0u);
        Screen()->ClickWindow(WinWindowFromID(box, MBID_OK));
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Cannot find a monitoring IC ", "Calvane", 0,
                            MB_OK | MB_ICONHAND | MB_MOVEABLE),
              MBID_OK);
    EXPECT_FALSE(WinIsWindow(hab, box));
}

TEST_F(PmMessageBox, ShowsTheTextAndTheErrorIconAndTakesEnterAndEsc) {
    Screen()->QueueIdleAction([&] {
        HWND box = WinQueryActiveWindow(HWND_DESKTOP);
        gfx::Bitmap px = Screen()->View(box).pixels;
        int red = 0;
        gfx::Canvas c(px);
        for (int y = 0; y < px.Height(); ++y)
            for (int x = 0; x < px.Width(); ++x) {
                gfx::Color col = c.ColorAt(x, y);
                red += gfx::RedOf(col) > 180 && gfx::GreenOf(col) < 60;
            }
        EXPECT_GT(red, 200);  // the red disc of the icon
        Screen()->KeyPress(VK_NEWLINE);
    });
    EXPECT_EQ(
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Error text", "Error Returned", 0, MB_OK | MB_ICONHAND | MB_MOVEABLE),
        MBID_OK);
    // With OK as the only button, Esc gives the same result as pressing it.
    Screen()->QueueIdleAction([&] { Screen()->KeyPress(VK_ESC); });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Again", "Error Returned", 0, MB_OK), MBID_OK);
}

TEST_F(PmMessageBox, CanBeMovedByItsTitleBar) {
    SWP before{}, after{};
    Screen()->QueueIdleAction([&] {
        HWND box = WinQueryActiveWindow(HWND_DESKTOP);
        before = PosOf(box);
        HWND title = WinWindowFromID(box, FID_TITLEBAR);
        SWP t = PosOf(title);
        POINTL p = OnScreen(title, t.cx / 2, t.cy / 2);
        Screen()->Drag(p.x, p.y, p.x - 30, p.y - 40);
    });
    // A separate action, so the position is read after the drag has been handled and not in the
    // middle of it.
    Screen()->QueueIdleAction([&] {
        HWND box = WinQueryActiveWindow(HWND_DESKTOP);
        after = PosOf(box);
        Screen()->ClickWindow(WinWindowFromID(box, MBID_OK));
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Move me", "Box", 0, MB_OK | MB_MOVEABLE), MBID_OK);
    EXPECT_EQ(after.x, before.x - 30);
    // Dragging to a smaller y moves the box down the screen.
    EXPECT_EQ(after.y, before.y - 40);
}

TEST_F(PmMessageBox, OwnedByAWindowItBlocksThatWindowsInput) {
    HWND win = Recorder(HWND_DESKTOP, 600, 500, 300, 200);
    WinSetWindowPos(win, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE);
    Pump();
    Log().clear();
    HWND box = 0;
    Screen()->QueueIdleAction([&] {
        box = WinQueryActiveWindow(HWND_DESKTOP);
        SWP b = PosOf(box);
        // Guards the test itself: if the box covered the point, the click would say nothing about
        // the blocked window.
        EXPECT_GT(b.x, 602);  // the corner clicked lies outside the box
        Screen()->Click(602, 502);
    });
    Screen()->QueueIdleAction([&] { Screen()->KeyPress(VK_NEWLINE); });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, win, "Modal", "Box", 0, MB_OK), MBID_OK);
    EXPECT_NE(box, win);
    EXPECT_TRUE(LogOf(win, WM_BUTTON1DOWN).empty());
    // The same click now arrives, which shows that the window was blocked only while the box was
    // open.
    Screen()->Click(602, 502);
    Pump();
    EXPECT_EQ(LogOf(win, WM_BUTTON1DOWN).size(), 1u);
    WinDestroyWindow(win);
}

}  // namespace
}  // namespace pm_test
