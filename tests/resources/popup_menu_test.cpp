// The program's popup menu as a user meets it on the headless display: every
// command it offers can be reached with the pointer and with the keys, the
// owner gets the command's id, the Views submenu opens from its item, and
// nothing else (separators, the submenu's own item) sends a command.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "platform/pm/pm.h"
#include "resources/resources.h"
#include "tests/support/headless_input.h"
#include "tests/support/headless_pm.h"

namespace {

constexpr PCSZ OWNER_CLASS = "PopupMenuTestOwner";
constexpr ULONG FLAGS = PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD;

std::vector<USHORT>& Commands() {
    static std::vector<USHORT> ids;
    return ids;
}

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp2) == CMDSRC_MENU) Commands().push_back(SHORT1FROMMP(mp1));
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

const std::set<USHORT> TOP_COMMANDS = {CMD_SETUP,  CMD_SOURCES, CMD_ALWAYS_ON_TOP, CMD_TITLEBAR,
                                       CMD_HIDDEN, CMD_ABOUT,   CMD_EXIT};
const std::set<USHORT> VIEW_COMMANDS = {CMD_VIEW_ALL, CMD_VIEW_VOLTAGES, CMD_VIEW_TEMPERATURES, CMD_VIEW_FANS,
                                        CMD_VIEW_FANS_TEMP};

class PopupMenu : public ::testing::Test, public test_support::HeadlessInput {
protected:
    static void SetUpTestSuite() {
        connection_ = test_support::ConnectHeadless();
        RegisterResources();
        WinRegisterClass(connection_.hab, OWNER_CLASS, OwnerProc, 0, 0);
    }
    static void TearDownTestSuite() {
        if (connection_.hmq) WinDestroyMsgQueue(connection_.hmq);
        if (connection_.hab) WinTerminate(connection_.hab);
    }
    void SetUp() override {
        ASSERT_NE(connection_.hmq, 0u) << "no headless window system";
        owner = WinCreateWindow(HWND_DESKTOP, OWNER_CLASS, "", WS_VISIBLE, 200, 200, 300, 300, HWND_DESKTOP, HWND_TOP,
                                1, nullptr, nullptr);
        ASSERT_NE(owner, 0u);
        WinSetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE);
        menu = WinLoadMenu(owner, NULLHANDLE, MENU_POPUP);
        ASSERT_NE(menu, 0u);
        ServeInput();
        Commands().clear();
    }
    void TearDown() override {
        WinDestroyWindow(menu);
        WinDestroyWindow(owner);
        ServeInput();
    }
    void ServeInput() override { test_support::DispatchQueued(connection_.hab); }

    void Popup() {
        ASSERT_TRUE(WinPopupMenu(owner, owner, menu, 20, 280, 0, FLAGS));
        ServeInput();
        ASSERT_TRUE(WinIsWindowVisible(menu));
    }
    // Closes whatever is still open without a command.
    void Close() {
        for (int i = 0; i < 3 && WinIsWindowVisible(menu); ++i) Key(VK_ESC);
        EXPECT_FALSE(WinIsWindowVisible(menu)) << "Esc closes the menu";
    }
    // The open menu other than the popup itself (its submenu), or 0.
    HWND OpenSubmenu() {
        pm::HeadlessDisplay* screen = pm::HeadlessDisplay::Current();
        for (pm::SurfaceId id : screen->Stacking()) {
            const auto view = screen->View(id);
            if (id != menu && view.info.kind == pm::SurfaceKind::POPUP_MENU && view.info.visible) return id;
        }
        return 0;
    }
    // The commands sent by a click at each row of window m, a fresh popup each
    // time; open(m) shows m first.
    std::set<USHORT> ClickEveryRow(const std::function<HWND()>& open) {
        std::set<USHORT> reached;
        Popup();
        HWND m = open();
        const LONG height = PosOf(m).cy, width = PosOf(m).cx;
        Close();
        for (LONG y = 1; y < height - 1; ++y) {
            Commands().clear();
            Popup();
            m = open();
            if (m == 0) break;
            ClickAt(m, width / 2, y);
            EXPECT_LE(Commands().size(), 1u) << "row " << y;
            reached.insert(Commands().begin(), Commands().end());
            if (!Commands().empty()) {
                EXPECT_FALSE(WinIsWindowVisible(menu)) << "a choice closes the menu";
            }
            Close();
        }
        return reached;
    }

    static test_support::HeadlessConnection connection_;
    HWND owner = 0;
    HWND menu = 0;
};

