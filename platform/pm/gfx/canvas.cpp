/*
 * Draws shapes, marks and bitmaps by shifting canvas coordinates by the origin, clipping, and
 * flipping y last, since memory rows run top first. Lines, bevels and marks all end in
 * FillAbsolute, which writes opaque pixels; the bitmap copies clip their rectangle once and blend
 * each pixel by its alpha. The clip starts within the bitmap and can only narrow, and the row
 * arithmetic relies on it for its bounds. The target is borrowed, so it must outlive the canvas
 * and keep its size.
 */
#include "platform/pm/gfx/canvas.h"

#include <cmath>
#include <cstdlib>

namespace gfx {

namespace {

// Source-over blend of colour c with coverage alpha onto an ARGB pixel.
Pixel Blend(Pixel dst, Color c, unsigned alpha) {
    if (alpha >= 255) return Opaque(c);
    if (alpha == 0) return dst;
    unsigned inv = 255 - alpha;
    // Adding 127 makes the division round to nearest: 255 over 0 at alpha 128 gives (32640 + 127)
    // / 255 = 128.
    auto mix = [&](unsigned s, unsigned d) { return (s * alpha + d * inv + 127) / 255; };
    unsigned r = mix(RedOf(c), (dst >> 16) & 0xFF);
    unsigned g = mix(GreenOf(c), (dst >> 8) & 0xFF);
    unsigned b = mix(BlueOf(c), dst & 0xFF);
    // An opaque pixel stays opaque: alpha 128 over 255 gives 128 + 127 = 255, so the sum never
    // overflows its byte.
    unsigned a = alpha + (AlphaOf(dst) * inv + 127) / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

Canvas::Canvas(Bitmap& target) : target_(&target), clip_{0, 0, target.Width(), target.Height()} {}

Canvas::Canvas(Bitmap& target, int originX, int originY, const Rect& clip)
    : target_(&target),
      originX_(originX),
      originY_(originY),
      clip_(Intersect(clip, {0, 0, target.Width(), target.Height()})) {}

Canvas Canvas::Sub(const Rect& r) const {
    Canvas c = *this;
    c.originX_ += r.x;
    c.originY_ += r.y;
    // r is relative to this canvas, so it is shifted by the old origin, not by the one just moved
    // in c.
    c.clip_ = Intersect(clip_, r.Offset(originX_, originY_));
    return c;
}

Rect Canvas::Clip() const { return clip_.Offset(-originX_, -originY_); }

void Canvas::IntersectClip(const Rect& r) { clip_ = Intersect(clip_, r.Offset(originX_, originY_)); }

void Canvas::FillAbsolute(Rect r, Color c) {
    r = Intersect(r, clip_);
    if (r.Empty()) return;
    Pixel p = Opaque(c);
    int h = target_->Height();
    for (int by = r.y; by < r.Top(); ++by) {
        // With a height of 100, by 0 is memory row 99 and by 99 is row 0.
        Pixel* row = target_->Row(h - 1 - by) + r.x;
        std::fill(row, row + r.cx, p);
    }
}

void Canvas::BlendAbsolute(int bx, int by, Color c, uint8_t alpha) {
    if (!clip_.Contains(bx, by)) return;
    Pixel& p = target_->Row(target_->Height() - 1 - by)[bx];
    p = Blend(p, c, alpha);
}

void Canvas::SetPixel(int x, int y, Color c) { FillAbsolute({x + originX_, y + originY_, 1, 1}, c); }

Pixel Canvas::PixelAt(int x, int y) const {
    int bx = x + originX_, by = y + originY_;
    // Tests the bitmap's bounds, not the clip, so pixels that drawing could not touch can still be
    // read.
    if (bx < 0 || by < 0 || bx >= target_->Width() || by >= target_->Height()) return 0;
    return target_->Row(target_->Height() - 1 - by)[bx];
}

void Canvas::FillRect(const Rect& r, Color c) { FillAbsolute(r.Offset(originX_, originY_), c); }

void Canvas::HLine(int x, int y, int cx, Color c) { FillRect({x, y, cx, 1}, c); }

void Canvas::VLine(int x, int y, int cy, Color c) { FillRect({x, y, 1, cy}, c); }

// Bresenham's algorithm; dy is kept negative so that one error term serves all slopes. From (0,0)
// to (2,1) err starts at 1, the first pass steps both x and y, the second only x, giving (0,0),
// (1,1), (2,1).
void Canvas::Line(int x0, int y0, int x1, int y1, Color c) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        SetPixel(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        // Taken once, before either step, because the x step changes err and the y test needs the
        // old value.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::FrameRect(const Rect& r, Color c, int width) { Bevel(r, c, c, width); }

void Canvas::Bevel(const Rect& r, bool raised, int width) {
    if (raised) {
        Bevel(r, BEVEL_LIGHT, BEVEL_DARK, width);
    } else {
        Bevel(r, BEVEL_DARK, BEVEL_LIGHT, width);
    }
}

void Canvas::Bevel(const Rect& r, Color topLeft, Color bottomRight, int width) {
    for (int i = 0; i < width; ++i) {
        Rect ring = r.Inset(i);
        // A width larger than the box can hold stops here once the rings have used it up.
        if (ring.Empty()) break;
        // Bottom and right edges take the corners they share with the others,
        // which is how a lit object's outline looks.
        HLine(ring.x, ring.Top() - 1, ring.cx - 1, topLeft);
        VLine(ring.x, ring.y + 1, ring.cy - 1, topLeft);
        // Drawn after the top-left pair: in a ring one pixel high both horizontal lines share a
        // row, and bottomRight must win.
        HLine(ring.x, ring.y, ring.cx, bottomRight);
        VLine(ring.Right() - 1, ring.y, ring.cy, bottomRight);
    }
}

void Canvas::CheckMark(const Rect& box, Color c) {
    if (box.Empty()) return;
    // A tick through three points scaled to the box, two pixels thick.
    int w = box.cx - 1, h = box.cy - 1;
    // For an 11 x 11 box w and h are 10, so the tick runs from (2,5) down to (4,2) and up to
    // (8,8), relative to the box's corner.
    int ax = box.x + w * 2 / 10, ay = box.y + h * 5 / 10;
    int bx = box.x + w * 4 / 10, by = box.y + h * 2 / 10;
    int cx = box.x + w * 8 / 10, cy = box.y + h * 8 / 10;
    // Grows with the box: 2 for a height of 13, 4 for 20. The copies are stacked upwards.
    int thick = std::max(2, box.cy / 5);
    for (int t = 0; t < thick; ++t) {
        Line(ax, ay + t, bx, by + t, c);
        Line(bx, by + t, cx, cy + t, c);
    }
}

void Canvas::IndeterminateMark(const Rect& box, Color c) {
    // A halftone of the mark colour over the whole interior.
    for (int y = box.y; y < box.Top(); ++y) {
        for (int x = box.x; x < box.Right(); ++x) {
            // Parity is taken in bitmap coordinates, so canvases with different origins continue
            // the same pattern.
            if (((x + originX_) + (y + originY_)) % 2 == 0) SetPixel(x, y, c);
        }
    }
}

namespace {
// Distance from the centre of a box to the centre of pixel (x, y) in units of
// the box's radius, and whether the pixel lies towards the top-left.
struct CircleSpot {
    double dist;  // 0 at the centre, 1 on the rim
    bool upperLeft;
};

// Divides by the radius, so the box must not be empty: RadioCircle returns early for one, and
// RadioDot's loops do not run.
CircleSpot Spot(const Rect& box, int x, int y) {
    double r = std::min(box.cx, box.cy) / 2.0;
    double cx = box.x + box.cx / 2.0, cy = box.y + box.cy / 2.0;
    double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    return {std::sqrt(dx * dx + dy * dy) / r, dy - dx > 0};
}
}  // namespace

void Canvas::RadioCircle(const Rect& box, Color interior) {
    double r = std::min(box.cx, box.cy) / 2.0;
    if (r <= 0) return;
    // In a 12 pixel box r is 6 and the rim begins at 0.75. Below a radius of 1.5 this is negative
    // and the whole circle is rim.
    double ring = 1.0 - 1.5 / r;  // the rim is about one and a half pixels wide
    for (int y = box.y; y < box.Top(); ++y) {
        for (int x = box.x; x < box.Right(); ++x) {
            CircleSpot s = Spot(box, x, y);
            if (s.dist > 1.0) continue;
            if (s.dist >= ring) {
                SetPixel(x, y, s.upperLeft ? BEVEL_DARK : BEVEL_LIGHT);
            } else {
                SetPixel(x, y, interior);
            }
        }
    }
}

void Canvas::RadioDot(const Rect& box, Color c) {
    for (int y = box.y; y < box.Top(); ++y) {
        for (int x = box.x; x < box.Right(); ++x) {
            if (Spot(box, x, y).dist <= 0.45) SetPixel(x, y, c);
        }
    }
}

void Canvas::FocusRect(const Rect& r, Color c) {
    if (r.Empty()) return;
    // Every other pixel of the outline, in a pattern fixed to the bitmap so
    // that partial repaints line up.
    auto dot = [&](int x, int y) {
        if (((x + originX_) + (y + originY_)) % 2 == 0) SetPixel(x, y, c);
    };
    for (int x = r.x; x < r.Right(); ++x) {
        dot(x, r.y);
        dot(x, r.Top() - 1);
    }
    // Starts and ends one pixel in, as the rows above already cover the corners.
    for (int y = r.y + 1; y < r.Top() - 1; ++y) {
        dot(r.x, y);
        dot(r.Right() - 1, y);
    }
}

void Canvas::DrawBitmap(int x, int y, const Bitmap& bitmap) {
    Rect dest = Intersect(Rect{x + originX_, y + originY_, bitmap.Width(), bitmap.Height()}, clip_);
    if (dest.Empty()) return;
    int bottom = y + originY_;  // bitmap's lower edge in target coordinates
    for (int by = dest.y; by < dest.Top(); ++by) {
        // Both bitmaps are flipped: for a height of 10, the row at bottom reads source row 9. The
        // added offset skips source columns cut off by the clip on the left.
        const Pixel* src = bitmap.Row(bitmap.Height() - 1 - (by - bottom)) + (dest.x - x - originX_);
        Pixel* row = target_->Row(target_->Height() - 1 - by) + dest.x;
        for (int i = 0; i < dest.cx; ++i) row[i] = Blend(row[i], src[i], AlphaOf(src[i]));
    }
}

void Canvas::DrawBitmapScaled(int x, int y, const Bitmap& bitmap, int step) {
    // Also keeps zero and negative steps away from the divisions below.
    if (step <= 1) {
        DrawBitmap(x, y, bitmap);
        return;
    }
    const int w = bitmap.Width(), h = bitmap.Height();
    Rect dest = Intersect(Rect{x + originX_, y + originY_, w * step, h * step}, clip_);
    if (dest.Empty()) return;
    const int left = x + originX_, bottom = y + originY_;
    for (int by = dest.y; by < dest.Top(); ++by) {
        // With step 3, target rows 0 to 2 above bottom read source row h - 1 and rows 3 to 5 read
        // h - 2. Clipping keeps the difference non-negative, so a block cut by the clip still maps
        // correctly.
        const Pixel* src = bitmap.Row(h - 1 - (by - bottom) / step);
        Pixel* row = target_->Row(target_->Height() - 1 - by);
        for (int bx = dest.x; bx < dest.Right(); ++bx) {
            const Pixel p = src[(bx - left) / step];
            row[bx] = Blend(row[bx], p, AlphaOf(p));
        }
    }
}

}  // namespace gfx
