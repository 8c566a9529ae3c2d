#include "platform/pm/gfx/png.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace gfx {

namespace {

constexpr std::array<uint8_t, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

uint32_t GetBe32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    PutBe32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
    PutBe32(out, uint32_t(crc));
}

uint8_t Paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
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
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
            raw.push_back(uint8_t(p >> 24));
        }
    }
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
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

bool ReadPng(const std::string& path, Bitmap& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < SIGNATURE.size() || !std::equal(SIGNATURE.begin(), SIGNATURE.end(), file.begin())) return false;

    uint32_t w = 0, h = 0;
    int depth = 0, colourType = -1, interlace = 0;
    std::vector<uint8_t> packed;
    std::vector<Pixel> palette;  // ARGB
    bool sawEnd = false;
    for (size_t pos = SIGNATURE.size(); pos + 12 <= file.size();) {
        uint32_t len = GetBe32(&file[pos]);
        if (len > file.size() - pos - 12) return false;
        const uint8_t* type = &file[pos + 4];
        const uint8_t* data = &file[pos + 8];
        if (uint32_t(crc32(0, type, len + 4)) != GetBe32(data + len)) return false;
        if (std::memcmp(type, "IHDR", 4) == 0 && len == 13) {
            w = GetBe32(data);
            h = GetBe32(data + 4);
            depth = data[8];
            colourType = data[9];
            interlace = data[12];
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            for (uint32_t i = 0; i + 3 <= len; i += 3) {
                palette.push_back(0xFF000000u | (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2]);
            }
        } else if (std::memcmp(type, "tRNS", 4) == 0 && colourType == 3) {
            for (uint32_t i = 0; i < len && i < palette.size(); ++i) {
                palette[i] = (palette[i] & 0x00FFFFFFu) | (uint32_t(data[i]) << 24);
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            packed.insert(packed.end(), data, data + len);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            sawEnd = true;
            break;
        }
        pos += 12 + size_t(len);
    }
    if (!sawEnd || w == 0 || h == 0 || w > 16384 || h > 16384 || interlace != 0) return false;

    int channels;
    switch (colourType) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey + alpha
    case 6: channels = 4; break;  // RGBA
    default: return false;
    }
    bool depthOk = depth == 8 || (colourType == 3 && (depth == 1 || depth == 2 || depth == 4));
    if (!depthOk) return false;

    const size_t bitsPerPixel = size_t(channels) * size_t(depth);
    const size_t stride = (size_t(w) * bitsPerPixel + 7) / 8;
    const size_t bpp = std::max<size_t>(1, bitsPerPixel / 8);  // filter distance
    std::vector<uint8_t> raw(size_t(h) * (stride + 1));
    uLongf rawSize = uLongf(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), uLong(packed.size())) != Z_OK || rawSize != raw.size())
        return false;

    std::vector<uint8_t> prev(stride, 0), cur(stride);
    out.Resize(int(w), int(h));
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* line = &raw[size_t(y) * (stride + 1)];
        uint8_t filter = line[0];
        for (size_t i = 0; i < stride; ++i) {
            int a = i >= bpp ? cur[i - bpp] : 0;
            int b = prev[i];
            int c = i >= bpp ? prev[i - bpp] : 0;
            int v = line[1 + i];
            switch (filter) {
            case 0: break;
            case 1: v += a; break;
            case 2: v += b; break;
            case 3: v += (a + b) / 2; break;
            case 4: v += Paeth(a, b, c); break;
            default: return false;
            }
            cur[i] = uint8_t(v);
        }
        Pixel* row = out.Row(int(y));
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = &cur[size_t(x) * size_t(channels)];
            switch (colourType) {
            case 0: row[x] = 0xFF000000u | (uint32_t(p[0]) * 0x010101u); break;
            case 2: row[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; break;
            case 4: row[x] = (uint32_t(p[1]) << 24) | (uint32_t(p[0]) * 0x010101u); break;
            case 6: row[x] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; break;
            case 3: {
                size_t bit = size_t(x) * size_t(depth);
                unsigned index = (cur[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                if (index >= palette.size()) return false;
                row[x] = palette[index];
                break;
            }
            }
        }
        std::swap(prev, cur);
    }
    return true;
}

}  // namespace gfx