test_support::HeadlessConnection PopupMenu::connection_;

TEST_F(PopupMenu, EveryCommandIsReachedByItsMnemonic) {
    const struct {
        char key;
        USHORT id;
    } cases[] = {{'s', CMD_SETUP},  {'o', CMD_SOURCES}, {'p', CMD_ALWAYS_ON_TOP}, {'t', CMD_TITLEBAR},
                 {'h', CMD_HIDDEN}, {'a', CMD_ABOUT},   {'x', CMD_EXIT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Commands().clear();
        Popup();
        pm::HeadlessDisplay::Current()->Char(c.key);
        ServeInput();
        EXPECT_EQ(Commands(), std::vector<USHORT>{c.id});
        EXPECT_FALSE(WinIsWindowVisible(menu));
        Close();
    }
}

// Down from the top, one more step each time, then Enter: every command of
// the menu comes once, and the step that lands on Views opens its submenu,
// whose items are reached the same way with Right and Down.
TEST_F(PopupMenu, EveryCommandIsReachedWithTheArrowKeys) {
    std::vector<USHORT> top;
    int viewsAt = 0;
    for (int downs = 1; downs <= 13; ++downs) {
        Commands().clear();
        Popup();
        for (int i = 0; i < downs; ++i) Key(VK_DOWN);
        Key(VK_NEWLINE);
        if (Commands().empty() && OpenSubmenu() != 0 && viewsAt == 0) viewsAt = downs;
        top.insert(top.end(), Commands().begin(), Commands().end());
        Close();
    }
    // Down wraps round: thirteen steps meet every item at least once.
    EXPECT_EQ(std::set<USHORT>(top.begin(), top.end()), TOP_COMMANDS);
    ASSERT_GT(viewsAt, 0) << "no step opened the Views submenu";

    std::set<USHORT> views;
    for (int downs = 0; downs < 6; ++downs) {
        Commands().clear();
        Popup();
        for (int i = 0; i < viewsAt; ++i) Key(VK_DOWN);
        Key(VK_RIGHT);  // opens Views on its first item
        ASSERT_NE(OpenSubmenu(), 0u);
        for (int i = 0; i < downs; ++i) Key(VK_DOWN);
        Key(VK_NEWLINE);
        ASSERT_EQ(Commands().size(), 1u) << downs;
        views.insert(Commands()[0]);
        EXPECT_FALSE(WinIsWindowVisible(menu));
        Close();
    }
    EXPECT_EQ(views, VIEW_COMMANDS);
}

// A click on each row of the menu, and of the Views submenu opened by
// pointing at its item: the commands reached are exactly the menu's.
TEST_F(PopupMenu, EveryCommandIsReachedWithThePointer) {
    EXPECT_EQ(ClickEveryRow([&] { return menu; }), TOP_COMMANDS);

    // Where the Views item is: the row whose pointing opens a submenu.
    Popup();
    const LONG height = PosOf(menu).cy, width = PosOf(menu).cx;
    LONG viewsRow = -1;
    for (LONG y = height - 2; y > 0 && viewsRow < 0; --y) {
        const POINTL p = OnScreen(menu, width / 2, y);
        pm::HeadlessDisplay::Current()->MoveTo(p.x, p.y);
        ServeInput();
        if (OpenSubmenu() != 0) viewsRow = y;
    }
    Close();
    ASSERT_GE(viewsRow, 0) << "no row opens the Views submenu";
    EXPECT_EQ(ClickEveryRow([&] {
                  const POINTL p = OnScreen(menu, width / 2, viewsRow);
                  pm::HeadlessDisplay::Current()->MoveTo(p.x, p.y);
                  ServeInput();
                  return OpenSubmenu();
              }),
              VIEW_COMMANDS);
}

}  // namespace
