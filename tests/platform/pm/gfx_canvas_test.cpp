#include <gtest/gtest.h>

#include "platform/pm/gfx/bitmap.h"
#include "platform/pm/gfx/canvas.h"

namespace gfx {
namespace {

constexpr Color BG = 0x112233;

// Counts pixels of colour c inside r of the canvas.
int Count(const Canvas& canvas, const Rect& r, Color c) {
    int n = 0;
    for (int y = r.y; y < r.Top(); ++y)
        for (int x = r.x; x < r.Right(); ++x) n += canvas.ColorAt(x, y) == c;
    return n;
}

// True when every pixel of the canvas outside r still has colour c.
bool UntouchedOutside(const Canvas& canvas, const Rect& r, Color c) {
    const Bitmap& b = canvas.Target();
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (!r.Contains(x, y) && canvas.ColorAt(x, y) != c) return false;
    return true;
}

TEST(GfxCanvas, LowerLeftOriginMapsToBottomMemoryRow) {
    Bitmap b(4, 3, Opaque(BG));
    Canvas c(b);
    c.SetPixel(0, 0, RED);
    c.SetPixel(3, 2, WHITE);
    EXPECT_EQ(b.Row(2)[0], Opaque(RED));    // bottom-left is the last memory row
    EXPECT_EQ(b.Row(0)[3], Opaque(WHITE));  // top-right is the first
    EXPECT_EQ(c.ColorAt(0, 0), RED);
    EXPECT_EQ(c.PixelAt(-1, 0), 0u);
    EXPECT_EQ(c.PixelAt(4, 0), 0u);
}

TEST(GfxCanvas, OriginAndClipConfineDrawing) {
    Bitmap b(20, 20, Opaque(BG));
    // A window at (5, 6) of which only (7..11, 6..9) is to be painted.
    Canvas c(b, 5, 6, Rect{7, 6, 5, 4});
    EXPECT_EQ(c.Clip(), (Rect{2, 0, 5, 4}));
    c.FillRect({-100, -100, 200, 200}, RED);
    Canvas whole(b);
    EXPECT_EQ(Count(whole, {7, 6, 5, 4}, RED), 20);
    EXPECT_TRUE(UntouchedOutside(whole, {7, 6, 5, 4}, BG));
}

TEST(GfxCanvas, ClipIsNarrowedToBitmap) {
    Bitmap b(8, 8, Opaque(BG));
    Canvas c(b, -4, -4, Rect{-10, -10, 100, 100});
    EXPECT_EQ(c.Clip(), (Rect{4, 4, 8, 8}));
    c.FillRect({0, 0, 50, 50}, RED);  // must not write outside the buffer
    EXPECT_EQ(Count(Canvas(b), {0, 0, 8, 8}, RED), 64);
}

TEST(GfxCanvas, SubCanvasMovesOriginAndNarrowsClip) {
    Bitmap b(30, 30, Opaque(BG));
    Canvas parent(b, 10, 10, Rect{10, 10, 15, 15});
    Canvas child = parent.Sub({2, 3, 20, 4});
    child.FillRect({0, 0, 100, 100}, RED);
    Canvas whole(b);
    // Child origin (12, 13); clipped by the child's 20 x 4 and the parent's right edge 25.
    EXPECT_TRUE(UntouchedOutside(whole, {12, 13, 13, 4}, BG));
    EXPECT_EQ(Count(whole, {12, 13, 13, 4}, RED), 13 * 4);
    child.IntersectClip({0, 0, 1, 1});
    EXPECT_EQ(child.Clip(), (Rect{0, 0, 1, 1}));
}

TEST(GfxCanvas, LinesIncludeBothEnds) {
    Bitmap b(10, 10, Opaque(BG));
    Canvas c(b);
    c.Line(1, 1, 8, 5, RED);
    EXPECT_EQ(c.ColorAt(1, 1), RED);
    EXPECT_EQ(c.ColorAt(8, 5), RED);
    EXPECT_EQ(Count(c, {0, 0, 10, 10}, RED), 8);  // one pixel per column
    c.HLine(0, 9, 10, WHITE);
    c.VLine(9, 0, 10, WHITE);
    EXPECT_EQ(Count(c, {0, 9, 10, 1}, WHITE), 10);
    EXPECT_EQ(Count(c, {9, 0, 1, 10}, WHITE), 10);
}

TEST(GfxCanvas, FrameRectDrawsOnlyTheOutline) {
    Bitmap b(10, 10, Opaque(BG));
    Canvas c(b);
    c.FrameRect({1, 1, 8, 8}, RED, 2);
    EXPECT_EQ(Count(c, {1, 1, 8, 8}, RED), 64 - 16);
    EXPECT_EQ(Count(c, {3, 3, 4, 4}, BG), 16);
    EXPECT_TRUE(UntouchedOutside(c, {1, 1, 8, 8}, BG));
}

TEST(GfxCanvas, BevelLightsTopLeftAndShadesBottomRight) {
    struct Case {
        bool raised;
        Color topLeft, bottomRight;
    };
    for (Case k : {Case{true, BEVEL_LIGHT, BEVEL_DARK}, Case{false, BEVEL_DARK, BEVEL_LIGHT}}) {
        Bitmap b(12, 12, Opaque(BG));
        Canvas c(b);
        c.Bevel({0, 0, 12, 12}, k.raised, 2);
        for (int ring = 0; ring < 2; ++ring) {
            EXPECT_EQ(c.ColorAt(5, 11 - ring), k.topLeft) << "top, ring " << ring;
            EXPECT_EQ(c.ColorAt(ring, 5), k.topLeft) << "left";
            EXPECT_EQ(c.ColorAt(5, ring), k.bottomRight) << "bottom";
            EXPECT_EQ(c.ColorAt(11 - ring, 5), k.bottomRight) << "right";
        }
        EXPECT_EQ(c.ColorAt(0, 0), k.bottomRight);  // the bottom edge owns both lower corners
        EXPECT_EQ(c.ColorAt(11, 11), k.bottomRight);
        EXPECT_EQ(Count(c, {2, 2, 8, 8}, BG), 64);
    }
}

TEST(GfxCanvas, MarksStayInsideTheirBox) {
    const Rect box{3, 4, 11, 11};
    struct Case {
        const char* name;
        void (*draw)(Canvas&, const Rect&);
        int minInk;
    };
    const Case cases[] = {
        {"check", [](Canvas& c, const Rect& r) { c.CheckMark(r, RED); }, 15},
        {"indeterminate", [](Canvas& c, const Rect& r) { c.IndeterminateMark(r, RED); }, 50},
        {"dot", [](Canvas& c, const Rect& r) { c.RadioDot(r, RED); }, 9},
    };
    for (const Case& k : cases) {
        Bitmap b(20, 20, Opaque(BG));
        Canvas c(b);
        k.draw(c, box);
        EXPECT_GE(Count(c, box, RED), k.minInk) << k.name;
        EXPECT_LT(Count(c, box, RED), box.cx * box.cy) << k.name;
        EXPECT_TRUE(UntouchedOutside(c, box, BG)) << k.name;
    }
}

TEST(GfxCanvas, CheckMarkAndDotDifferFromEmptyAndFromEachOther) {
    const Rect box{0, 0, 10, 10};
    Bitmap check(10, 10, Opaque(WHITE)), dot(10, 10, Opaque(WHITE));
    Canvas cc(check), cd(dot);
    cc.CheckMark(box);
    cd.RadioDot(box);
    EXPECT_EQ(Count(cd, {4, 4, 2, 2}, BLACK), 4);  // the dot covers the centre
    EXPECT_NE(Count(cc, box, BLACK), Count(cd, box, BLACK));
    // The tick's lowest point lies left of centre, its top end to the right.
    EXPECT_EQ(Count(cc, {7, 0, 3, 3}, BLACK), 0);
    EXPECT_GT(Count(cc, {6, 6, 4, 4}, BLACK), 0);
}

TEST(GfxCanvas, RadioCircleIsSunkenAndRound) {
    Bitmap b(13, 13, Opaque(BG));
    Canvas c(b);
    c.RadioCircle({0, 0, 13, 13}, WHITE);
    EXPECT_EQ(c.ColorAt(6, 6), WHITE);  // interior
    EXPECT_EQ(c.ColorAt(1, 11), BG);    // corners stay background
    EXPECT_EQ(c.ColorAt(11, 1), BG);
    EXPECT_EQ(c.ColorAt(2, 10), BEVEL_DARK);   // upper-left rim shaded
    EXPECT_EQ(c.ColorAt(10, 2), BEVEL_LIGHT);  // lower-right rim lit
}

TEST(GfxCanvas, FocusRectIsDotted) {
    Bitmap b(10, 6, Opaque(BG));
    Canvas c(b);
    c.FocusRect({0, 0, 10, 6}, RED);
    for (int x = 0; x + 1 < 10; ++x) {
        EXPECT_NE(c.ColorAt(x, 0) == RED, c.ColorAt(x + 1, 0) == RED) << "x " << x;
    }
    EXPECT_EQ(Count(c, {1, 1, 8, 4}, RED), 0);
}

TEST(GfxCanvas, DrawBitmapBlendsByAlphaAndClips) {
    Bitmap icon(3, 2);
    icon.Row(0)[0] = 0xFFFF0000;  // top-left opaque red
    icon.Row(0)[1] = 0x00FF0000;  // transparent
    icon.Row(0)[2] = 0x800000FF;  // half blue
    icon.Row(1)[0] = 0xFF00FF00;  // bottom-left opaque green
    icon.Row(1)[1] = 0xFF00FF00;
    icon.Row(1)[2] = 0xFF00FF00;
    Bitmap b(5, 5, Opaque(WHITE));
    Canvas c(b, 0, 0, Rect{0, 0, 3, 5});  // the icon's right column is clipped off
    c.DrawBitmap(1, 1, icon);
    EXPECT_EQ(c.ColorAt(1, 2), 0xFF0000u);
    EXPECT_EQ(c.ColorAt(2, 2), WHITE);
    EXPECT_EQ(c.ColorAt(1, 1), 0x00FF00u);
    EXPECT_EQ(c.ColorAt(3, 2), WHITE);  // clipped
    Canvas open(b);
    open.DrawBitmap(1, 1, icon);
    Color half = open.ColorAt(3, 2);
    EXPECT_NEAR(RedOf(half), 127, 2);
    EXPECT_EQ(BlueOf(half), 255);
    EXPECT_EQ(AlphaOf(open.PixelAt(3, 2)), 255);
}

// Every source pixel a whole block, as pixel art grows; clipped like the rest.
TEST(GfxCanvas, DrawBitmapScaledDrawsEachPixelAsAWholeBlock) {
    Bitmap art(2, 2);
    art.Row(0)[0] = 0xFFFF0000;  // top-left red
    art.Row(0)[1] = 0x00000000;  // transparent
    art.Row(1)[0] = 0xFF00FF00;  // bottom row green, blue
    art.Row(1)[1] = 0xFF0000FF;
    for (int step : {1, 2, 3}) {
        Bitmap b(10, 10, Opaque(WHITE));
        Canvas c(b);
        c.DrawBitmapScaled(1, 1, art, step);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                const int sx = (x - 1) / step, sy = (y - 1) / step;  // source column, row from the bottom
                Color want = WHITE;
                if (x >= 1 && y >= 1 && sx < 2 && sy < 2) {
                    const Color colours[2][2] = {{0x00FF00u, 0x0000FFu}, {0xFF0000u, WHITE}};
                    want = colours[sy][sx];
                }
                ASSERT_EQ(c.ColorAt(x, y), want) << "step " << step << " at " << x << "," << y;
            }
        }
    }
    Bitmap b(10, 10, Opaque(WHITE));
    Canvas clipped(b, 0, 0, Rect{0, 0, 3, 10});
    clipped.DrawBitmapScaled(1, 1, art, 2);
    EXPECT_EQ(clipped.ColorAt(2, 1), 0x00FF00u);
    EXPECT_EQ(clipped.ColorAt(3, 1), WHITE);  // the blue block lies beyond the clip
}

TEST(GfxGeometry, IntersectAndUnion) {
    EXPECT_EQ(Intersect({0, 0, 10, 10}, {5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
    EXPECT_TRUE(Intersect({0, 0, 10, 10}, {10, 0, 5, 5}).Empty());
    EXPECT_EQ(Union({0, 0, 2, 2}, {5, 5, 1, 1}), (Rect{0, 0, 6, 6}));
    EXPECT_EQ(Union({}, {5, 5, 1, 1}), (Rect{5, 5, 1, 1}));
}

}  // namespace
}  // namespace gfx
