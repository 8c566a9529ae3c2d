// The popup menu and its "Views" submenu, item by item.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "resources/resources.h"

namespace {

struct Expected {
    USHORT id;
    std::string_view text;
    ULONG style;
    ULONG attribute;
};

void ExpectMenu(const MENUTEMPLATE& menu, const std::vector<Expected>& expected) {
    ASSERT_EQ(menu.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menu.items[i].id, expected[i].id);
        EXPECT_EQ(std::string_view(menu.items[i].text), expected[i].text);
        EXPECT_EQ(menu.items[i].style, expected[i].style);
        EXPECT_EQ(menu.items[i].attribute, expected[i].attribute);
        EXPECT_EQ(menu.items[i].submenu != nullptr, (expected[i].style & MIS_SUBMENU) != 0);
    }
}

TEST(PopupMenuTemplate, ItemsFromTopToBottom) {
    ExpectMenu(popupMenuTemplate, {
                                      {3015, "~Setup...", MIS_TEXT, 0},
                                      {3016, "S~ources...", MIS_TEXT, 0},
                                      {3200, "Views", MIS_TEXT | MIS_SUBMENU, 0},
                                      {65535, "", MIS_SEPARATOR, MIA_DISABLED},
                                      {3080, "Always on to~p", MIS_TEXT, 0},
                                      {3020, "~Titlebar", MIS_TEXT, 0},
                                      {3100, "~Hidden", MIS_TEXT, 0},
                                      {65535, "", MIS_SEPARATOR, MIA_DISABLED},
                                      {3060, "~About", MIS_TEXT, 0},
                                      {65535, "", MIS_SEPARATOR, MIA_DISABLED},
                                      {3050, "E~xit", MIS_TEXT, 0},
                                  });
}

TEST(PopupMenuTemplate, ViewsSubmenu) {
    ASSERT_EQ(popupMenuTemplate.items[2].submenu, &viewsMenuTemplate);
    ExpectMenu(viewsMenuTemplate, {
                                      {3210, "All", MIS_TEXT, 0},
                                      {3220, "Voltages", MIS_TEXT, 0},
                                      {3230, "Temperatures", MIS_TEXT, 0},
                                      {3240, "Fans", MIS_TEXT, 0},
                                      {3270, "Fans & Temp", MIS_TEXT, 0},
                                  });
}

TEST(PopupMenuTemplate, CommandNamesMatchTheirNumbers) {
    const std::vector<std::pair<USHORT, USHORT>> named = {
        {CMD_SETUP, 3015},
        {CMD_SOURCES, 3016},
        {CMD_VIEWS, 3200},
        {CMD_ALWAYS_ON_TOP, 3080},
        {CMD_TITLEBAR, 3020},
        {CMD_HIDDEN, 3100},
        {CMD_ABOUT, 3060},
        {CMD_EXIT, 3050},
        {CMD_VIEW_ALL, 3210},
        {CMD_VIEW_VOLTAGES, 3220},
        {CMD_VIEW_TEMPERATURES, 3230},
        {CMD_VIEW_FANS, 3240},
        {CMD_VIEW_FANS_TEMP, 3270},
        {MENU_POPUP, 3000},
    };
    for (auto [name, number] : named) EXPECT_EQ(name, number);
}

}  // namespace
