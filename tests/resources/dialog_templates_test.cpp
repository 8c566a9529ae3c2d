// The dialog templates against the tables they are built from: every item's
// id, class, style, position, size, text and font, in order.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "resources/resources.h"

namespace {

struct Expected {
    USHORT id;
    PCSZ className;
    ULONG style;
    SHORT x, y, cx, cy;
    std::string_view text;
    std::string_view font;  // PP_FONTNAMESIZE, empty for none
};

std::string_view FontOf(const DLGTITEM& item) {
    for (const PRESPARAM& p : item.presParams) {
        if (p.id == PP_FONTNAMESIZE) return p.value;
    }
    return {};
}

void ExpectItems(const DLGTEMPLATE& tmpl, const std::vector<Expected>& expected) {
    ASSERT_EQ(tmpl.children.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const DLGTITEM& item = tmpl.children[i];
        const Expected& e = expected[i];
        SCOPED_TRACE("item " + std::to_string(i) + " id " + std::to_string(e.id));
        EXPECT_EQ(item.id, e.id);
        EXPECT_STREQ(item.className, e.className);
        EXPECT_EQ(item.style, e.style);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.cx);
        EXPECT_EQ(item.cy, e.cy);
        EXPECT_EQ(std::string_view(item.text), e.text);
        EXPECT_EQ(FontOf(item), e.font);
        // Only fonts are given per item.
        for (const PRESPARAM& p : item.presParams) EXPECT_EQ(p.id, PP_FONTNAMESIZE);
    }
}

void ExpectFrame(const DLGTEMPLATE& tmpl, USHORT id, std::string_view text, ULONG style,
                 ULONG flags, SHORT x, SHORT y, SHORT cx, SHORT cy) {
    EXPECT_STREQ(tmpl.frame.className, WC_FRAME);
    EXPECT_EQ(tmpl.frame.id, id);
    EXPECT_EQ(std::string_view(tmpl.frame.text), text);
    EXPECT_EQ(tmpl.frame.style, style);
    EXPECT_EQ(tmpl.flCreateFlags, flags);
    EXPECT_EQ(tmpl.frame.x, x);
    EXPECT_EQ(tmpl.frame.y, y);
    EXPECT_EQ(tmpl.frame.cx, cx);
    EXPECT_EQ(tmpl.frame.cy, cy);
    EXPECT_EQ(tmpl.focusItem, 0xFFFF) << "no item takes the initial focus";
    ASSERT_EQ(tmpl.frame.presParams.size(), 1u);
    EXPECT_EQ(tmpl.frame.presParams[0].id, PP_USER);
    EXPECT_EQ(tmpl.frame.presParams[0].value, "10.System Proportional Non-ISO");
}

constexpr std::string_view WARP = "9.WarpSans";

TEST(MainDialogTemplate, FrameIsABarePanel) {
    ExpectFrame(mainDialogTemplate, 2000, "Calvane", 0x94000210, 0, 92, 106, 116, 60);
}

TEST(MainDialogTemplate, ItemsAsTabled) {
    ExpectItems(mainDialogTemplate,
                {
                    {4006, WC_STATIC, 0x80010002, 2, 34, 111, 26, "Voltages", WARP},
                    {4008, WC_STATIC, 0x80010002, 2, 2, 55, 32, "Fans", WARP},
                    {4009, WC_STATIC, 0x80010002, 60, 2, 53, 32, "Temperatures", WARP},
                    {3004, WC_BUTTON, 0x80030002, 6, 44, 36, 8, "VCore", WARP},
                    {3005, WC_BUTTON, 0x80030002, 6, 36, 36, 8, "3_3V", WARP},
                    {3006, WC_BUTTON, 0x80030002, 40, 44, 34, 8, "5V", WARP},
                    {3007, WC_BUTTON, 0x80020002, 40, 36, 32, 8, "M5V", WARP},
                    {3008, WC_BUTTON, 0x80030002, 76, 44, 34, 8, "12V", WARP},
                    {3009, WC_BUTTON, 0x80030002, 76, 36, 34, 8, "M12V", WARP},
                    {3001, WC_BUTTON, 0x80030002, 6, 20, 46, 6, "Fan1", WARP},
                    {3002, WC_BUTTON, 0x80030002, 6, 12, 46, 6, "Fan2", WARP},
                    {3003, WC_BUTTON, 0x80030002, 6, 4, 46, 6, "Fan3", WARP},
                    {3010, WC_BUTTON, 0x80030002, 64, 20, 44, 6, "Temp1", WARP},
                    {3011, WC_BUTTON, 0x80030002, 64, 12, 44, 6, "Temp2", WARP},
                    {3012, WC_BUTTON, 0x80030002, 64, 4, 44, 6, "Temp3", WARP},
                });
    for (const DLGTITEM& item : mainDialogTemplate.children) EXPECT_EQ(item.ctlData, nullptr);
}

TEST(AboutDialogTemplate, FrameHasTitleBarAndSystemMenu) {
    ExpectFrame(aboutDialogTemplate, 4000, "About", 0x94000090, FCF_TITLEBAR | FCF_SYSMENU, 56,
                52, 148, 61);
}

