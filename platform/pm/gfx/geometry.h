#pragma once
// Rectangles in the window system's convention: origin at the lower-left,
// y growing upwards, everything in pixels.

#include <algorithm>

namespace gfx {

struct Rect {
    int x = 0;   // left edge
    int y = 0;   // bottom edge
    int cx = 0;  // width
    int cy = 0;  // height

    constexpr int Right() const { return x + cx; }  // first column outside
    constexpr int Top() const { return y + cy; }    // first row outside
    constexpr bool Empty() const { return cx <= 0 || cy <= 0; }
    constexpr bool Contains(int px, int py) const { return px >= x && px < Right() && py >= y && py < Top(); }
    constexpr Rect Offset(int dx, int dy) const { return {x + dx, y + dy, cx, cy}; }
    // Shrinks by n on every side (grows for negative n).
    constexpr Rect Inset(int n) const { return {x + n, y + n, cx - 2 * n, cy - 2 * n}; }
    constexpr bool operator==(const Rect&) const = default;
};

// The common part of a and b; empty (cx = cy = 0) when they do not overlap.
constexpr Rect Intersect(const Rect& a, const Rect& b) {
    int left = std::max(a.x, b.x), bottom = std::max(a.y, b.y);
    int right = std::min(a.Right(), b.Right()), top = std::min(a.Top(), b.Top());
    if (right <= left || top <= bottom) return {};
    return {left, bottom, right - left, top - bottom};
}

// The smallest rectangle holding both; an empty operand is ignored.
constexpr Rect Union(const Rect& a, const Rect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    int left = std::min(a.x, b.x), bottom = std::min(a.y, b.y);
    int right = std::max(a.Right(), b.Right()), top = std::max(a.Top(), b.Top());
    return {left, bottom, right - left, top - bottom};
}

}  // namespace gfx
