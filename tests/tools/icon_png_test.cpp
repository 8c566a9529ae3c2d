// The icon theme's pictures: the icon resource's pixels at the theme's sizes.
#include <gtest/gtest.h>

#include "platform/pm/gfx/icon.h"
#include "resources/resources.h"
#include "tools/icon_png.h"

namespace {

using gfx::Bitmap;
using gfx::Pixel;

// Pixels read 0xAARRGGBB: the top byte is the opacity, so both colours here are fully opaque, and
// a plain 0 is transparent black.
constexpr Pixel RED = 0xFFFF0000u;
constexpr Pixel BLUE = 0xFF0000FFu;

Bitmap TwoByTwo(Pixel topLeft, Pixel topRight, Pixel bottomLeft, Pixel bottomRight) {
    Bitmap b(2, 2);
    b.Row(0)[0] = topLeft;
    b.Row(0)[1] = topRight;
    b.Row(1)[0] = bottomLeft;
    b.Row(1)[1] = bottomRight;
    return b;
}

TEST(ScaleByArea, WholeFactorsRepeatEachPixelExactly) {
    const Bitmap src = TwoByTwo(RED, BLUE, 0, 0x80102030u);
    // The output pixel (x, y) must equal source pixel (x / factor, y / factor): at factor 3,
    // columns 0 to 2 show source column 0 and columns 3 to 5 show column 1. The half-transparent
    // 0x80102030 must come back bit for bit, so weighting colour by opacity may not cost it a
    // rounding step.
    for (int factor : {1, 2, 3, 4}) {
        const Bitmap out = ScaleByArea(src, 2 * factor, 2 * factor);
        ASSERT_EQ(out.Width(), 2 * factor);
        ASSERT_EQ(out.Height(), 2 * factor);
        for (int y = 0; y < out.Height(); ++y)
            for (int x = 0; x < out.Width(); ++x)
                EXPECT_EQ(out.Row(y)[x], src.Row(y / factor)[x / factor]) << factor << ": " << x << "," << y;
    }
}

// Opacity is the plain mean, 3 * 255 / 4 = 191.25, stored as 0xBF. Colour is weighted by opacity,
// so the transparent quarter adds nothing and red stays 0xFF; an unweighted mean would give 0xBF
// there too.
TEST(ScaleByArea, TransparencyLowersOpacityButNeverDarkensColour) {
    // One transparent (black) quarter: the colour stays pure red.
    EXPECT_EQ(ScaleByArea(TwoByTwo(RED, RED, RED, 0), 1, 1).Row(0)[0], 0xBFFF0000u);
    // With no opacity at all the colour weights add up to zero, and the result has to be plain 0.
    EXPECT_EQ(ScaleByArea(TwoByTwo(0, 0, 0, 0), 1, 1).Row(0)[0], 0u);
    // Opaque halves mix evenly.
    EXPECT_EQ(ScaleByArea(TwoByTwo(RED, BLUE, RED, BLUE), 1, 1).Row(0)[0], 0xFF800080u);
}

// Each output pixel covers two thirds of a source pixel. The middle one spans 2/3 to 4/3, a third
// from each side, so red and blue are 127.5 each, rounded up to 0x80.
TEST(ScaleByArea, BetweenWholeFactorsNeighboursShareTheMiddle) {
    Bitmap src(2, 1);
    src.Row(0)[0] = RED;
    src.Row(0)[1] = BLUE;
    const Bitmap out = ScaleByArea(src, 3, 1);
    EXPECT_EQ(out.Row(0)[0], RED);
    EXPECT_EQ(out.Row(0)[1], 0xFF800080u);
    EXPECT_EQ(out.Row(0)[2], BLUE);
}

TEST(ScaleByArea, NothingToScaleGivesAnEmptyBitmap) {
    EXPECT_TRUE(ScaleByArea(Bitmap(), 4, 4).Empty());
    EXPECT_TRUE(ScaleByArea(TwoByTwo(RED, RED, RED, RED), 0, 4).Empty());
}

// Gives an empty bitmap when the icon has no image of that width.
Bitmap ResourceImage(int size) {
    for (const ICONIMAGE& image : iconMainTemplate.images)
        if (image.cx == size) return gfx::BitmapFromIcon(image.cx, image.cy, image.masks, image.colour);
    return {};
}

TEST(IconAtSize, TheThemeSizesComeFromTheProgramIcon) {
    const Bitmap image32 = ResourceImage(32);
    ASSERT_FALSE(image32.Empty());
    // 32, 64 and 128: the 32-pixel image, each pixel repeated.
    for (int size : {32, 64, 128}) {
        const Bitmap out = IconAtSize(iconMainTemplate, size);
        ASSERT_EQ(out.Width(), size);
        ASSERT_EQ(out.Height(), size);
        const int factor = size / 32;
        // Mismatches are counted, so a wrong picture fails once per size and not up to 128 * 128
        // times.
        int differences = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) differences += out.Row(y)[x] != image32.Row(y / factor)[x / factor];
        EXPECT_EQ(differences, 0) << size;
    }
    // 48: the 40-pixel image resampled; transparent corners, an opaque chip.
    const Bitmap out48 = IconAtSize(iconMainTemplate, 48);
    ASSERT_EQ(out48.Width(), 48);
    ASSERT_EQ(out48.Height(), 48);
    EXPECT_EQ(gfx::AlphaOf(out48.Row(0)[0]), 0);
    EXPECT_EQ(gfx::AlphaOf(out48.Row(47)[47]), 0);
    EXPECT_EQ(out48.Row(24)[24], ScaleByArea(ResourceImage(40), 48, 48).Row(24)[24]);
    EXPECT_EQ(gfx::AlphaOf(out48.Row(24)[24]), 255);
    EXPECT_EQ(gfx::AlphaOf(out48.Row(2)[24]), 0);  // above the back pins
}

TEST(IconAtSize, NoUsableImageOrSizeGivesAnEmptyBitmap) {
    EXPECT_TRUE(IconAtSize(iconMainTemplate, 0).Empty());
    EXPECT_TRUE(IconAtSize(ICONTEMPLATE{}, 32).Empty());
}

}  // namespace
