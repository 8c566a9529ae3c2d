// Geometry of the Wayland display: surface-relative pointer positions on the
// window system's rectangles, popup placement relative to the parent, the
// buffer scale a size can carry, and the buttons.
#include "platform/pm/display/wayland_place.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using pm::wayland::PlacePopup;
using pm::wayland::PopupPlacement;
using pm::wayland::ScreenPoint;
using pm::wayland::SurfaceToScreen;

TEST(WaylandPlace, SurfacePointsLandOnTheWindowSystemsRectangle) {
    struct Case {
        double sx, sy, factor;
        ScreenPoint want;
    };
    const gfx::Rect rect{100, 50, 238, 146};  // lower-left origin: top row 195
    for (const Case& c : {Case{0, 0, 1, {100, 195}}, Case{237, 145, 1, {337, 50}}, Case{10.7, 20.2, 1, {110, 175}},
                          Case{10, 20, 2, {120, 155}}, Case{-5, -3, 1, {95, 198}}, Case{4, 4, 1.5, {106, 189}}}) {
        EXPECT_EQ(SurfaceToScreen(rect, c.sx, c.sy, c.factor), c.want) << c.sx << "," << c.sy << " x" << c.factor;
    }
}

TEST(WaylandPlace, PopupsKeepTheirPlaceRelativeToTheParent) {
    const gfx::Rect parent{100, 400, 238, 146};  // its top edge is 546
    struct Case {
        gfx::Rect popup;
        double factor;
        PopupPlacement want;
    };
    const Case cases[] = {
        // Inside the parent: anchored where its corner is.
        {{150, 300, 130, 180}, 1, {50, 66, 0, 0, 130, 180}},
        // Beside the parent (a submenu): anchored on the last column, the
        // rest is the offset.
        {{400, 350, 130, 100}, 1, {237, 96, 63, 0, 130, 100}},
        // Above and left of it.
        {{90, 560, 40, 20}, 1, {0, 0, -10, -34, 40, 20}},
        // At scale 2, in logical units.
        {{150, 300, 130, 180}, 2, {25, 33, 0, 0, 65, 90}},
    };
    for (const Case& c : cases) {
        PopupPlacement p = PlacePopup(parent, c.popup, c.factor);
        EXPECT_EQ((std::array<int, 6>{p.anchorX, p.anchorY, p.offsetX, p.offsetY, p.width, p.height}),
                  (std::array<int, 6>{c.want.anchorX, c.want.anchorY, c.want.offsetX, c.want.offsetY, c.want.width,
                                      c.want.height}))
            << c.popup.x << "," << c.popup.y << " x" << c.factor;
    }
}

TEST(WaylandPlace, BuffersPaddedToWholeLogicalUnits) {
    EXPECT_EQ(pm::wayland::PaddedSize(476, 2), 476);
    EXPECT_EQ(pm::wayland::PaddedSize(477, 2), 478);
    EXPECT_EQ(pm::wayland::PaddedSize(477, 1), 477);
    EXPECT_EQ(pm::wayland::PaddedSize(301, 3), 303);
    EXPECT_EQ(pm::wayland::PaddedSize(300, 3), 300);
    EXPECT_EQ(pm::wayland::LogicalSize(300, 180), 200);  // 1.5
    EXPECT_EQ(pm::wayland::LogicalSize(238, 120), 238);
    EXPECT_EQ(pm::wayland::LogicalSize(1, 240), 1);
    EXPECT_EQ(pm::wayland::LogicalSize(238, 0), 238);
}

TEST(WaylandPlace, ButtonsOfTheKernelsCodes) {
    EXPECT_EQ(pm::wayland::TranslateButton(0x110), 1);
    EXPECT_EQ(pm::wayland::TranslateButton(0x111), 2);
    EXPECT_EQ(pm::wayland::TranslateButton(0x112), 3);
    EXPECT_EQ(pm::wayland::TranslateButton(0x113), 0);
}

}  // namespace
