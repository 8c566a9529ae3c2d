/*
 * Checks fonts and the text drawn with them, first by their metrics and then by the pixels they
 * leave. The drawing tests fill a Bitmap with the background colour, draw through a Canvas on it,
 * and measure what changed with Ink. Positions count upwards from the bottom edge, so the top of a
 * text has the larger y. Most limits come from the font's own metrics; only the table of dialog
 * faces holds fixed pixel sizes, and it is skipped where other fonts are installed.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/pm/gfx/canvas.h"
#include "platform/pm/gfx/font.h"

namespace gfx {
namespace {

constexpr Color BG = DIALOG_BACKGROUND;

// The bounding box of pixels that differ from the background, or empty.
Rect Ink(const Canvas& c, const Rect& area) {
    // The limits start inside out, so the first differing pixel sets all four of them and an area
    // without ink leaves maxX below minX.
    int minX = area.Right(), minY = area.Top(), maxX = area.x - 1, maxY = area.y - 1;
    for (int y = area.y; y < area.Top(); ++y)
        for (int x = area.x; x < area.Right(); ++x)
            if (c.ColorAt(x, y) != BG) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < minX) return {};
    // Both limits are pixels that carry ink, hence the + 1: ink in columns 3 to 5 is 3 wide.
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

Font& Dialog() { return GetFont("9.WarpSans"); }

TEST(GfxFont, FacesMapToInstalledFonts) {
    Font& warp = GetFont("9.WarpSans");
    Font& system = GetFont("9.System Proportional Non-ISO");
    Font& other = GetFont("9.No Such Face");
    EXPECT_NE(warp.File().find("Condensed"), std::string::npos) << warp.File();
    EXPECT_EQ(system.File().find("Condensed"), std::string::npos) << system.File();
    // An unknown face still gets a font file, so callers need not handle a missing font.
    EXPECT_FALSE(other.File().empty());
    EXPECT_LT(warp.TextWidth("Temperature Limits"), system.TextWidth("Temperature Limits"));
    EXPECT_LE(warp.AverageCharWidth(), system.AverageCharWidth());
    EXPECT_EQ(warp.PixelSize(), 12);  // 9 points at 96 dpi
    // 10 points are 13.33 pixels at 96 dpi, rounded to 13.
    EXPECT_EQ(GetFont("10.System Proportional").PixelSize(), 13);
}

TEST(GfxFont, CachedByNameAndScale) {
    Font& a = GetFont("9.WarpSans");
    EXPECT_EQ(&a, &GetFont("9.WarpSans"));
    Font& big = GetFont("9.WarpSans", 2.0f);
    EXPECT_NE(&a, &big);
    EXPECT_EQ(big.PixelSize(), 24);
    // Metrics are whole pixels at each scale, so doubling is only approximate: the DejaVu table
    // below has an average width of 7 at scale 1 and 13 at scale 2.
    EXPECT_NEAR(big.CharHeight(), 2 * a.CharHeight(), 2);
    EXPECT_NEAR(big.AverageCharWidth(), 2 * a.AverageCharWidth(), 2);
}

TEST(GfxFont, NameWithoutUsableSizeMeansTenPoints) {
    // 13 pixels is the 10 point size; a missing number, a number that cannot be read and an empty
    // name all end there.
    EXPECT_EQ(GetFont("WarpSans").PixelSize(), 13);
    EXPECT_EQ(GetFont("x.WarpSans").PixelSize(), 13);
    EXPECT_EQ(GetFont("").PixelSize(), 13);
}

TEST(GfxFont, MetricsAreConsistent) {
    Font& f = Dialog();
    EXPECT_GT(f.AverageCharWidth(), 2);
    // This sum holds for this face at scale 1 but is no general rule: the table below expects a
    // height of 18 with 14 and 3 at scale 1.25.
    EXPECT_EQ(f.CharHeight(), f.Ascent() + f.Descent());
    EXPECT_GE(f.LineSkip(), f.CharHeight());
    EXPECT_EQ(f.TextWidth(""), 0);
    EXPECT_LT(f.TextWidth("1"), f.TextWidth("11"));
    // The degree sign is a real glyph, not dropped.
    EXPECT_GT(f.TextWidth("176 \xF8"
                          "F"),
              f.TextWidth("176 F"));
}

TEST(GfxFont, RendersAreCachedAndCoverTheText) {
    Font& f = Dialog();
    auto first = f.Render("VCore");
    // The first result is still held here, so an equal address means the same object and not a new
    // one in reused memory.
    EXPECT_EQ(first.get(), f.Render("VCore").get());
    EXPECT_EQ(first->Width(), f.TextWidth("VCore"));
    // The text has no descender. In the table below "Voltages", which has one, is 15 high in a
    // font whose height is 14.
    EXPECT_EQ(first->Height(), f.CharHeight());
    EXPECT_TRUE(f.Render("")->Empty());
}

// The metrics and text boxes the dialog layouts were made with, for the
// DejaVu faces of Debian 12: dialog units and every picture depend on them.
// Pair kerning would narrow "AVAWAToTy"; hinting changes the advances.
TEST(GfxFont, MetricsAndBoxesOfTheDialogFaces) {
    // The scale is applied before rounding to pixels: 10 points at scale 2 are 26.67, so 27 and
    // not twice 13.
    struct Case {
        const char* font;
        float scale;
        int pixels, average, height, ascent, descent;
    } cases[] = {
        {"9.WarpSans", 1.0f, 12, 7, 14, 12, 2},
        {"9.WarpSans", 1.25f, 15, 8, 18, 14, 3},
        {"9.WarpSans", 2.0f, 24, 13, 28, 23, 5},
        {"10.System Proportional", 1.0f, 13, 8, 16, 13, 3},
        {"10.System Proportional", 2.0f, 27, 17, 32, 26, 6},
        {"12.WarpSans", 1.0f, 16, 9, 19, 15, 3},
        {"10.System Monospaced", 1.0f, 13, 8, 16, 13, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " at " + std::to_string(c.scale));
        Font& f = GetFont(c.font, c.scale);
        // The skip returns from the whole test, so the text boxes further down are not checked
        // either.
        if (f.File().find("DejaVu") == std::string::npos) GTEST_SKIP() << "not the DejaVu faces: " << f.File();
        EXPECT_EQ(f.PixelSize(), c.pixels);
        EXPECT_EQ(f.AverageCharWidth(), c.average);
        EXPECT_EQ(f.CharHeight(), c.height);
        EXPECT_EQ(f.Ascent(), c.ascent);
        EXPECT_EQ(f.Descent(), c.descent);
    }
    // The literal with the degree sign is split because a hex escape takes in every hex digit
    // after it, and the "C" would become part of the number.
    struct Box {
        const char* text;
        int width, height;
    } boxes[] = {
        {"Voltages", 48, 15},
        {"Fans", 26, 14},
        {"Temperatures", 79, 15},
        {"+3.30 V", 44, 14},
        {"4500 rpm", 53, 15},
        {"35 \xF8"
         "C",
         30, 14},
        {"AVAWAToTy", 67, 15},
        {"Calvane", 45, 14},
    };
    Font& warp = GetFont("9.WarpSans");
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.text);
        EXPECT_EQ(warp.TextWidth(b.text), b.width);
        auto r = warp.Render(b.text);
        EXPECT_EQ(r->Width(), b.width);
        EXPECT_EQ(r->Height(), b.height);
    }
}

TEST(GfxText, DrawsInColourInsideItsRectOnly) {
    Bitmap b(120, 40, Opaque(BG));
    Canvas c(b);
    const Rect box{10, 10, 80, 20};
    int h = c.Text(box, "+12.10 V", Dialog(), RED, TEXT_LEFT | TEXT_V_CENTER);
    EXPECT_EQ(h, Dialog().CharHeight());
    Rect ink = Ink(c, {0, 0, 120, 40});
    ASSERT_FALSE(ink.Empty());
    // The intersection equals the ink only if no inked pixel lies outside the box.
    EXPECT_EQ(Intersect(ink, box), ink);
    // Fully drawn: the ink spans nearly the measured width.
    EXPECT_GE(ink.cx, Dialog().TextWidth("+12.10 V") - 2);
    // Solid glyph pixels carry exactly the colour asked for.
    bool sawRed = false;
    for (int y = ink.y; y < ink.Top(); ++y)
        for (int x = ink.x; x < ink.Right(); ++x) sawRed |= c.ColorAt(x, y) == RED;
    EXPECT_TRUE(sawRed);
}

TEST(GfxText, LongestReadingsFitUnclipped) {
    // The widest texts a reading shows, each in a box of its measured width:
    // the ink must reach both ends, so nothing is cut.
    for (const char* text : {"+12.10 V", "10000 rpm",
                             "176 \xF8"
                             "F",
                             "-12.00 V"}) {
        Font& f = Dialog();
        int w = f.TextWidth(text);
        // The 10 spare pixels on either side of the box make ink outside it visible to the checks.
        Bitmap b(w + 20, 30, Opaque(BG));
        Canvas c(b);
        c.Text({10, 5, w, f.CharHeight()}, text, f, BLACK, TEXT_LEFT);
        Rect ink = Ink(c, {0, 0, w + 20, 30});
        EXPECT_GE(ink.x, 10) << text;
        EXPECT_LE(ink.Right(), 10 + w) << text;
        EXPECT_GE(ink.cx, w - 3) << text;
    }
}

TEST(GfxText, HorizontalAndVerticalAlignment) {
    Font& f = Dialog();
    const Rect box{0, 0, 100, 40};
    // Each call draws on a fresh bitmap, so the ink of one alignment cannot widen the next.
    auto inkOf = [&](uint32_t flags) {
        Bitmap b(100, 40, Opaque(BG));
        Canvas c(b);
        c.Text(box, "Fans", f, BLACK, flags);
        return Ink(c, box);
    };
    Rect left = inkOf(TEXT_LEFT | TEXT_TOP), centre = inkOf(TEXT_CENTER | TEXT_TOP),
         right = inkOf(TEXT_RIGHT | TEXT_TOP);
    EXPECT_LE(left.x, 2);
    EXPECT_GE(right.Right(), 98);
    EXPECT_NEAR(centre.x + centre.cx / 2.0, 50, 2);
    Rect top = inkOf(TEXT_TOP), mid = inkOf(TEXT_V_CENTER), bottom = inkOf(TEXT_BOTTOM);
    // With an ascent of 12 the ink must reach at least y = 34 of 40.
    EXPECT_GE(top.Top(), 40 - f.Ascent() / 2);
    EXPECT_LE(bottom.y, f.Descent() + 1);
    EXPECT_NEAR(mid.y + mid.cy / 2.0, 20, f.CharHeight() / 2.0);
    EXPECT_GT(top.y, mid.y);
    EXPECT_GT(mid.y, bottom.y);
}

TEST(GfxText, WordBreakAtBlanksAndLineFeeds) {
    Font& f = Dialog();
    // Turns a height back into a number of lines: n lines take n - 1 line skips and one character
    // height. An empty text measures 0 and is handled apart, because the division could truncate
    // to 0 and count one line.
    auto lines = [&](int width, const char* text, uint32_t flags) {
        int h = MeasureText(width, text, f, flags);
        return h == 0 ? 0 : (h - f.CharHeight()) / f.LineSkip() + 1;
    };
    int oneWord = f.TextWidth("Temperature");
    EXPECT_EQ(lines(1000, "Temperature Limits", TEXT_WORD_BREAK), 1);
    // The box holds "Temperature" with 2 pixels to spare, so the second word must move down.
    EXPECT_EQ(lines(oneWord + 2, "Temperature Limits", TEXT_WORD_BREAK), 2);
    EXPECT_EQ(lines(oneWord + 2, "Temperature Limits", 0), 1);  // no breaking without the flag
    EXPECT_EQ(lines(1000, "line one\nline two\n Revision 0.15", TEXT_WORD_BREAK | TEXT_CENTER), 3);
    // A carriage return with its line feed makes one break, not two.
    EXPECT_EQ(lines(1000, "a\r\nb", TEXT_WORD_BREAK), 2);
    EXPECT_EQ(lines(3, "Overlong", TEXT_WORD_BREAK), 1);  // a word wider than the box stands alone
    EXPECT_EQ(lines(100, "", TEXT_WORD_BREAK), 0);

    // The drawn lines of a three-line text stack downwards, each centred.
    Bitmap b(200, 60, Opaque(BG));
    Canvas c(b);
    int h = c.Text({0, 0, 200, 60}, "ab\nabcdefgh\nab", f, BLACK, TEXT_WORD_BREAK | TEXT_CENTER);
    EXPECT_EQ(h, 2 * f.LineSkip() + f.CharHeight());
    // The first line is in the topmost strip, one line skip high; the second is in the strip
    // directly below it.
    Rect firstLine = Ink(c, {0, 60 - f.LineSkip(), 200, f.LineSkip()});
    Rect secondLine = Ink(c, {0, 60 - 2 * f.LineSkip(), 200, f.LineSkip()});
    EXPECT_LT(firstLine.cx, secondLine.cx);
    EXPECT_NEAR(firstLine.x + firstLine.cx / 2.0, 100, 2);
    EXPECT_NEAR(secondLine.x + secondLine.cx / 2.0, 100, 2);
}

TEST(GfxText, MnemonicUnderlinesAndHidesTheTilde) {
    Font& f = Dialog();
    // The bitmap belongs to the caller, because the returned canvas reads its pixels after the
    // lambda has ended.
    auto draw = [&](const char* text, uint32_t flags, Bitmap& b) {
        b = Bitmap(100, 20, Opaque(BG));
        Canvas c(b);
        c.Text({0, 0, 100, 20}, text, f, BLACK, flags | TEXT_TOP);
        return c;
    };
    Bitmap withB, plainB, rawB;
    Canvas with = draw("~Setup...", TEXT_MNEMONIC, withB);
    Canvas plain = draw("Setup...", 0, plainB);
    Canvas raw = draw("~Setup...", 0, rawB);
    // The baseline is one ascent below the top edge at 20. With an ascent of 12 the glyph rows are
    // 8 to 19, and the underline is in row 7.
    int underlineY = 20 - f.Ascent() - 1;
    int sWidth = f.TextWidth("S");
    // The row below the baseline carries a line under the "S" only.
    int under = 0;
    for (int x = 0; x < 100; ++x) under += with.ColorAt(x, underlineY) == BLACK;
    EXPECT_GE(under, sWidth - 1);
    // The upper limit is loose because the tail of the "p" may also put pixels in this row.
    EXPECT_LT(under, f.TextWidth("Setup"));
    for (int x = 0; x < sWidth; ++x) EXPECT_EQ(with.ColorAt(x, underlineY), BLACK) << x;
    // Apart from that row, the text looks as without the tilde.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            if (y != underlineY) {
                ASSERT_EQ(with.ColorAt(x, y), plain.ColorAt(x, y)) << x << "," << y;
            }
    // Without the flag the tilde is an ordinary character.
    EXPECT_GT(Ink(raw, {0, 0, 100, 20}).cx, Ink(plain, {0, 0, 100, 20}).cx);
    EXPECT_EQ(MeasureText(100, "~~", f, TEXT_MNEMONIC), f.CharHeight());
}

TEST(GfxText, ClippedByCanvasClip) {
    Font& f = Dialog();
    Bitmap b(100, 20, Opaque(BG));
    Canvas c(b, 0, 0, Rect{0, 0, 15, 20});
    c.Text({0, 0, 100, 20}, "Temperatures", f, BLACK, TEXT_LEFT | TEXT_V_CENTER);
    // Reads through a second canvas without the clip, so that ink beyond column 15 would be seen.
    Rect ink = Ink(Canvas(b), {0, 0, 100, 20});
    // Without any ink the next check would pass for nothing.
    ASSERT_FALSE(ink.Empty());
    EXPECT_LE(ink.Right(), 15);
}

}  // namespace
}  // namespace gfx
