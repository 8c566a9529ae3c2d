/*
 * Keeps the pixel vector at exactly width times height entries: construction goes through Resize,
 * which treats negative sizes as 0.
 */
#include "platform/pm/gfx/bitmap.h"

#include <algorithm>

namespace gfx {

Bitmap::Bitmap(int width, int height, Pixel fill) { Resize(width, height, fill); }

void Bitmap::Resize(int width, int height, Pixel fill) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(size_t(width_) * size_t(height_), fill);
}

void Bitmap::Fill(Pixel p) { std::fill(pixels_.begin(), pixels_.end(), p); }

}  // namespace gfx
