/*
 * Encodes a bitmap as a PNG entirely in memory and then writes it out in one go. The pixels are
 * unpacked into raw scanlines, compressed with zlib and wrapped, between a header and an end
 * chunk, by PutChunk, which adds length and checksum. Compression finishes before the path is
 * opened, so a failure there leaves an existing file untouched.
 */
#include "platform/pm/gfx/png.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <vector>

namespace gfx {

namespace {

constexpr std::array<uint8_t, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores integers with the highest byte first, whatever the byte order of the machine: 258
// becomes 0, 0, 1, 2.
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    PutBe32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, which is why start is taken
    // after the length was written.
    uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
    PutBe32(out, uint32_t(crc));
}

}  // namespace

bool WritePng(const Bitmap& bitmap, const std::string& path) {
    if (bitmap.Empty()) return false;
    const int w = bitmap.Width(), h = bitmap.Height();
    // Raw scanlines, each led by filter type 0, pixels as R, G, B, A.
    std::vector<uint8_t> raw;
    raw.reserve(size_t(h) * (1 + size_t(w) * 4));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        const Pixel* row = bitmap.Row(y);
        for (int x = 0; x < w; ++x) {
            Pixel p = row[x];
            // A Pixel holds alpha in its top byte, then red, green and blue, so the shifts reorder
            // it to the file's R, G, B, A.
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
            raw.push_back(uint8_t(p >> 24));
        }
    }
    // The bound is the worst case for this input. compress2 takes packedSize as the room available
    // and overwrites it with the bytes used, to which the buffer is then cut.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, uint32_t(w));
    PutBe32(ihdr, uint32_t(h));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filter 0, no interlace

    std::vector<uint8_t> file(SIGNATURE.begin(), SIGNATURE.end());
    PutChunk(file, "IHDR", ihdr);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // Closing flushes buffered data and can fail on a full disk, so its result counts too. It
    // stands first in the condition so that the file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace gfx
