#include "platform/pm/gfx/icon.h"

namespace gfx {

Bitmap BitmapFromIcon(int cx, int cy, std::span<const uint8_t> masks, std::span<const uint8_t> colour) {
    if (cx <= 0 || cy <= 0) return {};
    const size_t maskStride = (size_t(cx) + 31) / 32 * 4;
    const size_t colourStride = (size_t(cx) * 3 + 3) / 4 * 4;
    if (masks.size() < maskStride * size_t(cy) * 2 || colour.size() < colourStride * size_t(cy)) return {};
    auto bit = [&](size_t row, int x) { return (masks[row * maskStride + size_t(x) / 8] >> (7 - x % 8)) & 1; };

    Bitmap out(cx, cy);
    for (int y = 0; y < cy; ++y) {         // y counts rows from the bottom
        Pixel* row = out.Row(cy - 1 - y);  // memory rows run from the top
        for (int x = 0; x < cx; ++x) {
            int xorBit = bit(size_t(y), x);
            int andBit = bit(size_t(cy) + size_t(y), x);
            if (andBit == 0) {
                const uint8_t* bgr = &colour[size_t(y) * colourStride + size_t(x) * 3];
                row[x] = Opaque(Rgb(bgr[2], bgr[1], bgr[0]));
            } else {
                row[x] = xorBit ? Opaque(BLACK) : 0;
            }
        }
    }
    return out;
}

}  // namespace gfx
