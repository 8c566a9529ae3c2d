#pragma once
// A changed area as a few disjoint rectangles: a refresh that changes three
// labels repaints and sends those three, not the box around all of them.

#include <vector>

#include "platform/pm/gfx/geometry.h"

namespace gfx {

class Region {
public:
    // Past this many rectangles the region becomes their bounding box.
    static constexpr size_t MAX_RECTS = 8;

    // Adds r; rectangles that overlap it are merged with it into their
    // bounding box, so the ones kept never overlap.
    void Add(Rect r) {
        if (r.Empty()) return;
        for (size_t i = 0; i < rects_.size();) {
            if (Intersect(rects_[i], r).Empty()) {
                ++i;
                continue;
            }
            r = Union(r, rects_[i]);
            rects_[i] = rects_.back();
            rects_.pop_back();
            i = 0;  // the grown rectangle may now overlap one passed already
        }
        rects_.push_back(r);
        if (rects_.size() > MAX_RECTS) {
            Rect all = Bounds();
            rects_.assign(1, all);
        }
    }
    void Clear() { rects_.clear(); }
    bool Empty() const { return rects_.empty(); }
    const std::vector<Rect>& Rects() const { return rects_; }
    Rect Bounds() const {
        Rect b;
        for (const Rect& r : rects_) b = Union(b, r);
        return b;
    }

private:
    std::vector<Rect> rects_;
};

}  // namespace gfx
