#include "platform/pm/gfx/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/pm/gfx/cp437.h"
#include "platform/pm/thread_safety.h"

namespace gfx {

namespace {

// The window system's face names and the fontconfig pattern that stands in
// for each. Matched ignoring case, on the start of the face name, so that
// "System Proportional Non-ISO" takes the "System Proportional" row.
struct FaceMapping {
    std::string_view face;
    const char* pattern;
};
constexpr std::array<FaceMapping, 8> FACES = {{
    {"WarpSans", "sans-serif:width=75"},  // narrow sans serif
    {"System Proportional", "sans-serif"},
    {"System Monospaced", "monospace"},
    {"System VIO", "monospace"},
    {"Courier", "monospace"},
    {"Helv", "sans-serif"},
    {"Tms Rmn", "serif"},
    {"Times New Roman", "serif"},
}};
constexpr const char* DEFAULT_PATTERN = "sans-serif";
constexpr int DEFAULT_POINTS = 10;
constexpr size_t RENDER_CACHE_LIMIT = 512;  // strings per font

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(s[i]) != lower(prefix[i])) return false;
    }
    return true;
}

const char* PatternFor(std::string_view face) {
    for (const auto& m : FACES) {
        if (StartsWithNoCase(face, m.face)) return m.pattern;
    }
    return DEFAULT_PATTERN;
}

// Everything below is guarded by this lock: the cache, fontconfig's and
// FreeType's state.
pm::Mutex& Lock() {
    static pm::Mutex m;
    return m;
}

// The one FreeType library of the process, made on first use.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            std::fprintf(stderr, "torvis: cannot initialise font rendering\n");
            return FT_Library(nullptr);
        }
        return l;
    }();
    return library;
}

// 26.6 fixed point to whole pixels.
constexpr int Floor26(long v) { return int((v & -64) / 64); }
constexpr int Ceil26(long v) { return Floor26(v + 63); }

std::string FindFontFileLocked(std::string_view face) REQUIRES(Lock()) {
    // Each pattern is matched once; fontconfig is shut down at exit, which
    // also frees what it keeps internally.
    static std::map<std::string, std::string> files;
    static bool ready = [] {
        if (!FcInit()) return false;
        std::atexit([] {
            pm::MutexLock guard(Lock());
            FcFini();
        });
        return true;
    }();
    const char* pattern = PatternFor(face);
    if (auto it = files.find(pattern); it != files.end()) return it->second;
    if (!ready) return {};
    std::string file;
    if (FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern))) {
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pat, &result);
        FcChar8* path = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            file = reinterpret_cast<const char*>(path);
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pat);
    }
    files.emplace(pattern, file);
    return file;
}

// Splits "<points>.<face>"; a missing or unreadable size is the default.
void ParseNameSize(std::string_view nameSize, int& points, std::string_view& face) {
    points = DEFAULT_POINTS;
    face = nameSize;
    size_t dot = nameSize.find('.');
    if (dot == std::string_view::npos) return;
    int value = 0;
    auto [end, ec] = std::from_chars(nameSize.data(), nameSize.data() + dot, value);
    if (ec == std::errc() && end == nameSize.data() + dot && value > 0 && value <= 200) {
        points = value;
        face = nameSize.substr(dot + 1);
    }
}

// One glyph as laid out: its box relative to the pen and its coverage.
struct Glyph {
    bool loaded = false;
    int left = 0, top = 0, width = 0, rows = 0;  // box from the pen, y up
    long advance = 0;                            // 26.6, hinted
    std::vector<uint8_t> coverage;               // rows x width, may be empty
};

// The placed glyphs of one line and its box: the box starts at the font's
// ascent above the baseline and is at least the font's height tall; glyphs
// reaching beyond it on any side widen it.
struct Layout {
    struct Placed {
        const Glyph* glyph;
        int x, y;  // top-left of the coverage in the box
    };
    std::vector<Placed> glyphs;
    int width = 0, height = 0;
};

}  // namespace

