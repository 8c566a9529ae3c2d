#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pm/gfx/png.h"
#include "tests/support/test_files.h"

namespace gfx {
namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::string bytes = test_support::ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Be32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

void Chunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data) {
    Be32(file, uint32_t(data.size()));
    size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    Be32(file, uint32_t(crc32(0, file.data() + start, uInt(file.size() - start))));
}

// A PNG assembled here from scanlines already carrying their filter bytes.
std::vector<uint8_t> MakePng(uint32_t w, uint32_t h, uint8_t depth, uint8_t type, const std::vector<uint8_t>& scanlines,
                             const std::vector<uint8_t>& plte = {}) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Be32(ihdr, w);
    Be32(ihdr, h);
    ihdr.insert(ihdr.end(), {depth, type, 0, 0, 0});
    Chunk(file, "IHDR", ihdr);
    if (!plte.empty()) Chunk(file, "PLTE", plte);
    uLongf size = compressBound(uLong(scanlines.size()));
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, scanlines.data(), uLong(scanlines.size()));
    packed.resize(size);
    Chunk(file, "IDAT", packed);
    Chunk(file, "IEND", {});
    return file;
}

TEST(GfxPng, WrittenFileReadsBackWithAlpha) {
    test_support::ScratchDir scratch("gfx_png");
    Bitmap b(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            b.Row(y)[x] = (uint32_t(x * 36) << 24) | (uint32_t(y * 50) << 16) | (uint32_t(x * 30) << 8) | 0x5A;
    std::string path = scratch.File("roundtrip.png");
    ASSERT_TRUE(WritePng(b, path));
    std::vector<uint8_t> bytes = ReadAll(path);
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    Bitmap back;
    ASSERT_TRUE(ReadPng(path, back));
    ASSERT_EQ(back.Width(), 7);
    ASSERT_EQ(back.Height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(back.Row(y)[x], b.Row(y)[x]) << x << "," << y;
}

TEST(GfxPng, ReadsEveryFilterType) {
    test_support::ScratchDir scratch("gfx_png");
    // Two RGB pixels per row; row k uses filter k. Expected pixels are fixed
    // below and the filtered bytes are derived from them by hand.
    // Pixels: row0 (10,20,30) (40,50,60); every further row adds 5 to each byte.
    std::vector<std::vector<uint8_t>> px;
    for (int r = 0; r < 5; ++r)
        px.push_back({uint8_t(10 + 5 * r), uint8_t(20 + 5 * r), uint8_t(30 + 5 * r), uint8_t(40 + 5 * r),
                      uint8_t(50 + 5 * r), uint8_t(60 + 5 * r)});
    std::vector<uint8_t> lines;
    for (int r = 0; r < 5; ++r) {
        lines.push_back(uint8_t(r));
        for (int i = 0; i < 6; ++i) {
            int a = i >= 3 ? px[r][i - 3] : 0;
            int b = r > 0 ? px[r - 1][i] : 0;
            int c = (r > 0 && i >= 3) ? px[r - 1][i - 3] : 0;
            int pred = 0;
            if (r == 1) pred = a;
            if (r == 2) pred = b;
            if (r == 3) pred = (a + b) / 2;
            if (r == 4) {
                int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            }
            lines.push_back(uint8_t(px[r][i] - pred));
        }
    }
    std::string path = scratch.File("filters.png");
    WriteAll(path, MakePng(2, 5, 8, 2, lines));
    Bitmap out;
    ASSERT_TRUE(ReadPng(path, out));
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(out.Row(r)[0], 0xFF000000u | (uint32_t(px[r][0]) << 16) | (uint32_t(px[r][1]) << 8) | px[r][2]) << r;
        EXPECT_EQ(out.Row(r)[1], 0xFF000000u | (uint32_t(px[r][3]) << 16) | (uint32_t(px[r][4]) << 8) | px[r][5]) << r;
    }
}

TEST(GfxPng, ReadsPalettedTwoBitImage) {
    test_support::ScratchDir scratch("gfx_png");
    // Four pixels of 2 bits: indices 0, 1, 2, 3 -> one byte 0b00011011.
    std::string path = scratch.File("palette.png");
    WriteAll(path, MakePng(4, 1, 2, 3, {0, 0x1B}, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    Bitmap out;
    ASSERT_TRUE(ReadPng(path, out));
    EXPECT_EQ(out.Row(0)[0], 0xFF000000u);
    EXPECT_EQ(out.Row(0)[1], 0xFFFF0000u);
    EXPECT_EQ(out.Row(0)[2], 0xFF00FF00u);
    EXPECT_EQ(out.Row(0)[3], 0xFF0000FFu);
    // An index past the palette is refused.
    WriteAll(path, MakePng(4, 1, 2, 3, {0, 0x1B}, {0, 0, 0, 255, 0, 0}));
    EXPECT_FALSE(ReadPng(path, out));
}

TEST(GfxPng, RejectsDamagedOrMissingFiles) {
    test_support::ScratchDir scratch("gfx_png");
    Bitmap b(3, 3, 0xFF123456), out;
    std::string path = scratch.File("damaged.png");
    ASSERT_TRUE(WritePng(b, path));
    std::vector<uint8_t> good = ReadAll(path);

    std::vector<uint8_t> badCrc = good;
    badCrc[20] ^= 1;  // inside IHDR's data
    WriteAll(path, badCrc);
    EXPECT_FALSE(ReadPng(path, out));

    std::vector<uint8_t> cut(good.begin(), good.end() - 20);
    WriteAll(path, cut);
    EXPECT_FALSE(ReadPng(path, out));

    WriteAll(path, {'n', 'o', 't', ' ', 'p', 'n', 'g', '!', 0, 0, 0});
    EXPECT_FALSE(ReadPng(path, out));

    EXPECT_FALSE(ReadPng(path, out));
}

TEST(GfxPng, WriteFailsCleanly) {
    test_support::ScratchDir scratch("gfx_png");
    EXPECT_FALSE(WritePng(Bitmap(2, 2), "/nonexistent-dir/x.png"));
    EXPECT_FALSE(WritePng(Bitmap(), scratch.File("empty.png")));
}

}  // namespace
}  // namespace gfx
