#pragma once
// A 32-bit pixel buffer. Rows are stored top row first so that a display
// can upload them unchanged; drawing in the window system's lower-left
// coordinates goes through a Canvas.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pm/gfx/color.h"

namespace gfx {

class Bitmap {
public:
    Bitmap() = default;
    // A width x height buffer with every pixel set to fill (ARGB8888).
    Bitmap(int width, int height, Pixel fill = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }

    // Bytes from one row to the next.
    size_t Pitch() const { return size_t(width_) * sizeof(Pixel); }
    // Memory row `row`, counted from the top (0 is the top row).
    Pixel* Row(int row) { return pixels_.data() + size_t(row) * size_t(width_); }
    const Pixel* Row(int row) const { return pixels_.data() + size_t(row) * size_t(width_); }
    Pixel* Data() { return pixels_.data(); }
    const Pixel* Data() const { return pixels_.data(); }

    // New size; the contents are reset to fill.
    void Resize(int width, int height, Pixel fill = 0);
    void Fill(Pixel p);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel> pixels_;
};

}  // namespace gfx
