// The look of the controls, painted into in-memory bitmaps and checked pixel
// by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/pm/controls/scrollbar.h"
#include "platform/pm/controls/style_painter.h"
#include "platform/pm/gfx/bitmap.h"
#include "platform/pm/gfx/canvas.h"
#include "platform/pm/gfx/font.h"
#include "platform/pm/pm.h"

namespace {

using controls::TextStyle;
using gfx::Rect;

// Paints each control into its own small bitmap filled with the dialog background, then judges the
// result by reading pixels back. A control's layout function says where its parts lie, the paint
// function draws them, and InkIn or CountColour measures one part, so layout and painting must be
// given the same bounds and font. Coordinates start at the lower left: y grows upwards and Top()
// is the first row above a rectangle. Most expectations are thresholds, so small changes in glyph
// shapes do not break them; exact counts are kept for "no ink here" and for comparisons with a
// reference painting.
constexpr gfx::Color BACKGROUND = gfx::DIALOG_BACKGROUND;

// The bounding box of the pixels in r that differ from the background, and
// how many there are.
struct Ink {
    Rect box;
    int count = 0;
};

// The comparison is exact, so a faint antialiased edge pixel counts as ink just like a full one.
// Without ink the count is 0 and the box stays as default-constructed, which is why callers assert
// on the count before using the box.
Ink InkIn(const gfx::Canvas& canvas, const Rect& r, gfx::Color background = BACKGROUND) {
    Ink ink;
    for (int y = r.y; y < r.Top(); ++y) {
        for (int x = r.x; x < r.Right(); ++x) {
            if (canvas.ColorAt(x, y) == background) continue;
            // The first union is with the default box, so this needs Union to ignore an empty
            // rectangle; otherwise every box would stretch to the origin.
            ink.box = gfx::Union(ink.box, {x, y, 1, 1});
            ++ink.count;
        }
    }
    return ink;
}

struct Painted {
    // Must stay declared before the canvas: members are built in declaration order, and the canvas
    // is constructed from this bitmap.
    gfx::Bitmap bitmap;
    gfx::Canvas canvas;
    explicit Painted(int cx, int cy) : bitmap(cx, cy, gfx::Opaque(BACKGROUND)), canvas(bitmap) {}
};

gfx::Font& LabelFont() { return gfx::GetFont("9.WarpSans"); }

TextStyle Style(gfx::Color color = gfx::WINDOW_TEXT, bool enabled = true) {
    TextStyle style;
    // The style keeps only a pointer, so the font must outlive it; LabelFont returns a reference,
    // not a temporary.
    style.font = &LabelFont();
    style.color = color;
    style.background = BACKGROUND;
    style.enabled = enabled;
    return style;
}

// Takes a plain function pointer, so a predicate can be a free function or a lambda without
// captures.
int CountColour(const gfx::Canvas& canvas, const Rect& r, bool (*match)(gfx::Color)) {
    int n = 0;
    for (int y = r.y; y < r.Top(); ++y) {
        for (int x = r.x; x < r.Right(); ++x) n += match(canvas.ColorAt(x, y)) ? 1 : 0;
    }
    return n;
}

bool IsBlack(gfx::Color c) { return c == gfx::BLACK; }
// Passes only nearly pure red. Pixels where red text blends into the background fail it, as do
// those of greyed text.
bool IsStrongRed(gfx::Color c) { return gfx::RedOf(c) > 200 && gfx::GreenOf(c) < 90 && gfx::BlueOf(c) < 90; }
// Wants red to lead both other channels by more than 40, so (200, 150, 150) passes and (200, 160,
// 100) does not. Faded red still counts here when IsStrongRed rejects it.
bool IsReddish(gfx::Color c) { return gfx::RedOf(c) > gfx::GreenOf(c) + 40 && gfx::RedOf(c) > gfx::BlueOf(c) + 40; }
// Tests only that each channel is below 120, so bright red fails on its red channel alone.
bool IsDarkNeutral(gfx::Color c) { return gfx::RedOf(c) < 120 && gfx::GreenOf(c) < 120 && gfx::BlueOf(c) < 120; }

TEST(ControlsPainter, CheckBoxShowsItsThreeStates) {
    const Rect bounds{0, 0, 92, 16};
    controls::CheckLayout layout = controls::LayoutCheck(bounds, LabelFont());
    int black[3];
    for (int state = 0; state < 3; ++state) {
        Painted p(bounds.cx, bounds.cy);
        // The empty label leaves only the box and its mark to be painted.
        controls::PaintCheckBox(p.canvas, bounds, "", Style(), state, false, false);
        // The inset drops the outermost pixel on each side, so the count covers the inside of the
        // box and not its frame.
        black[state] = CountColour(p.canvas, layout.box.Inset(1), IsBlack);
    }
    EXPECT_EQ(black[0], 0);
    EXPECT_GT(black[1], 6);
    EXPECT_GT(black[2], 2);
    // State 2 must not look like state 1, which is checked through a differing number of black
    // pixels.
    EXPECT_NE(black[1], black[2]);
}

TEST(ControlsPainter, RadioButtonDotOnlyWhenChecked) {
    const Rect bounds{0, 0, 80, 20};
    controls::CheckLayout layout = controls::LayoutCheck(bounds, LabelFont());
    Painted off(bounds.cx, bounds.cy), on(bounds.cx, bounds.cy);
    controls::PaintRadioButton(off.canvas, bounds, "", Style(), false, false, false);
    controls::PaintRadioButton(on.canvas, bounds, "", Style(), true, false, false);
    // Unlike the check box test, this counts the whole box without an inset, so the ring itself
    // may not contain pure black.
    EXPECT_EQ(CountColour(off.canvas, layout.box, IsBlack), 0);
    EXPECT_GT(CountColour(on.canvas, layout.box, IsBlack), 4);
}

TEST(ControlsPainter, LabelIsDrawnInItsColourAndGreyedWhenDisabled) {
    const Rect bounds{0, 0, 92, 16};
    controls::CheckLayout layout = controls::LayoutCheck(bounds, LabelFont());
    Painted red(bounds.cx, bounds.cy), black(bounds.cx, bounds.cy), off(bounds.cx, bounds.cy);
    controls::PaintCheckBox(red.canvas, bounds, "10000 rpm", Style(gfx::RED), 0, false, false);
    controls::PaintCheckBox(black.canvas, bounds, "10000 rpm", Style(), 0, false, false);
    controls::PaintCheckBox(off.canvas, bounds, "10000 rpm", Style(gfx::RED, false), 0, false, false);
    EXPECT_GT(CountColour(red.canvas, layout.label, IsStrongRed), 20);
    // Even the blended edge pixels of red letters must keep a red channel of 120 or more, or they
    // would count as dark here.
    EXPECT_EQ(CountColour(red.canvas, layout.label, IsDarkNeutral), 0);
    // Guards against coloured fringes: black letters may blend with the background only in shades
    // without a clear red lead.
    EXPECT_EQ(CountColour(black.canvas, layout.label, IsReddish), 0);
    EXPECT_GT(CountColour(black.canvas, layout.label, IsDarkNeutral), 20);
    // Disabled: still recognisably red, but no longer the full colour.
    EXPECT_GT(CountColour(off.canvas, layout.label, IsReddish), 20);
    EXPECT_EQ(CountColour(off.canvas, layout.label, IsStrongRed), 0);
}

// The height of the letters of a line as the font renders them: the top of
// a capital to the bottom of a descender.
int LetterHeight(gfx::Font& font) {
    // The 60-pixel height leaves space around the line, so the measured ink is not cut by the
    // bitmap's edge.
    Painted p(200, 60);
    p.canvas.Text({0, 0, 200, 60}, "Tp", font, gfx::BLACK, gfx::TEXT_V_CENTER);
    return InkIn(p.canvas, {0, 0, 200, 60}).box.cy;
}

// A label in a control lower than the font's line keeps all its ink, down to
// a control exactly as high as the letters: only the empty leading is cut.
TEST(ControlsPainter, LabelKeepsItsInkInControlsLowerThanTheLine) {
    gfx::Font& font = LabelFont();
    int letters = LetterHeight(font);
    // If the letters filled the whole line there would be no leading to cut, and the heights below
    // the line height would not be exercised.
    ASSERT_LT(letters, font.CharHeight());
    // The degree text is split into two literals because a hex escape takes every hex digit that
    // follows: \xF8F would be read as one character.
    for (const char* text : {"+12.10 V", "10000 rpm",
                             "176 \xF8"
                             "F",
                             "Temp1"}) {
        Painted roomy(200, 60);
        controls::PaintCheckBox(roomy.canvas, {0, 0, 200, 60}, text, Style(), 0, false, false);
        controls::CheckLayout wide = controls::LayoutCheck({0, 0, 200, 60}, font);
        // Measuring starts at the label's left edge and runs to the right border, which keeps the
        // check box itself out of the count.
        Ink reference = InkIn(roomy.canvas, {wide.label.x, 0, 200 - wide.label.x, 60});
        ASSERT_GT(reference.count, 0) << text;
        for (int height = letters; height <= font.CharHeight() + 3; ++height) {
            const Rect bounds{0, 0, 200, height};
            controls::CheckLayout layout = controls::LayoutCheck(bounds, font);
            Painted tight(bounds.cx, bounds.cy);
            controls::PaintCheckBox(tight.canvas, bounds, text, Style(), 0, false, false);
            Ink ink = InkIn(tight.canvas, {layout.label.x, 0, bounds.cx - layout.label.x, height});
            // An equal count shows that no pixel was clipped; the equal ink height below shows
            // that the letters kept their vertical extent.
            EXPECT_EQ(ink.count, reference.count) << text << " in " << height << " pixels";
            EXPECT_EQ(ink.box.cy, reference.box.cy) << text << " in " << height << " pixels";
            EXPECT_GE(layout.box.y, 0);
            EXPECT_LE(layout.box.Top(), height);
        }
    }
}

TEST(ControlsPainter, FocusMarkFramesTheLabel) {
    const Rect bounds{0, 0, 92, 16};
    controls::CheckLayout layout = controls::LayoutCheck(bounds, LabelFont());
    Painted plain(bounds.cx, bounds.cy), focused(bounds.cx, bounds.cy);
    controls::PaintCheckBox(plain.canvas, bounds, "Fan1", Style(), 0, false, false);
    controls::PaintCheckBox(focused.canvas, bounds, "Fan1", Style(), 0, false, true);
    Rect around{layout.label.x - 1, 0, 1, bounds.cy};  // the column left of the text
    EXPECT_EQ(InkIn(plain.canvas, around).count, 0);
    // A few pixels are enough, so the mark need not be a solid line.
    EXPECT_GT(InkIn(focused.canvas, around).count, 2);
}

TEST(ControlsPainter, GroupBoxTitleBreaksTheTopLine) {
    const Rect bounds{0, 0, 120, 60};
    gfx::Font& font = LabelFont();
    Painted p(bounds.cx, bounds.cy);
    controls::PaintGroupBox(p.canvas, bounds, "Fans", Style());
    // The frame's top line runs through the middle of the title, half a character height below the
    // upper edge, not along the edge itself.
    int lineY = bounds.Top() - font.CharHeight() / 2;
    // The title's width with a margin of 4 pixels on both sides; the probe 10 pixels further right
    // is clear of the gap.
    int titleEnd = 4 + font.TextWidth("Fans") + 4;
    // The line runs right of the title and down both sides, but not through
    // the title's gap.
    EXPECT_NE(p.canvas.ColorAt(titleEnd + 10, lineY - 1), BACKGROUND);
    EXPECT_NE(p.canvas.ColorAt(0, bounds.cy / 3), BACKGROUND);
    EXPECT_NE(p.canvas.ColorAt(bounds.cx - 1, bounds.cy / 3), BACKGROUND);
    // Column 6 is where the title's text begins, so the frame line must already have stopped here.
    EXPECT_EQ(InkIn(p.canvas, {6, lineY - 1, 1, 1}).count, 0);
    // The middle stays untouched: a group box is transparent.
    EXPECT_EQ(InkIn(p.canvas, {4, 4, bounds.cx - 8, bounds.cy / 2 - 8}).count, 0);
    EXPECT_GT(InkIn(p.canvas, {4, bounds.cy - font.CharHeight(), titleEnd, font.CharHeight()}).count, 10);
}

// The group titles of the main window keep every pixel of their letters,
// descenders included.
TEST(ControlsPainter, GroupBoxTitleIsDrawnWhole) {
    const Rect bounds{0, 0, 140, 60};
    gfx::Font& font = LabelFont();
    for (const char* text : {"Voltages", "Fans", "Temperatures"}) {
        Painted box(bounds.cx, bounds.cy);
        controls::PaintGroupBox(box.canvas, bounds, text, Style());
        Painted roomy(bounds.cx, bounds.cy);
        roomy.canvas.Text({0, 0, bounds.cx, bounds.cy}, text, font, gfx::WINDOW_TEXT, gfx::TEXT_TOP);
        int expected = InkIn(roomy.canvas, {0, 0, bounds.cx, bounds.cy}).count;
        ASSERT_GT(expected, 10) << text;
        // The title's columns, above the bottom line of the frame.
        int x = 4 + 2;
        // Starting at row 2 skips the frame's bottom line, and the columns leave out both sides.
        // The count then matches only if every letter pixel is there and no piece of the top line
        // runs into the title.
        Ink ink = InkIn(box.canvas, {x, 2, font.TextWidth(text), bounds.cy - 2});
        EXPECT_EQ(ink.count, expected) << text;
    }
}

// Where static text lands for its DT_ flags.
TEST(ControlsPainter, StaticTextFollowsItsAlignmentFlags) {
    const Rect bounds{0, 0, 160, 60};
    struct Case {
        ULONG dt;
        const char* text;
        // The left value is a minimum and the right one a maximum. DT_RIGHT thus wants ink
        // starting at column 60 or later and ending at most 2 pixels from the edge; 200 exceeds
        // the 160-pixel width and so sets no limit.
        int expectLeft, expectRight;  // the ink's margins must lie within these
        int minLines;
    };
    const Case cases[] = {
        {DT_LEFT, "seconds", 0, 200, 1},
        {DT_RIGHT, "seconds", 60, 2, 1},
        {DT_CENTER | DT_VCENTER, "seconds", 40, 200, 1},
        {DT_CENTER | DT_WORDBREAK, "first line\nsecond line\n Revision 0.15", 10, 200, 3},
    };
    for (const Case& c : cases) {
        Painted p(bounds.cx, bounds.cy);
        controls::PaintStaticText(p.canvas, bounds, c.text, Style(), c.dt);
        Ink ink = InkIn(p.canvas, bounds);
        ASSERT_GT(ink.count, 0) << c.text;
        int left = ink.box.x, right = bounds.Right() - ink.box.Right();
        EXPECT_GE(left, c.expectLeft) << c.dt;
        EXPECT_LE(right, c.expectRight) << c.dt;
        if (c.dt & DT_CENTER) {
            EXPECT_LE(std::abs(left - right), 3) << c.dt;
        }
        if (c.dt & DT_VCENTER) {
            int below = ink.box.y, above = bounds.Top() - ink.box.Top();
            // The tolerance is wide because ink is not centred within its line: "seconds" has no
            // descenders, so the space for them stays empty below it.
            EXPECT_LE(std::abs(below - above), LabelFont().CharHeight() / 2) << c.dt;
        }
        // Count the bands of rows with ink: one per line.
        int bands = 0;
        bool inBand = false;
        for (int y = 0; y < bounds.cy; ++y) {
            bool any = InkIn(p.canvas, {0, y, bounds.cx, 1}).count > 0;
            // A band opens only on the change from an empty row to an inked one, so ink in rows 3
            // to 9 and 14 to 20 gives two bands.
            if (any && !inBand) ++bands;
            inBand = any;
        }
        EXPECT_GE(bands, c.minLines) << c.text;
        if (!(c.dt & DT_WORDBREAK)) {
            EXPECT_EQ(bands, 1) << c.text;
        }
    }
}

TEST(ControlsPainter, ScrollBarThumbTravelsTheTrough) {
    const Rect bounds{0, 0, 158, 16};
    controls::ScrollBarParts low = controls::LayoutScrollBar(bounds, 10, 100, 10);
    // 55 is halfway between 10 and 100, so the thumb should sit in the middle of its travel.
    controls::ScrollBarParts mid = controls::LayoutScrollBar(bounds, 10, 100, 55);
    controls::ScrollBarParts high = controls::LayoutScrollBar(bounds, 10, 100, 100);
    // A position past the end of the range is expected to be held at the maximum, giving the same
    // thumb as 100.
    controls::ScrollBarParts beyond = controls::LayoutScrollBar(bounds, 10, 100, 500);
    EXPECT_EQ(low.leftArrow.x, 0);
    EXPECT_EQ(low.rightArrow.Right(), bounds.cx);
    EXPECT_EQ(low.trough.x, low.leftArrow.Right());
    EXPECT_EQ(low.trough.Right(), low.rightArrow.x);
    EXPECT_EQ(low.thumb.x, low.trough.x);
    EXPECT_EQ(high.thumb.Right(), high.trough.Right());
    EXPECT_EQ(beyond.thumb, high.thumb);
    EXPECT_GT(mid.thumb.x, low.thumb.x);
    EXPECT_LT(mid.thumb.x, high.thumb.x);
    // Both halves of the travel may differ by one pixel, since an odd travel cannot be halved in
    // whole pixels.
    EXPECT_LE(std::abs((mid.thumb.x - low.thumb.x) - (high.thumb.x - mid.thumb.x)), 1);

    Painted p(bounds.cx, bounds.cy);
    controls::PaintScrollBar(p.canvas, mid, controls::ScrollPart::NONE, true, false);
    // Both arrows carry a dark glyph; the thumb is a raised button in the trough.
    EXPECT_GT(CountColour(p.canvas, low.leftArrow.Inset(2), IsBlack), 2);
    EXPECT_GT(CountColour(p.canvas, low.rightArrow.Inset(2), IsBlack), 2);
    // The topmost row of the thumb is Top() - 1, so this probes one pixel inside its upper left
    // corner, on the light bevel.
    EXPECT_EQ(p.canvas.ColorAt(mid.thumb.x + 1, mid.thumb.Top() - 2), gfx::BEVEL_LIGHT);
}

}  // namespace

