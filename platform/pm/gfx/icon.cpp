/*
 * Decodes icon images stored as masks plus colour rows into ARGB bitmaps, and picks and scales one
 * of several such bitmaps to a square size without mixing pixels. For scaling, each usable image
 * is first described as a Fit, a borrowed image with a whole grow or shrink step, and the fits are
 * compared before a single pixel is copied. The winner is then sampled into a transparent square.
 */
#include "platform/pm/gfx/icon.h"

#include <algorithm>

namespace gfx {

Bitmap BitmapFromIcon(int cx, int cy, std::span<const uint8_t> masks, std::span<const uint8_t> colour) {
    if (cx <= 0 || cy <= 0) return {};
    // Both strides round a row up to whole 4-byte groups: 33 pixels take 8 mask bytes, and their
    // 99 colour bytes become 100.
    const size_t maskStride = (size_t(cx) + 31) / 32 * 4;
    const size_t colourStride = (size_t(cx) * 3 + 3) / 4 * 4;
    if (masks.size() < maskStride * size_t(cy) * 2 || colour.size() < colourStride * size_t(cy)) return {};
    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right by 5.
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

namespace {

// An image drawn at a whole step: grown (grow > 1), as it is (1) or shrunk
// to every shrink-th pixel (shrink > 1).
struct Fit {
    // Borrowed, so the bitmap must outlive the Fit; null means that no image has been chosen yet.
    const Bitmap* image = nullptr;
    int grow = 1, shrink = 1;
    int Width() const { return image->Width() * grow / shrink; }
    int Height() const { return image->Height() * grow / shrink; }
};

// Needs a non-empty image, since the longer side divides. At size 40 a 16-pixel image grows by 2
// to 32. At size 16 a 40-pixel one shrinks by (40 + 15) / 16 = 3 to 13; rounding the step up keeps
// it inside the square.
Fit FitInto(const Bitmap& image, int size) {
    Fit f{&image};
    const int longer = std::max(image.Width(), image.Height());
    if (longer <= size) {
        f.grow = size / longer;
    } else {
        f.shrink = (longer + size - 1) / size;
    }
    return f;
}

bool Better(const Fit& a, const Fit& b) {
    const int areaA = a.Width() * a.Height(), areaB = b.Width() * b.Height();
    if (areaA != areaB) return areaA > areaB;
    if ((a.shrink > 1) != (b.shrink > 1)) return a.shrink == 1;
    return a.image->Width() > b.image->Width();
}

}  // namespace

Bitmap WholeStepIcon(const std::vector<const Bitmap*>& images, int size) {
    if (size < 1) return {};
    Fit best;
    for (const Bitmap* image : images) {
        if (!image || image->Empty()) continue;
        const Fit f = FitInto(*image, size);
        if (!best.image || Better(f, best)) best = f;
    }
    if (!best.image) return {};
    Bitmap out(size, size, 0);
    const int w = best.Width(), h = best.Height();
    // An odd remainder goes to the right and bottom: 13 pixels in 16 leave 1 on the left and 2 on
    // the right.
    const int left = (size - w) / 2, top = (size - h) / 2;
    for (int y = 0; y < h; ++y) {
        // A shrunk image keeps the middle pixel of each n x n square.
        const int sy = y * best.shrink / best.grow + best.shrink / 2;
        const Pixel* src = best.image->Row(std::min(sy, best.image->Height() - 1));
        Pixel* row = out.Row(top + y);
        for (int x = 0; x < w; ++x) {
            // With shrink 3, x = 0, 1, 2 reads columns 1, 4, 7; with grow 2, x = 0 to 3 reads 0,
            // 0, 1, 1.
            const int sx = x * best.shrink / best.grow + best.shrink / 2;
            row[left + x] = src[std::min(sx, best.image->Width() - 1)];
        }
    }
    return out;
}

}  // namespace gfx
