#pragma once
// Fonts found through fontconfig and rendered with FreeType.
//
// A font is named as the window system names it: "<points>.<face>", for
// example "9.WarpSans". The face is mapped to an installed one ("WarpSans"
// to a narrow sans serif, "System Proportional" to a normal sans serif,
// anything else to the default sans) and opened at points at 96 dpi times
// the display scale. Fonts live in one cache until the process ends; their
// glyphs and renders of whole strings are cached too, so repainting a label
// costs a blend only. FreeType is initialised on first use.
//
// Metrics: ascent, descent and height are the face's own at this size,
// rounded up to whole pixels; glyphs are hinted, placed by their hinted
// advances without pair kerning, each on the whole pixel at or left of its
// pen position.
//
// Thread safety: one lock guards the cache and every FreeType call, so any
// thread may measure or draw text, although painting normally happens on the
// user-interface thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/pm/gfx/bitmap.h"

namespace gfx {

class Font {
public:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The name it was asked for, e.g. "9.WarpSans", and the file opened.
    const std::string& Name() const;
    const std::string& File() const;
    int PixelSize() const;

    // Metrics in pixels. The window system's dialog unit is a quarter of
    // AverageCharWidth across and an eighth of CharHeight up.
    int AverageCharWidth() const;
    int CharHeight() const;  // ascent + descent
    int Ascent() const;
    int Descent() const;   // positive, below the baseline
    int LineSkip() const;  // baseline to baseline

    // Width of a cp437 string on one line (a tilde counts as a character).
    int TextWidth(std::string_view cp437) const;

    // The rendered string: white pixels whose alpha is the glyph coverage,
    // CharHeight() rows high. Cached; empty for an empty string.
    std::shared_ptr<const Bitmap> Render(std::string_view cp437) const;

private:
    std::unique_ptr<Impl> impl_;
};

// The font for "<points>.<face>" at scale (1.0 = 96 dpi). A name without a
// size or with an unreadable one means 10 points. Never fails: when no font
// file opens at all, the returned font draws nothing, measures with nominal
// metrics, and a message goes to standard error once.
Font& GetFont(std::string_view nameSize, float scale = 1.0f);

// The font file fontconfig picks for a face name (after the mapping above).
std::string FindFontFile(std::string_view face);

// The window system's default font when a window has none of its own.
inline constexpr std::string_view DEFAULT_FONT_NAME = "10.System Proportional";

}  // namespace gfx
