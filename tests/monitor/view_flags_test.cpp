#include "monitor/view_layout.h"

#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "settings/settings.h"

namespace {

// Bits outside the view mask that every view change must leave alone.
constexpr uint16_t OTHER_BITS = 0xFF00 | OPT_TITLEBAR | OPT_ALWAYS_ON_TOP | OPT_CELSIUS | 0x0001;

struct SelectCase {
    View view;
    uint16_t viewBits;
};

TEST(ViewFlags, SelectLeavesOnlyTheChosenViewBit) {
    const SelectCase cases[] = {
        {View::ALL, 0},
        {View::VOLTAGES, OPT_VIEW_VOLTAGES},
        {View::FANS, OPT_VIEW_FANS},
        {View::TEMPERATURES, OPT_VIEW_TEMPERATURES},
        {View::FANS_TEMP, OPT_VIEW_FANS_TEMP},
    };
    for (const SelectCase& c : cases) {
        for (uint16_t before : {uint16_t(0), OPT_VIEW_MASK, uint16_t(OPT_VIEW_FANS | OPT_VIEW_FANS_TEMP)}) {
            const uint16_t after = ViewFlagsAfterSelect(uint16_t(OTHER_BITS | before), c.view);
            EXPECT_EQ(after, OTHER_BITS | c.viewBits) << "view " << int(c.view) << " from " << before;
        }
    }
}

struct ToggleCase {
    uint16_t before;
    USHORT group;
    uint16_t after;
};

TEST(ViewFlags, ToggleInvertsTheGroupBitAndClearsFansAndTemp) {
    const ToggleCase cases[] = {
        // From "All" to the group alone and back.
        {0, GRP_VOLTAGES, OPT_VIEW_VOLTAGES},
        {OPT_VIEW_VOLTAGES, GRP_VOLTAGES, 0},
        {0, GRP_FANS, OPT_VIEW_FANS},
        {OPT_VIEW_TEMPERATURES, GRP_TEMPERATURES, 0},
        // A box of "Fans & Temp" shows that box alone.
        {OPT_VIEW_FANS_TEMP, GRP_FANS, OPT_VIEW_FANS},
        {OPT_VIEW_FANS_TEMP, GRP_TEMPERATURES, OPT_VIEW_TEMPERATURES},
        // The other single-group bits stay as they are.
        {OPT_VIEW_VOLTAGES | OPT_VIEW_FANS, GRP_FANS, OPT_VIEW_VOLTAGES},
        {OPT_VIEW_VOLTAGES | OPT_VIEW_FANS_TEMP, GRP_TEMPERATURES, OPT_VIEW_VOLTAGES | OPT_VIEW_TEMPERATURES},
    };
    for (const ToggleCase& c : cases) {
        EXPECT_EQ(ViewFlagsAfterToggle(uint16_t(OTHER_BITS | c.before), c.group), OTHER_BITS | c.after)
            << "group " << c.group << " from " << c.before;
    }
}

}  // namespace
