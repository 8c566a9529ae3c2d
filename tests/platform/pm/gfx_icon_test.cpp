#include <gtest/gtest.h>

#include <vector>

#include "platform/pm/gfx/canvas.h"
#include "platform/pm/gfx/icon.h"

namespace gfx {
namespace {

// A 2 x 2 icon: masks one bit per pixel, rows bottom-up, padded to 4 bytes;
// the XOR rows first, then the AND rows. Colour rows are B, G, R padded to 4.
TEST(GfxIcon, MasksSelectColourTransparencyAndInversion) {
    std::vector<uint8_t> masks = {
        0x00, 0, 0, 0,  // XOR bottom row: 0 0
        0x40, 0, 0, 0,  // XOR top row:    0 1
        0x00, 0, 0, 0,  // AND bottom row: 0 0  -> both colour
        0xC0, 0, 0, 0,  // AND top row:    1 1  -> transparent, inverted
    };
    std::vector<uint8_t> colour = {
        0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0, 0,  // bottom: green, red
        0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0, 0,  // top: (blue), (blue) - masked away
    };
    Bitmap icon = BitmapFromIcon(2, 2, masks, colour);
    ASSERT_EQ(icon.Width(), 2);
    ASSERT_EQ(icon.Height(), 2);
    EXPECT_EQ(icon.Row(1)[0], Opaque(0x00FF00));  // bottom-left
    EXPECT_EQ(icon.Row(1)[1], Opaque(0xFF0000));
    EXPECT_EQ(AlphaOf(icon.Row(0)[0]), 0);     // transparent
    EXPECT_EQ(icon.Row(0)[1], Opaque(BLACK));  // inversion drawn black

    Bitmap screen(4, 4, Opaque(WHITE));
    Canvas(screen).DrawBitmap(1, 1, icon);
    Canvas c(screen);
    EXPECT_EQ(c.ColorAt(1, 2), WHITE);  // transparent pixel shows the background
    EXPECT_EQ(c.ColorAt(2, 1), 0xFF0000u);
}

TEST(GfxIcon, ShortDataGivesEmptyBitmap) {
    std::vector<uint8_t> masks(8 * 2 * 32 / 8 - 1), colour(32 * 32 * 3);
    EXPECT_TRUE(BitmapFromIcon(32, 32, masks, colour).Empty());
    masks.resize(4 * 32 * 2);
    EXPECT_FALSE(BitmapFromIcon(32, 32, masks, colour).Empty());
    colour.pop_back();
    EXPECT_TRUE(BitmapFromIcon(32, 32, masks, colour).Empty());
}

}  // namespace
}  // namespace gfx
