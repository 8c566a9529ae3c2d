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
}

// The compositor's preferred scale in 120ths: the buffer is shown one to one
// on the screen's pixels (no stretching, so text keeps its edges). The
// viewport's destination is the picture in logical units rounded up, and
// the buffer exactly that destination at the scale, the picture in its
// corner. Without a fractional scale the buffer carries the output scale.
TEST(WaylandPlace, FractionalScaleShowsBufferPixelsOneToOne) {
    using pm::wayland::ScaleSurface;
    using pm::wayland::SurfaceScaling;
    struct Case {
        int width, height, scale120, outputScale;
        SurfaceScaling want;
    };
    const Case cases[] = {
        // 1.5: 357 x 219 pixels are 238 x 146 logical units, exactly.
        {357, 219, 180, 2, {357, 219, 1, true, 238, 146}},
        // 1.5, not a whole number of units: 159 units are 238.5 pixels, so
        // the buffer is 239 wide (the compositor rounds the same way); 98
        // units high are 147 pixels.
        {238, 146, 180, 1, {239, 147, 1, true, 159, 98}},
        {238, 146, 120, 1, {238, 146, 1, true, 238, 146}},  // 1
        {595, 365, 300, 3, {595, 365, 1, true, 238, 146}},  // 2.5
        {596, 365, 300, 3, {598, 365, 1, true, 239, 146}},  // 2.5, a remainder
        {476, 292, 240, 2, {476, 292, 1, true, 238, 146}},  // 2
        {1, 1, 300, 1, {3, 3, 1, true, 1, 1}},              // never below one unit
        {238, 146, 0, 1, {238, 146, 1, false, 238, 146}},   // no fractional scale
        {477, 293, 0, 2, {478, 294, 2, false, 239, 147}},   // whole output scale
        {0, 0, 0, 1, {1, 1, 1, false, 1, 1}},
    };
    for (const Case& c : cases) {
        const SurfaceScaling got = ScaleSurface(c.width, c.height, c.scale120, c.outputScale);
        EXPECT_EQ(got, c.want) << c.width << "x" << c.height << " at " << c.scale120 << "/120, output " << c.outputScale
                               << ": buffer " << got.bufferWidth << "x" << got.bufferHeight << " scale "
                               << got.bufferScale << ", logical " << got.logicalWidth << "x" << got.logicalHeight;
        if (c.scale120 > 0) {
            // The destination at the scale is the buffer, to the pixel.
            EXPECT_EQ((got.logicalWidth * c.scale120 + 60) / 120, got.bufferWidth);
            EXPECT_EQ((got.logicalHeight * c.scale120 + 60) / 120, got.bufferHeight);
            EXPECT_GE(got.bufferWidth, c.width);
        }
    }
}

TEST(WaylandPlace, ButtonsOfTheKernelsCodes) {
    EXPECT_EQ(pm::wayland::TranslateButton(0x110), 1);
    EXPECT_EQ(pm::wayland::TranslateButton(0x111), 2);
    EXPECT_EQ(pm::wayland::TranslateButton(0x112), 3);
    EXPECT_EQ(pm::wayland::TranslateButton(0x113), 0);
}

}  // namespace