namespace {

// The frame's icon in a system-menu button with room for it grows by whole
// steps, centred; in a smaller one it is shrunk to fit.
TEST(ControlsPainter, SystemMenuIconGrowsByWholeSteps) {
    gfx::Bitmap icon(4, 4);
    // Gives all 16 pixels a different grey, from 0x0F0F0F to 0xF0F0F0, so a swapped, mirrored or
    // shifted pixel shows up.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) icon.Row(y)[x] = gfx::Opaque(gfx::Color(0x0F0F0Fu * uint32_t(1 + x + 4 * y)));
    Painted big(12, 12);
    controls::PaintSystemMenuButton(big.canvas, {0, 0, 12, 12}, &icon);
    // side 10: step 2, an 8 x 8 picture from (2, 2).
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool in = x >= 2 && x < 10 && y >= 2 && y < 10;
            // Halving the offset maps each 2 x 2 block to one icon pixel, and 3 - ... flips the
            // rows, as Row(0) is the top of the picture while canvas y counts from the bottom. At
            // (2, 2) this gives 1 + 0 + 4 * 3 = 13, the first pixel of the icon's last row.
            const gfx::Color want =
                in ? gfx::Color(0x0F0F0Fu * uint32_t(1 + (x - 2) / 2 + 4 * (3 - (y - 2) / 2))) : BACKGROUND;
            ASSERT_EQ(big.canvas.ColorAt(x, y), want) << x << "," << y;
        }
    }
    // A 5-pixel button leaves 3 pixels inside its 1-pixel margin, less than the icon's 4, so the
    // picture has to shrink to 3 x 3 from (1, 1).
    Painted small(5, 5);
    controls::PaintSystemMenuButton(small.canvas, {0, 0, 5, 5}, &icon);
    EXPECT_GT(InkIn(small.canvas, {0, 0, 5, 5}).count, 4);
    EXPECT_EQ(InkIn(small.canvas, {0, 0, 5, 5}).box, (Rect{1, 1, 3, 3}));
}

}  // namespace