TEST(AboutDialogTemplate, ItemsAsTabled) {
    ExpectItems(aboutDialogTemplate,
                {
                    {1000, WC_STATIC, 0x80010003, 14, 30, 135, 56, "#1000", ""},
                    {3015, WC_BUTTON, 0x80020000, 92, 2, 38, 12, "OK", ""},
                    {4003, WC_STATIC, 0x80010002, 2, 22, 143, 36, "Calvane", WARP},
                    {4004, WC_STATIC, 0x80014101, 40, 26, 97, 22, aboutText, WARP},
                });
}

TEST(AboutDialogTemplate, TextHasThreeLinesEndingInTheRevision) {
    const std::string text = aboutText;
    const size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos);
    const size_t second = text.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(text.find('\n', second + 1), std::string::npos);
    const std::string authorship = text.substr(0, first);
    EXPECT_NE(authorship.find("2026"), std::string::npos) << authorship;
    EXPECT_GT(second - first - 1, 0u) << "a credits line";
    EXPECT_EQ(text.substr(second + 1), " Revision 0.15");
}

TEST(AboutDialogTemplate, OkSharesTheNumberOfTheSetupCommand) {
    EXPECT_EQ(ABOUT_OK, CMD_SETUP);
    EXPECT_EQ(ABOUT_ICON, ICON_MAIN);
    EXPECT_EQ(std::string(aboutDialogTemplate.children[0].text), std::string("#").append(std::to_string(ICON_MAIN)));
}

TEST(SetupDialogTemplate, FrameHasTitleBarAndSystemMenu) {
    ExpectFrame(setupDialogTemplate, 5000, "Setup Dialog", 0x94000090, FCF_TITLEBAR | FCF_SYSMENU,
                6, 58, 190, 77);
}

TEST(SetupDialogTemplate, ItemsAsTabled) {
    ExpectItems(setupDialogTemplate,
                {
                    {1, WC_BUTTON, 0x80030400, 35, 7, 38, 12, "OK", ""},
                    {2, WC_BUTTON, 0x80020000, 120, 7, 38, 12, "Cancel", ""},
                    {5006, WC_STATIC, 0x80010002, 4, 54, 91, 20, "Temperature", ""},
                    {5007, WC_BUTTON, 0x80020004, 10, 56, 38, 10, "Celsius", WARP},
                    {5008, WC_BUTTON, 0x80020004, 52, 56, 42, 10, "Fahrenheit", WARP},
                    {5009, WC_STATIC, 0x80010002, 4, 24, 91, 28, "Refresh Interval", WARP},
                    {5010, WC_SCROLLBAR, 0x80000000, 10, 36, 79, 8, "", ""},
                    {5011, WC_STATIC, 0x80010501, 12, 28, 74, 8, "seconds", WARP},
                    {5015, WC_STATIC, 0x80010002, 98, 24, 89, 50, "Slider Select", ""},
                    {5016, WC_BUTTON, 0x80020004, 102, 56, 68, 10, "Refresh Interval", WARP},
                    {5017, WC_BUTTON, 0x80020004, 102, 46, 68, 10, "Voltage Limits", WARP},
                    {5018, WC_BUTTON, 0x80020004, 102, 36, 68, 10, "Temperature Limits", WARP},
                    {5019, WC_BUTTON, 0x80020004, 102, 26, 68, 10, "RPM Limits", WARP},
                });
}

TEST(SetupDialogTemplate, CelsiusAndRefreshIntervalStartChecked) {
    for (const DLGTITEM& item : setupDialogTemplate.children) {
        SCOPED_TRACE(item.id);
        if (item.id == SETUP_CELSIUS || item.id == SETUP_SEL_INTERVAL) {
            ASSERT_NE(item.ctlData, nullptr);
            const auto* data = static_cast<const BTNCDATA*>(item.ctlData);
            EXPECT_EQ(data->cb, 6);
            EXPECT_EQ(data->fsCheckState, 1);
            EXPECT_EQ(data->fsHiliteState, 0);
        } else {
            EXPECT_EQ(item.ctlData, nullptr);
        }
    }
}

// Radio groups are formed by WS_GROUP: a group runs from one WS_GROUP item to
// the next. The two radio groups must be exactly unit and slider selection.
TEST(SetupDialogTemplate, RadioButtonsFormTwoGroups) {
    std::vector<std::vector<USHORT>> groups;
    for (const DLGTITEM& item : setupDialogTemplate.children) {
        if ((item.style & WS_GROUP) || groups.empty()) groups.emplace_back();
        if (std::string_view(item.className) == WC_BUTTON &&
            (item.style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON) {
            groups.back().push_back(item.id);
        }
    }
    std::vector<std::vector<USHORT>> radioGroups;
    for (auto& g : groups) {
        if (!g.empty()) radioGroups.push_back(g);
    }
    const std::vector<std::vector<USHORT>> want = {
        {SETUP_CELSIUS, SETUP_FAHRENHEIT},
        {SETUP_SEL_INTERVAL, SETUP_SEL_VOLTAGE, SETUP_SEL_TEMPERATURE, SETUP_SEL_RPM},
    };
    EXPECT_EQ(radioGroups, want);
}

}  // namespace
