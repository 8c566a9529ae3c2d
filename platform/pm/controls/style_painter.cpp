/*
 * Draws the looks of controls, frames and menus on a gfx::Canvas from plain values: rectangles,
 * text, colours and flags. The painters keep no state and ask for no window, so callers pass in
 * the current look at each paint. Check boxes and radio buttons share LayoutCheck for their
 * geometry and PaintCheckLabel for the text. Scroll bar parts arrive already laid out. In these
 * coordinates y grows upwards, so a rectangle's y is its bottom edge and moving down means
 * subtracting.
 */
#include "platform/pm/controls/style_painter.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "platform/pm/pm.h"

namespace controls {
namespace {

using gfx::Canvas;
using gfx::Color;
using gfx::Rect;

constexpr Color TROUGH = 0xE4E4E4;
constexpr Color TROUGH_PRESSED = 0x909090;
constexpr int LABEL_GAP = 3;  // pixels between a check box and its label

// Averages each channel by itself, rounding down: 0x00 and 0xFF give 0x7F.
Color Mix(Color a, Color b) {
    auto half = [](uint8_t x, uint8_t y) { return uint8_t((unsigned(x) + unsigned(y)) / 2); };
    return gfx::Rgb(half(gfx::RedOf(a), gfx::RedOf(b)), half(gfx::GreenOf(a), gfx::GreenOf(b)),
                    half(gfx::BlueOf(a), gfx::BlueOf(b)));
}

enum class Direction { LEFT, RIGHT };

// A solid triangle pointing left or right, centred in r.
void Arrow(Canvas& canvas, const Rect& r, Direction dir, Color c) {
    int half = std::max(1, std::min(r.cx, r.cy) / 4);  // rows above and below the tip
    int cx = r.x + r.cx / 2, cy = r.y + r.cy / 2;
    // A left arrow in a 16 by 16 button has half = 4: five columns of 1, 3, 5, 7 and 9 pixels,
    // with the tip two pixels left of the centre. The right arrow is built from its tip in the
    // other direction.
    for (int i = 0; i <= half; ++i) {
        int x = dir == Direction::LEFT ? cx - half / 2 + i : cx + half / 2 - i;
        canvas.VLine(x, cy - i, 2 * i + 1, c);
    }
}

// The text of a check box or radio button and its focus mark.
void PaintCheckLabel(Canvas& canvas, const Rect& bounds, const CheckLayout& layout, std::string_view text,
                     const TextStyle& style, bool focused) {
    // The width counts one column for the focus outline on each side of the text. As the outline
    // starts one pixel left of the label, the limit of label.cx + 1 ends it at the right edge of
    // the bounds.
    const int width = std::min(style.font->TextWidth(text) + 2, layout.label.cx + 1);
    // The face lies inside the focus outline, which stays visible around it.
    if (style.labelFace && !text.empty())
        canvas.FillRect({layout.label.x, bounds.y + 1, width - 2, bounds.cy - 2}, *style.labelFace);
    canvas.Text(layout.label, text, *style.font, style.Ink(), gfx::TEXT_TOP | gfx::TEXT_MNEMONIC);
    if (focused && !text.empty()) canvas.FocusRect({layout.label.x - 1, bounds.y, width, bounds.cy});
}

}  // namespace

// Disabled text takes the colour halfway between text and background, so it fades on whatever
// background the control has.
Color TextStyle::Ink() const { return enabled ? color : Mix(color, background); }

// The rows of a rendered line that letters cover: from the top of the
// capitals to the bottom of the descenders.
struct InkBand {
    int first = 0;   // first row with ink, counted from the top of the render
    int height = 0;  // rows from there to the last one with ink
};

// Measures the ink by rendering a sample with a capital and descenders and scanning its rows. Ink
// in rows 2 to 13 gives first = 2 and height = 12.
InkBand LineInk(gfx::Font& font) {
    std::shared_ptr<const gfx::Bitmap> line = font.Render("Hgjp");
    InkBand band;
    int last = -1;
    for (int row = 0; line && row < line->Height(); ++row) {
        const gfx::Pixel* pixels = line->Row(row);
        // One pixel that is not fully transparent is enough, so the faint edges of smoothed
        // letters count as ink.
        bool ink = std::any_of(pixels, pixels + line->Width(), [](gfx::Pixel p) { return gfx::AlphaOf(p) != 0; });
        if (!ink) continue;
        if (last < 0) band.first = row;
        last = row;
    }
    // With no render, or a blank one, the whole character height stands in for the ink, starting
    // at row 0.
    band.height = last < 0 ? font.CharHeight() : last - band.first + 1;
    if (last < 0) band.first = 0;
    return band;
}

CheckLayout LayoutCheck(const Rect& bounds, gfx::Font& font) {
    // The upper limit is never below 7, as std::clamp needs ordered limits. An ascent of 12 in
    // bounds 20 high gives a box of 10, placed 5 above the bottom.
    int side = std::clamp(font.Ascent() - 2, 7, std::max(7, bounds.cy));
    // The minimum of 7 can exceed a very low control: at a height of 5 the box shrinks to 5.
    side = std::min(side, std::max(1, bounds.cy));
    CheckLayout layout;
    layout.box = {bounds.x, bounds.y + (bounds.cy - side) / 2, side, side};
    // The letters are centred; when they do not fit, they rest on the bottom.
    InkBand band = LineInk(font);
    int inkBottom = bounds.y + std::max(0, (bounds.cy - band.height) / 2);
    // With bounds 20 high, first = 2 and height = 12, the ink starts 4 above the bottom and the
    // render's top edge lies at 4 + 2 + 12 = 18. The label rectangle ends there because the text
    // is drawn from its top.
    int top = inkBottom + band.first + band.height;  // the render's top edge
    int labelX = layout.box.Right() + LABEL_GAP;
    // A control narrower than its box leaves a label of width 0, not a negative one.
    layout.label = {labelX, bounds.y, std::max(0, bounds.Right() - labelX), top - bounds.y};
    return layout;
}

void PaintPushButton(Canvas& canvas, const Rect& bounds, std::string_view text, const TextStyle& style, bool pressed,
                     bool isDefault, bool focused) {
    Rect r = bounds;
    canvas.FillRect(r, style.background);
    if (isDefault) {
        canvas.FrameRect(r, gfx::BLACK);
        // The black default frame takes one pixel on each side, and everything drawn after it
        // moves inwards with r.
        r = r.Inset(1);
    }
    if (pressed) {
        canvas.Bevel(r, false, 1);
    } else {
        canvas.FrameRect(r, gfx::BEVEL_DARKER);
        canvas.Bevel(r.Inset(1), true, 1);
    }
    Rect textRect = r.Inset(2);
    // The text moves one pixel right and one down together with the sunken face.
    if (pressed) textRect = textRect.Offset(1, -1);
    canvas.Text(textRect, text, *style.font, style.Ink(), gfx::TEXT_CENTER | gfx::TEXT_V_CENTER | gfx::TEXT_MNEMONIC);
    if (focused) canvas.FocusRect(r.Inset(3));
}

void PaintCheckBox(Canvas& canvas, const Rect& bounds, std::string_view text, const TextStyle& style, int state,
                   bool pressed, bool focused) {
    CheckLayout layout = LayoutCheck(bounds, *style.font);
    canvas.Bevel(layout.box, false, 1);
    Rect inside = layout.box.Inset(1);
    // While pressed or disabled the box loses its field colour and takes the background of the
    // control.
    canvas.FillRect(inside, pressed || !style.enabled ? style.background : gfx::FIELD_BACKGROUND);
    Color mark = style.enabled ? gfx::BLACK : gfx::DISABLED_TEXT;
    // Any state other than 1 or 2 leaves the box empty.
    if (state == 1) canvas.CheckMark(inside.Inset(1), mark);
    if (state == 2) canvas.IndeterminateMark(inside.Inset(1), mark);
    PaintCheckLabel(canvas, bounds, layout, text, style, focused);
}

void PaintRadioButton(Canvas& canvas, const Rect& bounds, std::string_view text, const TextStyle& style, bool checked,
                      bool pressed, bool focused) {
    CheckLayout layout = LayoutCheck(bounds, *style.font);
    canvas.RadioCircle(layout.box, pressed || !style.enabled ? style.background : gfx::FIELD_BACKGROUND);
    if (checked) canvas.RadioDot(layout.box, style.enabled ? gfx::BLACK : gfx::DISABLED_TEXT);
    PaintCheckLabel(canvas, bounds, layout, text, style, focused);
}

void PaintGroupBox(Canvas& canvas, const Rect& bounds, std::string_view text, const TextStyle& style) {
    gfx::Font& font = *style.font;
    // The title never takes more than the height of the box, so in a low box the frame line still
    // falls inside the bounds.
    int lineHeight = std::min(font.CharHeight(), bounds.cy);
    // The top line runs through the middle of the title.
    int frameTop = bounds.Top() - lineHeight / 2;
    Rect frame{bounds.x, bounds.y, bounds.cx, frameTop - bounds.y};
    // Etched: a light outline one pixel right of and below a dark one.
    canvas.FrameRect({frame.x + 1, frame.y, frame.cx - 1, frame.cy - 1}, gfx::BEVEL_LIGHT);
    // Drawn after the light outline, the dark one wins where the two cross.
    canvas.FrameRect({frame.x, frame.y + 1, frame.cx - 1, frame.cy - 1}, gfx::BEVEL_DARK);
    if (text.empty()) return;
    constexpr int INDENT = 4;
    // The title strip is 4 wider than its text and stays 4 from either side. In a box 100 wide the
    // text gets at most 88 pixels and the strip runs from 4 to 96.
    int textWidth = std::min(font.TextWidth(text), std::max(0, bounds.cx - 2 * INDENT - 4));
    Rect title{bounds.x + INDENT, bounds.Top() - lineHeight, textWidth + 4, lineHeight};
    // Filling the strip removes the frame lines behind the title, so it must come after the frame
    // and before the text.
    canvas.FillRect(title, style.background);
    // The letters hang from the title's top; the room below it lets the
    // descenders that reach past the font's descent ('p', 'g') show whole.
    canvas.Text({title.x + 2, bounds.y, textWidth, title.Top() - bounds.y}, text, font, style.Ink(),
                gfx::TEXT_TOP | gfx::TEXT_MNEMONIC);
}

// Translates bit by bit through the table. Bits without an entry are dropped, so a caller can hand
// over a whole window style.
uint32_t TextFlagsFromDt(ULONG dtFlags) {
    static constexpr std::array<std::pair<ULONG, uint32_t>, 6> MAP = {{
        {DT_CENTER, gfx::TEXT_CENTER},
        {DT_RIGHT, gfx::TEXT_RIGHT},
        {DT_VCENTER, gfx::TEXT_V_CENTER},
        {DT_BOTTOM, gfx::TEXT_BOTTOM},
        {DT_WORDBREAK, gfx::TEXT_WORD_BREAK},
        {DT_MNEMONIC, gfx::TEXT_MNEMONIC},
    }};
    uint32_t flags = 0;
    for (auto [dt, text] : MAP) {
        if (dtFlags & dt) flags |= text;
    }
    return flags;
}

void PaintStaticText(Canvas& canvas, const Rect& bounds, std::string_view text, const TextStyle& style, ULONG dtFlags) {
    canvas.Text(bounds, text, *style.font, style.Ink(), TextFlagsFromDt(dtFlags));
}

void PaintIcon(Canvas& canvas, const Rect& bounds, const gfx::Bitmap& icon, int step) {
    // The icon starts at the lower left corner of the bounds; it is neither centred nor fitted to
    // them, and only step sets its size.
    canvas.DrawBitmapScaled(bounds.x, bounds.y, icon, step);
}

// The pressed look applies to arrows and pages. THUMB changes nothing here: a dragged thumb is
// drawn raised like a resting one.
void PaintScrollBar(Canvas& canvas, const ScrollBarParts& parts, ScrollPart pressed, bool enabled, bool focused) {
    Color glyph = enabled ? gfx::BLACK : gfx::DISABLED_TEXT;
    auto button = [&](const Rect& r, bool down) {
        canvas.FillRect(r, gfx::DIALOG_BACKGROUND);
        if (down) {
            canvas.Bevel(r, false, 1);
        } else {
            canvas.FrameRect(r, gfx::BEVEL_DARKER);
            canvas.Bevel(r.Inset(1), true, 1);
        }
    };
    button(parts.leftArrow, pressed == ScrollPart::LEFT_ARROW);
    Arrow(canvas, parts.leftArrow, Direction::LEFT, glyph);
    button(parts.rightArrow, pressed == ScrollPart::RIGHT_ARROW);
    Arrow(canvas, parts.rightArrow, Direction::RIGHT, glyph);

    // The trough is filled before the thumb, which is drawn on top of it.
    canvas.FillRect(parts.trough, TROUGH);
    if (pressed == ScrollPart::PAGE_LEFT) {
        // Only the stretch between the arrow and the thumb darkens, which is the area that counts
        // as this page in hit testing.
        canvas.FillRect({parts.trough.x, parts.trough.y, parts.thumb.x - parts.trough.x, parts.trough.cy},
                        TROUGH_PRESSED);
    } else if (pressed == ScrollPart::PAGE_RIGHT) {
        canvas.FillRect(
            {parts.thumb.Right(), parts.trough.y, parts.trough.Right() - parts.thumb.Right(), parts.trough.cy},
            TROUGH_PRESSED);
    }
    // A disabled bar shows an empty trough, and a thumb with no area is skipped.
    if (enabled && !parts.thumb.Empty()) {
        button(parts.thumb, false);
        if (focused) canvas.FocusRect(parts.thumb.Inset(3));
    }
}

void PaintTitleBar(Canvas& canvas, const Rect& bounds, std::string_view text, gfx::Font& font, bool active) {
    canvas.FillRect(bounds, active ? gfx::ACTIVE_TITLE : gfx::INACTIVE_TITLE);
    canvas.Text(bounds.Inset(1), text, font, gfx::TITLE_TEXT, gfx::TEXT_CENTER | gfx::TEXT_V_CENTER);
}

void PaintFrameButton(Canvas& canvas, const Rect& bounds, FrameGlyph glyph, bool pressed) {
    canvas.FillRect(bounds, gfx::DIALOG_BACKGROUND);
    if (pressed) {
        canvas.Bevel(bounds, false, 1);
    } else {
        canvas.FrameRect(bounds, gfx::BEVEL_DARKER);
        canvas.Bevel(bounds.Inset(1), true, 1);
    }
    int side = std::min(bounds.cx, bounds.cy);
    int shift = pressed ? 1 : 0;
    // A pressed button moves the centre of its glyph one pixel right and one down.
    int cx = bounds.x + bounds.cx / 2 + shift, cy = bounds.y + bounds.cy / 2 - shift;
    // Glyph sizes are multiples of this unit. A button with side 20 gets unit 3: a minimise square
    // of 3 by 3 and a restore outline of 12 by 12. The floor of 2 keeps glyphs visible on tiny
    // buttons.
    int unit = std::max(2, side / 6);
    switch (glyph) {
    case FrameGlyph::MINIMIZE:  // a small square in the middle
        canvas.FillRect({cx - unit / 2, cy - unit / 2, unit, unit}, gfx::BLACK);
        break;
    case FrameGlyph::MAXIMIZE:  // a large window outline
        canvas.FrameRect(bounds.Inset(std::max(3, side / 5)), gfx::BLACK, 1);
        canvas.HLine(bounds.x + std::max(3, side / 5), bounds.Top() - std::max(3, side / 5) - 2,
                     bounds.cx - 2 * std::max(3, side / 5), gfx::BLACK);
        break;
    case FrameGlyph::RESTORE:  // a window outline with its title line
        canvas.FrameRect({cx - 2 * unit, cy - 2 * unit, 4 * unit, 4 * unit}, gfx::BLACK);
        // The top row of the outline is at cy + 2 * unit - 1, so this line lies directly below it
        // and makes the upper edge two pixels thick.
        canvas.HLine(cx - 2 * unit, cy + 2 * unit - 2, 4 * unit, gfx::BLACK);
        break;
    case FrameGlyph::HIDE:  // a bar at the bottom: the window goes away
        canvas.FillRect({cx - 2 * unit, bounds.y + 3 + side / 8 - shift, 4 * unit, unit}, gfx::BLACK);
        break;
    case FrameGlyph::SYSTEM_MENU:  // a dash, the menu's handle
        canvas.FillRect({cx - 2 * unit, cy - unit / 2, 4 * unit, std::max(2, unit / 2 + 1)}, gfx::BLACK);
        break;
    }
}

// Without a usable icon the button falls back to the dash glyph. Otherwise the icon is enlarged by
// a whole factor when it fits, or sampled down when it does not.
void PaintSystemMenuButton(Canvas& canvas, const Rect& bounds, const gfx::Bitmap* icon) {
    if (icon == nullptr || icon->Empty()) {
        PaintFrameButton(canvas, bounds, FrameGlyph::SYSTEM_MENU, false);
        return;
    }
    canvas.FillRect(bounds, gfx::DIALOG_BACKGROUND);
    // Leaves a margin of one pixel on each side, but never less than one pixel for the icon.
    int side = std::max(1, std::min(bounds.cx, bounds.cy) - 2);
    if (side >= icon->Width() && side >= icon->Height()) {
        // Room for it: grown by whole steps, centred.
        const int step = std::min(side / icon->Width(), side / icon->Height());
        // A 16-pixel icon in a button of 36 has side 34 and so step 2; it is drawn 32 wide with 2
        // pixels on each side.
        const int cx = icon->Width() * step, cy = icon->Height() * step;
        canvas.DrawBitmapScaled(bounds.x + (bounds.cx - cx) / 2, bounds.y + (bounds.cy - cy) / 2, *icon, step);
        return;
    }
    // The icon shrunk to the button by picking the nearest source pixel; its
    // half-transparent edge pixels count as transparent.
    int x0 = bounds.x + (bounds.cx - side) / 2, y0 = bounds.y + (bounds.cy - side) / 2;
    for (int y = 0; y < side; ++y) {
        // Bitmap rows run from the top while y counts from the bottom, so the row index is
        // reversed. For an icon 32 high and side 18, y = 0 reads row 31 and y = 17 reads row 31 -
        // 30 = 1.
        const gfx::Pixel* row = icon->Row(icon->Height() - 1 - y * icon->Height() / side);
        for (int x = 0; x < side; ++x) {
            gfx::Pixel p = row[x * icon->Width() / side];
            if (gfx::AlphaOf(p) >= 128) canvas.SetPixel(x0 + x, y0 + y, p & 0x00FFFFFFu);
        }
    }
}

void PaintWindowBackground(Canvas& canvas, const Rect& bounds, Color background) {
    canvas.FillRect(bounds, background);
}

void PaintFrame(Canvas& canvas, const Rect& bounds, Color background, int border) {
    canvas.FillRect(bounds, background);
    // A border of 0 leaves the plain fill.
    if (border > 0) canvas.Bevel(bounds, true, border);
}

void PaintMenuBackground(Canvas& canvas, const Rect& bounds, int border) {
    canvas.FillRect(bounds, gfx::DIALOG_BACKGROUND);
    canvas.Bevel(bounds, true, border);
}

void PaintMenuSeparator(Canvas& canvas, const Rect& line) {
    // The dark line lies above the light one, which makes the separator look engraved.
    canvas.HLine(line.x, line.y + 1, line.cx, gfx::BEVEL_DARK);
    canvas.HLine(line.x, line.y, line.cx, gfx::BEVEL_LIGHT);
}

void PaintMenuItem(Canvas& canvas, const Rect& r, std::string_view text, gfx::Font& font, const MenuItemLook& look,
                   const MenuItemMargins& margins) {
    if (look.highlighted) canvas.FillRect(r, gfx::MENU_HIGHLIGHT);
    // Disabled is tested first, so a highlighted item that is disabled keeps its grey text on the
    // highlight colour.
    Color fg = look.disabled ? gfx::DISABLED_TEXT : look.highlighted ? gfx::MENU_HIGHLIGHT_TEXT : gfx::WINDOW_TEXT;
    if (look.checked) {
        // The mark is a square centred in the left margin. With a margin of 20, a row height of 18
        // and an inset of 6 it is 12 wide, 4 from the left and 3 from the bottom.
        int s = std::min(margins.left, r.cy) - margins.checkInset;
        Rect box{r.x + (margins.left - s) / 2, r.y + (r.cy - s) / 2, s, s};
        canvas.CheckMark(box, fg);
    }
    // Both margins are taken off whether or not a mark or triangle is shown, so the texts of items
    // with equal margins line up.
    Rect tr{r.x + margins.left, r.y, r.cx - margins.left - margins.right, r.cy};
    canvas.Text(tr, text, font, fg, gfx::TEXT_LEFT | gfx::TEXT_V_CENTER | gfx::TEXT_MNEMONIC);
    if (look.submenu) {  // a solid triangle pointing right
        // The triangle is centred in the right margin. A row 18 high gives s = 6 and seven
        // columns, shrinking from 13 pixels to 1 at the tip.
        int s = r.cy / 3, x0 = r.Right() - margins.right / 2 - s / 2, yc = r.y + r.cy / 2;
        for (int k = 0; k <= s; ++k) canvas.VLine(x0 + k, yc - (s - k), 2 * (s - k) + 1, fg);
    }
}

}  // namespace controls