struct Font::Impl {
    std::string name;
    std::string file;
    int pixelSize = 0;
    FT_Face face = nullptr;
    int averageWidth = 0, height = 0, ascent = 0, descent = 0, lineSkip = 0;
    // Filled in by GetFont before the font is handed out; the caches and
    // the FreeType face's glyph slot are under the lock.
    mutable std::unordered_map<FT_UInt, Glyph> glyphs GUARDED_BY(Lock());
    mutable std::unordered_map<std::string, std::shared_ptr<const Bitmap>> renders GUARDED_BY(Lock());

    const Glyph& GlyphLocked(FT_UInt index) const REQUIRES(Lock()) {
        Glyph& g = glyphs[index];
        if (g.loaded) return g;
        g.loaded = true;
        // Hinted outlines, rendered in 256 levels of grey.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return g;
        FT_GlyphSlot slot = face->glyph;
        g.advance = slot->advance.x;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
        const FT_Bitmap& b = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(b.width);
        g.rows = g.width ? int(b.rows) : 0;
        if (b.pixel_mode != FT_PIXEL_MODE_GRAY) {
            g.width = g.rows = 0;  // outline fonts give grey; anything else is not drawn
            return g;
        }
        g.coverage.resize(size_t(g.width) * size_t(g.rows));
        for (int y = 0; y < g.rows; ++y) {
            const uint8_t* src = b.buffer + ptrdiff_t(y) * b.pitch;
            std::copy(src, src + g.width, g.coverage.begin() + ptrdiff_t(y) * g.width);
        }
        return g;
    }

    // Pen positions follow the hinted advances, in 26.6, without pair
    // kerning (as the window system's own text output); each glyph lands on
    // the whole pixel at or left of its pen.
    Layout LayOutLocked(std::string_view cp437) const REQUIRES(Lock()) {
        Layout out;
        long pen = 0;
        int minX = 0, maxX = 0, minY = 0, maxY = height;
        std::vector<std::pair<const Glyph*, std::pair<int, int>>> placed;
        for (unsigned char c : cp437) {
            FT_UInt index = FT_Get_Char_Index(face, Cp437ToUnicode(c));
            const Glyph& g = GlyphLocked(index);
            int x = Floor26(pen) + g.left;
            int y = ascent - g.top;
            placed.push_back({&g, {x, y}});
            minX = std::min(minX, x);
            maxX = std::max(maxX, x + g.width);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y + g.rows);
            pen += g.advance;
        }
        maxX = std::max(maxX, Floor26(pen));
        out.width = maxX - minX;
        out.height = maxY - minY;
        for (auto& [g, xy] : placed) out.glyphs.push_back({g, xy.first - minX, xy.second - minY});
        return out;
    }

    int WidthLocked(std::string_view cp437) const REQUIRES(Lock()) {
        if (cp437.empty()) return 0;
        if (!face) return int(cp437.size()) * averageWidth;
        return LayOutLocked(cp437).width;
    }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

const std::string& Font::Name() const { return impl_->name; }
const std::string& Font::File() const { return impl_->file; }
int Font::PixelSize() const { return impl_->pixelSize; }
int Font::AverageCharWidth() const { return impl_->averageWidth; }
int Font::CharHeight() const { return impl_->height; }
int Font::Ascent() const { return impl_->ascent; }
int Font::Descent() const { return impl_->descent; }
int Font::LineSkip() const { return impl_->lineSkip; }

int Font::TextWidth(std::string_view cp437) const {
    pm::MutexLock guard(Lock());
    return impl_->WidthLocked(cp437);
}

