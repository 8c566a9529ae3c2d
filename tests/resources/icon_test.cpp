// The program icon: two images in the resource form, a green chip with a dark
// centre on a transparent background.
#include <gtest/gtest.h>

#include <array>

#include "platform/pm/gfx/icon.h"
#include "resources/resources.h"

namespace {

size_t MaskPitch(int cx) { return ((size_t(cx) + 31) / 32) * 4; }
size_t ColourPitch(int cx) { return ((size_t(cx) * 3 + 3) / 4) * 4; }

// Pixel (x, y) with y from the bottom row.
bool Transparent(const ICONIMAGE& img, int x, int y) {
    const size_t pitch = MaskPitch(img.cx);
    const uint8_t andByte = img.masks[(size_t(img.cy) + size_t(y)) * pitch + size_t(x) / 8];
    const uint8_t xorByte = img.masks[size_t(y) * pitch + size_t(x) / 8];
    const uint8_t bit = uint8_t(0x80 >> (x % 8));
    EXPECT_EQ(xorByte & bit, 0) << "no screen-inverting pixels at " << x << "," << y;
    return (andByte & bit) != 0;
}

std::array<int, 3> Rgb(const ICONIMAGE& img, int x, int y) {
    const size_t at = size_t(y) * ColourPitch(img.cx) + size_t(x) * 3;
    return {img.colour[at + 2], img.colour[at + 1], img.colour[at]};
}

TEST(IconMain, HasA32AndA40PixelImageWithCentredHotspots) {
    ASSERT_EQ(iconMainTemplate.images.size(), 2u);
    const int sizes[] = {32, 40};
    for (size_t i = 0; i < 2; ++i) {
        const ICONIMAGE& img = iconMainTemplate.images[i];
        EXPECT_EQ(img.cx, sizes[i]);
        EXPECT_EQ(img.cy, sizes[i]);
        EXPECT_EQ(img.xHotspot, sizes[i] / 2);
        EXPECT_EQ(img.yHotspot, sizes[i] / 2);
        EXPECT_EQ(img.masks.size(), MaskPitch(img.cx) * size_t(img.cy) * 2);
        EXPECT_EQ(img.colour.size(), ColourPitch(img.cx) * size_t(img.cy));
    }
}

class IconImage : public testing::TestWithParam<size_t> {};

TEST_P(IconImage, CornersAreTransparentCentreIsDarkBodyIsGreen) {
    const ICONIMAGE& img = iconMainTemplate.images[GetParam()];
    const int n = img.cx;
    for (auto [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}}) {
        EXPECT_TRUE(Transparent(img, x, y)) << x << "," << y;
    }
    // The centre of the chip (a little above the image centre, where the top
    // face lies) is opaque and dark.
    const int cx = n / 2;
    const int cy = n * 56 / 100;
    ASSERT_FALSE(Transparent(img, cx, cy));
    const auto centre = Rgb(img, cx, cy);
    EXPECT_LT(centre[0] + centre[1] + centre[2], 3 * 64);

    int opaque = 0;
    int green = 0;
    int transparent = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (Transparent(img, x, y)) {
                ++transparent;
                continue;
            }
            ++opaque;
            const auto c = Rgb(img, x, y);
            if (c[1] > c[0] + 40 && c[1] > c[2] + 40) ++green;
        }
    }
    EXPECT_GT(transparent, n * n / 5) << "the background shows through";
    EXPECT_GT(green, opaque / 3) << "mostly a green chip";
    // The top face is green on both sides of the dark centre.
    const auto left = Rgb(img, n * 22 / 100, cy);
    const auto right = Rgb(img, n * 78 / 100, cy);
    EXPECT_GT(left[1], left[0] + 40);
    EXPECT_GT(right[1], right[0] + 40);
}

// The painter reads the same images: transparent corners, a dark opaque centre.
TEST_P(IconImage, ThePainterDecodesItTheSameWay) {
    const ICONIMAGE& img = iconMainTemplate.images[GetParam()];
    const gfx::Bitmap bitmap = gfx::BitmapFromIcon(img.cx, img.cy, img.masks, img.colour);
    ASSERT_EQ(bitmap.Width(), img.cx);
    ASSERT_EQ(bitmap.Height(), img.cy);
    const int n = img.cx;
    // Bitmap rows count from the top; icon rows from the bottom.
    auto at = [&](int x, int y) { return bitmap.Row(n - 1 - y)[x]; };
    EXPECT_EQ(gfx::AlphaOf(at(0, 0)), 0);
    EXPECT_EQ(gfx::AlphaOf(at(n - 1, n - 1)), 0);
    const gfx::Pixel centre = at(n / 2, n * 56 / 100);
    EXPECT_EQ(gfx::AlphaOf(centre), 0xFF);
    const auto c = Rgb(img, n / 2, n * 56 / 100);
    EXPECT_EQ(centre & 0x00FFFFFFu, gfx::Rgb(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])));
}

INSTANTIATE_TEST_SUITE_P(BothSizes, IconImage, testing::Values(0u, 1u));

}  // namespace
