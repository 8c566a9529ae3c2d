/*
 * Feeds lists of rectangles to a Region and checks what it keeps: the expected rectangles, in
 * whatever order they are stored, with no two of them overlapping. A table case is added to a
 * fresh Region in the order written, because a case such as MergeCascades depends on that order. A
 * separate test checks the bounds and the clearing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/pm/gfx/region.h"

namespace {

using gfx::Rect;
using gfx::Region;

// Sorts its own copy, so the checks do not depend on the order the Region stores. Two disjoint
// non-empty rectangles cannot share both x and y, so there are no ties.
std::vector<Rect> Sorted(std::vector<Rect> v) {
    std::sort(v.begin(), v.end(), [](const Rect& a, const Rect& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return v;
}

struct RegionCase {
    const char* name;
    std::vector<Rect> added;
    std::vector<Rect> expected;  // in order of x, then y
};

class GfxRegion : public testing::TestWithParam<RegionCase> {};

TEST_P(GfxRegion, KeepsDisjointRectanglesCoveringWhatWasAdded) {
    const RegionCase& c = GetParam();
    Region r;
    for (const Rect& a : c.added) r.Add(a);
    EXPECT_EQ(Sorted(r.Rects()), c.expected);
    EXPECT_EQ(r.Empty(), c.expected.empty());
    const auto& rects = r.Rects();
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_TRUE(gfx::Intersect(rects[i], rects[j]).Empty()) << i << " and " << j << " overlap";
}

// In MergeCascades the third rectangle joins the second into {0, 0, 10, 9}, which now overlaps the
// first and grows to {0, 0, 12, 10}. The name of a case becomes part of its test name, so names
// must be unique and without blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, GfxRegion,
    testing::Values(RegionCase{"Nothing", {}, {}}, RegionCase{"EmptyIgnored", {{5, 5, 0, 3}, {1, 1, 4, -1}}, {}},
                    RegionCase{"ApartStayApart", {{0, 0, 10, 10}, {20, 0, 10, 10}}, {{0, 0, 10, 10}, {20, 0, 10, 10}}},
                    // Touching edges do not overlap: two labels one above the other.
                    RegionCase{
                        "TouchingStayApart", {{0, 0, 10, 10}, {0, 10, 10, 10}}, {{0, 0, 10, 10}, {0, 10, 10, 10}}},
                    RegionCase{"SameTwiceOnce", {{3, 4, 5, 6}, {3, 4, 5, 6}}, {{3, 4, 5, 6}}},
                    RegionCase{"InsideSwallowed", {{0, 0, 10, 10}, {2, 2, 3, 3}}, {{0, 0, 10, 10}}},
                    RegionCase{"OverlapMerged", {{0, 0, 10, 10}, {5, 5, 10, 10}}, {{0, 0, 15, 15}}},
                    // The merged box overlaps a rectangle the first pass had passed.
                    RegionCase{"MergeCascades", {{8, 6, 4, 4}, {0, 0, 10, 2}, {0, 1, 2, 8}}, {{0, 0, 12, 10}}},
                    RegionCase{"TooManyBecomeTheirBox",
                               {{0, 0, 1, 1},
                                {2, 0, 1, 1},
                                {4, 0, 1, 1},
                                {6, 0, 1, 1},
                                {8, 0, 1, 1},
                                {10, 0, 1, 1},
                                {12, 0, 1, 1},
                                {14, 0, 1, 1},
                                {16, 5, 1, 1}},
                               {{0, 0, 17, 6}}}),
    [](const testing::TestParamInfo<RegionCase>& info) { return std::string(info.param.name); });

TEST(GfxRegionBounds, ClearEmptiesAndBoundsHoldsAll) {
    Region r;
    r.Add({0, 0, 2, 2});
    r.Add({10, 20, 2, 2});
    // The far corner comes from the second rectangle: 10 + 2 = 12 and 20 + 2 = 22.
    EXPECT_EQ(r.Bounds(), (Rect{0, 0, 12, 22}));
    r.Clear();
    EXPECT_TRUE(r.Empty());
    EXPECT_TRUE(r.Bounds().Empty());
}

}  // namespace