std::shared_ptr<const Bitmap> Font::Render(std::string_view cp437) const {
    pm::MutexLock guard(Lock());
    std::string key(cp437);
    if (auto it = impl_->renders.find(key); it != impl_->renders.end()) return it->second;
    auto bitmap = std::make_shared<Bitmap>();
    if (impl_->face && !cp437.empty()) {
        Layout layout = impl_->LayOutLocked(cp437);
        if (layout.width > 0 && layout.height > 0) {
            bitmap->Resize(layout.width, layout.height);
            bitmap->Fill(0x00FFFFFF);
            // Where glyphs overlap, their coverages are or-ed together.
            for (const Layout::Placed& p : layout.glyphs) {
                const Glyph& g = *p.glyph;
                for (int y = 0; y < g.rows; ++y) {
                    Pixel* row = bitmap->Row(p.y + y) + p.x;
                    const uint8_t* cov = g.coverage.data() + ptrdiff_t(y) * g.width;
                    for (int x = 0; x < g.width; ++x) row[x] |= Pixel(cov[x]) << 24;
                }
            }
        }
    }
    // A bounded cache: texts that change every refresh would otherwise grow it
    // without end; starting afresh when full keeps it simple and cheap.
    if (impl_->renders.size() >= RENDER_CACHE_LIMIT) impl_->renders.clear();
    impl_->renders.emplace(std::move(key), bitmap);
    return bitmap;
}

std::string FindFontFile(std::string_view face) {
    pm::MutexLock guard(Lock());
    return FindFontFileLocked(face);
}

Font& GetFont(std::string_view nameSize, float scale) {
    if (!(scale > 0.0f)) scale = 1.0f;
    int points;
    std::string_view face;
    ParseNameSize(nameSize, points, face);
    int pixelSize = std::max(1, int(std::lround(points * 96.0 / 72.0 * scale)));

    pm::MutexLock guard(Lock());
    // Never destroyed: fonts stay valid for threads still painting at exit.
    static auto& cache = *new std::map<std::pair<std::string, int>, std::unique_ptr<Font>>;
    auto key = std::make_pair(std::string(nameSize), pixelSize);
    if (auto it = cache.find(key); it != cache.end()) return *it->second;

    auto impl = std::make_unique<Font::Impl>();
    impl->name = std::string(nameSize);
    impl->pixelSize = pixelSize;
    impl->file = FindFontFileLocked(face);
    const char* why = "fontconfig found none";
    if (FT_Library library = Library(); library && !impl->file.empty()) {
        FT_Face f = nullptr;
        if (FT_New_Face(library, impl->file.c_str(), 0, &f) != 0) {
            why = "FreeType cannot read it";
        } else if (!FT_IS_SCALABLE(f) || FT_Select_Charmap(f, FT_ENCODING_UNICODE) != 0 ||
                   FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixelSize)) != 0) {
            why = "not a scalable Unicode font";
            FT_Done_Face(f);
        } else {
            impl->face = f;
        }
    }
    if (impl->face) {
        // The face's own ascent and descent at this size, rounded up to pixels.
        FT_Face f = impl->face;
        FT_Fixed scale = f->size->metrics.y_scale;
        impl->ascent = Ceil26(FT_MulFix(f->ascender, scale));
        impl->descent = -Ceil26(FT_MulFix(f->descender, scale));
        impl->height = Ceil26(FT_MulFix(f->ascender - f->descender, scale));
        impl->lineSkip = std::max(Ceil26(FT_MulFix(f->height, scale)), impl->height);
        // The mean advance over the Latin letters, rounded.
        static constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        int width = impl->WidthLocked(LETTERS);
        impl->averageWidth = std::max(1, (width + int(LETTERS.size()) / 2) / int(LETTERS.size()));
    } else {
        static bool told = false;
        if (!told) {
            std::fprintf(stderr, "torvis: no font file opens for \"%.*s\" (%s); text is not drawn\n",
                         int(nameSize.size()), nameSize.data(), why);
            told = true;
        }
        // Nominal metrics keep layouts in dialog units sensible.
        impl->height = impl->lineSkip = pixelSize + pixelSize / 4;
        impl->ascent = pixelSize;
        impl->descent = impl->height - pixelSize;
        impl->averageWidth = std::max(1, pixelSize / 2);
    }
    Font& font = *cache.emplace(key, std::make_unique<Font>(std::move(impl))).first->second;
    return font;
}

}  // namespace gfx
