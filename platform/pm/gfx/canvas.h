#pragma once
// Drawing into a Bitmap in the window system's coordinates.
//
// A Canvas is a light view: an origin (the painted window's lower-left corner
// inside the bitmap, in bitmap coordinates counted from the bitmap's
// lower-left corner) and a clip rectangle. All coordinates passed to the
// drawing operations are relative to the origin, y growing upwards, and every
// operation is clipped. Painting happens on the thread that owns the window;
// a Canvas itself is not shared between threads.

#include <cstdint>
#include <string_view>

#include "platform/pm/gfx/bitmap.h"
#include "platform/pm/gfx/color.h"
#include "platform/pm/gfx/geometry.h"

namespace gfx {

class Font;

// Text layout flags for Canvas::Text.
enum TextFlags : uint32_t {
    TEXT_LEFT = 0x00,
    TEXT_CENTER = 0x01,  // horizontal centre
    TEXT_RIGHT = 0x02,
    TEXT_TOP = 0x00,
    TEXT_V_CENTER = 0x04,
    TEXT_BOTTOM = 0x08,
    TEXT_WORD_BREAK = 0x10,  // several lines: break at blanks and at '\n'
    TEXT_MNEMONIC = 0x20,    // "~x" underlines x; the tilde is not drawn
};

class Canvas {
public:
    // The whole bitmap: origin at its lower-left corner, clipped to its bounds.
    explicit Canvas(Bitmap& target);
    // Origin and clip in bitmap coordinates (lower-left based); the clip is
    // narrowed to the bitmap's bounds.
    Canvas(Bitmap& target, int originX, int originY, const Rect& clip);

    // A canvas for a part of this one: its origin moves to r's corner and its
    // clip is narrowed to r (r in this canvas's coordinates).
    Canvas Sub(const Rect& r) const;

    // The clip rectangle in this canvas's coordinates.
    Rect Clip() const;
    // Narrows the clip to r (this canvas's coordinates).
    void IntersectClip(const Rect& r);

    Bitmap& Target() const { return *target_; }

    void SetPixel(int x, int y, Color c);
    // The pixel at (x, y) with its alpha; 0 outside the bitmap.
    Pixel PixelAt(int x, int y) const;
    // The colour at (x, y) without alpha.
    Color ColorAt(int x, int y) const { return PixelAt(x, y) & 0x00FFFFFFu; }

    void FillRect(const Rect& r, Color c);
    // Horizontal line of cx pixels starting at (x, y); vertical of cy upwards.
    void HLine(int x, int y, int cx, Color c);
    void VLine(int x, int y, int cy, Color c);
    // Any line, both end points included.
    void Line(int x0, int y0, int x1, int y1, Color c);
    // Outline of r, `width` pixels inwards.
    void FrameRect(const Rect& r, Color c, int width = 1);

    // The 3-D border of buttons and frames, `width` pixels inwards: raised has
    // light top and left edges and dark bottom and right ones; sunken the
    // reverse.
    void Bevel(const Rect& r, bool raised, int width = 1);
    void Bevel(const Rect& r, Color topLeft, Color bottomRight, int width = 1);

    // Check box marks drawn inside box (the box's interior).
    void CheckMark(const Rect& box, Color c = BLACK);
    void IndeterminateMark(const Rect& box, Color c = BLACK);
    // The sunken circle of a radio button filling box, and its dot.
    void RadioCircle(const Rect& box, Color interior = FIELD_BACKGROUND);
    void RadioDot(const Rect& box, Color c = BLACK);
    // Dotted outline marking the keyboard focus.
    void FocusRect(const Rect& r, Color c = BLACK);

    // Draws bitmap with its lower-left corner at (x, y), blending by alpha.
    void DrawBitmap(int x, int y, const Bitmap& bitmap);
    // The same with every pixel a step x step block (step 1: as above), the
    // way pixel art grows without blurring.
    void DrawBitmapScaled(int x, int y, const Bitmap& bitmap, int step);

    // Draws cp437 text inside r with the given flags (see TextFlags), clipped
    // to r as well. Returns the height in pixels the text takes.
    int Text(const Rect& r, std::string_view cp437, Font& font, Color c, uint32_t flags);

private:
    Bitmap* target_;
    int originX_ = 0, originY_ = 0;
    Rect clip_;  // bitmap coordinates, always within the bitmap

    // Fill in bitmap coordinates, already clipped by the caller or not.
    void FillAbsolute(Rect r, Color c);
    void BlendAbsolute(int bx, int by, Color c, uint8_t alpha);
    friend struct TextPainter;
};

// The height cp437 text would take in a box of width cx with these flags
// (one line unless TEXT_WORD_BREAK).
int MeasureText(int cx, std::string_view cp437, Font& font, uint32_t flags);

}  // namespace gfx
