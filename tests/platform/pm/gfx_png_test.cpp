/*
 * Checks the PNG writer by taking its output apart independently: the file is split into chunks,
 * the image data is unpacked with zlib, and each pixel is compared with the bitmap it came from. A
 * second test covers the cases in which writing must report failure.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/pm/gfx/png.h"
#include "tests/support/test_files.h"

namespace gfx {
namespace {

uint32_t Be32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // The cast keeps bytes above 0x7F from being sign-extended. The caller makes sure that four
    // bytes are there.
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | uint8_t(bytes[at + i]);
    return v;
}

struct PngChunk {
    std::string type;
    std::string data;
};

// The chunks of a PNG file in order; fails the test on a bad signature,
// a chunk running past the end or a wrong CRC.
std::vector<PngChunk> Chunks(const std::string& file) {
    std::vector<PngChunk> chunks;
    EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    for (size_t pos = 8; pos < file.size();) {
        // Twelve bytes is the least a chunk takes: length, type and CRC, four each. Passing this
        // check also keeps the subtraction below from wrapping around.
        if (pos + 12 > file.size()) {
            ADD_FAILURE() << "a chunk header runs past the end at " << pos;
            break;
        }
        uint32_t len = Be32(file, pos);
        if (len > file.size() - pos - 12) {
            ADD_FAILURE() << "a chunk runs past the end at " << pos;
            break;
        }
        const auto* typed = reinterpret_cast<const Bytef*>(file.data() + pos + 4);
        // The CRC covers the type and the data but not the length field, hence the start at pos +
        // 4 and the extra 4 bytes.
        EXPECT_EQ(uint32_t(crc32(0, typed, len + 4)), Be32(file, pos + 8 + len)) << "CRC of the chunk at " << pos;
        chunks.push_back({file.substr(pos + 4, 4), file.substr(pos + 8, len)});
        pos += 12 + size_t(len);
    }
    return chunks;
}

TEST(GfxPng, WritesEachPixelAsRgbaScanlinesWithNoFilter) {
    test_support::ScratchDir scratch("gfx_png");
    Bitmap b(7, 5);
    // Alpha, red and green vary by different steps and blue is constant, so swapped channels or
    // colours multiplied by alpha would show.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            b.Row(y)[x] = (uint32_t(x * 36) << 24) | (uint32_t(y * 50) << 16) | (uint32_t(x * 30) << 8) | 0x5A;
    std::string path = scratch.File("written.png");
    ASSERT_TRUE(WritePng(b, path));

    std::vector<PngChunk> chunks = Chunks(test_support::ReadFile(path));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_EQ(chunks[2].data, "");
    // 7 x 5, 8 bits, RGBA, deflate, filter method 0, no interlace.
    EXPECT_EQ(chunks[0].data, std::string("\0\0\0\7\0\0\0\5\x08\x06\0\0\0", 13));

    // Each row is one filter byte and 7 pixels of 4 bytes, so 5 rows take 145 bytes.
    std::string raw(5 * (1 + 7 * 4), '\0');
    uLongf rawSize = uLongf(raw.size());
    const std::string& packed = chunks[1].data;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                         uLong(packed.size())),
              Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    for (int y = 0; y < 5; ++y) {
        const char* line = raw.data() + y * (1 + 7 * 4);
        EXPECT_EQ(line[0], 0) << "filter of row " << y;
        for (int x = 0; x < 7; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(line + 1 + 4 * x);
            // The file stores R, G, B, A, while a Pixel has alpha in its top byte.
            Pixel argb = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            EXPECT_EQ(argb, b.Row(y)[x]) << x << "," << y;
        }
    }
}

TEST(GfxPng, WriteFailsCleanly) {
    test_support::ScratchDir scratch("gfx_png");
    EXPECT_FALSE(WritePng(Bitmap(2, 2), "/nonexistent-dir/x.png"));
    EXPECT_FALSE(WritePng(Bitmap(), scratch.File("empty.png")));
}

}  // namespace
}  // namespace gfx
