// Registered icons: the image a caller is handed stays its own when the id
// is registered again, and the new registration serves later lookups.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pm/gfx/bitmap.h"
#include "platform/pm/gfx/color.h"
#include "platform/pm/pm.h"
#include "platform/pm/pm_internal.h"

namespace {

constexpr HMODULE MODULE = 0x7E57;
constexpr ULONG ICON_ID = 42;

// A one-colour icon of size x size pixels: both masks clear (all colour),
// colour rows B, G, R padded to 4 bytes.
struct SolidIcon {
    SolidIcon(int size, uint8_t b, uint8_t g, uint8_t r) {
        const size_t maskRow = size_t((size + 31) / 32 * 4), colourRow = size_t((size * 3 + 3) / 4 * 4);
        masks.assign(maskRow * size_t(size) * 2, 0);
        colour.assign(colourRow * size_t(size), 0);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                uint8_t* p = colour.data() + size_t(y) * colourRow + size_t(x) * 3;
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        image.cx = SHORT(size);
        image.cy = SHORT(size);
        image.masks = masks;
        image.colour = colour;
        tmpl.images = std::span<const ICONIMAGE>(&image, 1);
    }
    std::vector<uint8_t> masks, colour;
    ICONIMAGE image;
    ICONTEMPLATE tmpl;
};

TEST(PmResources, AnIconImageHandedOutOutlivesItsReplacement) {
    static const SolidIcon red(16, 0, 0, 0xFF), blue(8, 0xFF, 0, 0);
    WinRegisterIconResource(MODULE, ICON_ID, &red.tmpl);
    std::shared_ptr<const gfx::Bitmap> held = pm::IconBitmap(MODULE, ICON_ID, 16);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->Width(), 16);
    EXPECT_EQ(held->Row(0)[0], gfx::Opaque(gfx::RED));

    WinRegisterIconResource(MODULE, ICON_ID, &blue.tmpl);
    // The image held before is whole (the replaced entry's images went).
    EXPECT_EQ(held->Width(), 16);
    EXPECT_EQ(held->Row(15)[15], gfx::Opaque(gfx::RED));
    std::shared_ptr<const gfx::Bitmap> now = pm::IconBitmap(MODULE, ICON_ID, 16);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->Width(), 8);
    EXPECT_EQ(now->Row(0)[0], gfx::Opaque(gfx::Rgb(0, 0, 0xFF)));
    EXPECT_EQ(pm::IconBitmap(MODULE, ICON_ID + 1, 16), nullptr);
}

}  // namespace
