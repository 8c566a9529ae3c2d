#include <gtest/gtest.h>

#include <string>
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

// Pixel art from rows of letters, top row first: '.' is transparent, any
// other letter an opaque colour of its own.
Bitmap Art(const std::vector<std::string>& rows) {
    Bitmap b(int(rows.empty() ? 0 : rows[0].size()), int(rows.size()), 0);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const char c = rows[size_t(y)][size_t(x)];
            b.Row(y)[x] = c == '.' ? 0 : Opaque(Pixel(0x010101u * unsigned(c)));
        }
    return b;
}

std::vector<std::string> Letters(const Bitmap& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x) {
            const Pixel p = b.Row(y)[x];
            row += AlphaOf(p) == 0 ? '.' : AlphaOf(p) == 0xFF ? char(p & 0xFF) : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

struct IconSizeCase {
    const char* name;
    std::vector<std::vector<std::string>> images;
    int size;
    std::vector<std::string> want;
};

class WholeStepIconTest : public ::testing::TestWithParam<IconSizeCase> {};

TEST_P(WholeStepIconTest, WholeStepsCentredNeverBlended) {
    const IconSizeCase& c = GetParam();
    std::vector<Bitmap> art;
    for (const auto& rows : c.images) art.push_back(Art(rows));
    std::vector<const Bitmap*> images;
    for (const Bitmap& b : art) images.push_back(&b);
    EXPECT_EQ(Letters(WholeStepIcon(images, c.size)), c.want);
}

const std::vector<std::string> TWO = {"ab", "cd"};
const std::vector<std::string> THREE = {"efg", "hij", "klm"};
const std::vector<std::string> FOUR = {"nopq", "rstu", "vwxy", "zABC"};

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeStepIconTest,
    ::testing::Values(IconSizeCase{"AsItIs", {TWO}, 2, {"ab", "cd"}},
                      IconSizeCase{"GrownTwice", {TWO}, 4, {"aabb", "aabb", "ccdd", "ccdd"}},
                      // 5 is no whole step of 2: grown twice, the odd pixel left transparent.
                      IconSizeCase{
                          "UnevenGrowsByTheStepThatFits", {TWO}, 5, {"aabb.", "aabb.", "ccdd.", "ccdd.", "....."}},
                      IconSizeCase{"UnevenIsCentred", {THREE}, 5, {".....", ".efg.", ".hij.", ".klm.", "....."}},
                      IconSizeCase{"NearestImageWins", {TWO, THREE}, 3, {"efg", "hij", "klm"}},
                      IconSizeCase{"AtATieTheLargerImageGrowsLess",
                                   {TWO, THREE},
                                   6,
                                   {"eeffgg", "eeffgg", "hhiijj", "hhiijj", "kkllmm", "kkllmm"}},
                      // Every second pixel, the lower-right one of each 2 x 2 square.
                      IconSizeCase{"ShrunkWhenEveryImageIsLarger", {FOUR}, 2, {"su", "AC"}},
                      IconSizeCase{"AtATieAnImageAsItIsBeatsOneShrunk", {FOUR, TWO}, 2, {"ab", "cd"}},
                      IconSizeCase{"TransparencyKept", {{".b", "c."}}, 4, {"..bb", "..bb", "cc..", "cc.."}},
                      IconSizeCase{"NoImage", {}, 16, {}}, IconSizeCase{"NoSize", {TWO}, 0, {}}),
    [](const ::testing::TestParamInfo<IconSizeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gfx
