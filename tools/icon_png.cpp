/*
 * Scales bitmaps by area and picks the icon image to scale from. Cover works out, for one axis,
 * which source cells a destination cell overlaps and by how much; ScaleByArea multiplies the row
 * and column weights and averages the pixels with them. IconAtSize chooses the source image and
 * hands it to ScaleByArea even when the factor is a whole number, since the weights then repeat
 * pixels exactly.
 */
#include "tools/icon_png.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/pm/gfx/icon.h"

namespace {

// How much of source cell k (of count) the destination cell d (of wanted)
// covers, for every source cell it touches: the weights of one axis.
struct Span {
    int first = 0;
    std::vector<double> weights;
};

// Example with 2 source cells spread over 3: cell 1 runs from 2 to 4 in thirds, so it takes 1/3 of
// source cell 0 and 1/3 of source cell 1. The weights add up to count/wanted, not to 1, so the
// caller must divide by the total.
Span Cover(int d, int wanted, int count) {
    // In units of 1/wanted source cells, so integer factors stay exact.
    const long start = long(d) * count, end = long(d + 1) * count;
    Span span;
    span.first = int(start / wanted);
    for (long k = span.first; k * wanted < end && k < count; ++k) {
        const long lo = std::max(start, k * wanted), hi = std::min(end, (k + 1) * wanted);
        span.weights.push_back(double(hi - lo) / double(wanted));
    }
    return span;
}

}  // namespace

gfx::Bitmap ScaleByArea(const gfx::Bitmap& src, int width, int height) {
    if (src.Empty() || width <= 0 || height <= 0) return {};
    std::vector<Span> columns(size_t(width), Span{});
    // The column spans are the same for every row, so they are computed once.
    for (int x = 0; x < width; ++x) columns[size_t(x)] = Cover(x, width, src.Width());
    gfx::Bitmap out(width, height);
    for (int y = 0; y < height; ++y) {
        const Span rows = Cover(y, height, src.Height());
        gfx::Pixel* target = out.Row(y);
        for (int x = 0; x < width; ++x) {
            const Span& cols = columns[size_t(x)];
            double area = 0, alpha = 0, r = 0, g = 0, b = 0;
            for (size_t j = 0; j < rows.weights.size(); ++j) {
                const gfx::Pixel* line = src.Row(rows.first + int(j));
                for (size_t i = 0; i < cols.weights.size(); ++i) {
                    const gfx::Pixel p = line[cols.first + int(i)];
                    const double w = rows.weights[j] * cols.weights[i];
                    // Colours are summed multiplied by opacity; dividing by alpha below undoes
                    // this, while alpha itself is divided by the covered area.
                    const double a = w * gfx::AlphaOf(p) / 255.0;
                    area += w;
                    alpha += a;
                    r += a * gfx::RedOf(p);
                    g += a * gfx::GreenOf(p);
                    b += a * gfx::BlueOf(p);
                }
            }
            // Also keeps the divisions by alpha below away from zero.
            if (alpha <= 0) continue;  // stays transparent
            auto byte = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
            target[x] = (gfx::Pixel(byte(255.0 * alpha / area)) << 24) |
                        gfx::Rgb(byte(r / alpha), byte(g / alpha), byte(b / alpha));
        }
    }
    return out;
}

gfx::Bitmap IconAtSize(const ICONTEMPLATE& icon, int size) {
    if (size <= 0) return {};
    const ICONIMAGE* exact = nullptr;    // largest square image that divides size
    const ICONIMAGE* largest = nullptr;  // largest square image of all
    for (const ICONIMAGE& image : icon.images) {
        if (image.cx <= 0 || image.cx != image.cy) continue;
        if (!largest || image.cx > largest->cx) largest = &image;
        // For size 64 with images of 32 and 40, the 32 is taken although 40 is larger, because 64
        // is a multiple of 32 only.
        if (size % image.cx == 0 && (!exact || image.cx > exact->cx)) exact = &image;
    }
    const ICONIMAGE* chosen = exact ? exact : largest;
    if (!chosen) return {};
    gfx::Bitmap source = gfx::BitmapFromIcon(chosen->cx, chosen->cy, chosen->masks, chosen->colour);
    return ScaleByArea(source, size, size);
}
