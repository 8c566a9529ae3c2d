// Text layout: mnemonics, line breaking, alignment, and the blend of the
// cached string renders into the canvas.

#include <string>
#include <vector>

#include "platform/pm/gfx/canvas.h"
#include "platform/pm/gfx/font.h"

namespace gfx {

namespace {

struct TextLine {
    std::string text;
    int mnemonic = -1;  // index in text of the underlined character, or -1
    int width = 0;
};

// Removes the mnemonic tildes: "~x" underlines x, "~~" is a tilde. Returns
// the plain text; *index is the underlined character's position or -1.
std::string StripMnemonic(std::string_view text, int* index) {
    std::string out;
    out.reserve(text.size());
    *index = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '~' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '~' && *index < 0) *index = int(out.size());
        }
        out += text[i];
    }
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Lines of the text: with word breaking at '\n' ("\r\n" too) and wherever
// the next word would pass width; otherwise the text up to its first line end.
std::vector<TextLine> Layout(int width, std::string_view cp437, Font& font, uint32_t flags) {
    int mnemonic = -1;
    std::string text = (flags & TEXT_MNEMONIC) ? StripMnemonic(cp437, &mnemonic) : std::string(cp437);
    std::vector<TextLine> lines;
    if (text.empty()) return lines;
    auto add = [&](size_t begin, size_t end) {
        while (end > begin && (IsBlank(text[end - 1]) || text[end - 1] == '\r')) --end;
        TextLine l;
        l.text = text.substr(begin, end - begin);
        if (mnemonic >= int(begin) && mnemonic < int(end)) l.mnemonic = mnemonic - int(begin);
        l.width = font.TextWidth(l.text);
        lines.push_back(std::move(l));
    };
    if (!(flags & TEXT_WORD_BREAK)) {
        size_t end = text.find('\n');
        add(0, end == std::string::npos ? text.size() : end);
        return lines;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        size_t paraEnd = nl == std::string::npos ? text.size() : nl;
        // Greedy fill: take words while they fit; a word wider than the box
        // stands alone on its line.
        size_t lineStart = start;
        size_t pos = start;
        size_t lastFit = std::string::npos;  // end of the last word that fitted
        while (pos < paraEnd) {
            size_t wordEnd = pos;
            while (wordEnd < paraEnd && IsBlank(text[wordEnd])) ++wordEnd;
            while (wordEnd < paraEnd && !IsBlank(text[wordEnd])) ++wordEnd;
            int w = font.TextWidth(std::string_view(text).substr(lineStart, wordEnd - lineStart));
            if (w > width && lastFit != std::string::npos) {
                add(lineStart, lastFit);
                lineStart = lastFit;
                while (lineStart < paraEnd && IsBlank(text[lineStart])) ++lineStart;
                pos = lineStart;
                lastFit = std::string::npos;
                continue;
            }
            lastFit = wordEnd;
            pos = wordEnd;
        }
        add(lineStart, paraEnd);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

int BlockHeight(const std::vector<TextLine>& lines, const Font& font) {
    if (lines.empty()) return 0;
    return int(lines.size() - 1) * font.LineSkip() + font.CharHeight();
}

int FloorDiv2(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

struct TextPainter {
    // Blends the coverage of `glyphs` in colour c with its top-left pixel at
    // canvas (x, top - 1).
    static void Blit(Canvas& canvas, int x, int top, const Bitmap& glyphs, Color c) {
        int bx0 = x + canvas.originX_;
        int byTop = top - 1 + canvas.originY_;
        Rect area = Intersect({bx0, byTop - glyphs.Height() + 1, glyphs.Width(), glyphs.Height()}, canvas.clip_);
        if (area.Empty()) return;
        for (int by = area.y; by < area.Top(); ++by) {
            const Pixel* src = glyphs.Row(byTop - by);
            for (int bx = area.x; bx < area.Right(); ++bx) {
                canvas.BlendAbsolute(bx, by, c, AlphaOf(src[bx - bx0]));
            }
        }
    }
};

int MeasureText(int cx, std::string_view cp437, Font& font, uint32_t flags) {
    return BlockHeight(Layout(cx, cp437, font, flags), font);
}

int Canvas::Text(const Rect& r, std::string_view cp437, Font& font, Color c, uint32_t flags) {
    std::vector<TextLine> lines = Layout(r.cx, cp437, font, flags);
    int height = BlockHeight(lines, font);
    int top;  // first row above the block
    if (flags & TEXT_BOTTOM) {
        top = r.y + height;
    } else if (flags & TEXT_V_CENTER) {
        top = r.y + FloorDiv2(r.cy - height) + height;
    } else {
        top = r.Top();
    }
    Canvas inside = *this;
    inside.clip_ = Intersect(clip_, r.Offset(originX_, originY_));
    for (const TextLine& line : lines) {
        int x = r.x;
        if (flags & TEXT_RIGHT) {
            x = r.Right() - line.width;
        } else if (flags & TEXT_CENTER) {
            x = r.x + FloorDiv2(r.cx - line.width);
        }
        if (!line.text.empty()) TextPainter::Blit(inside, x, top, *font.Render(line.text), c);
        if (line.mnemonic >= 0) {
            int ux = x + font.TextWidth(std::string_view(line.text).substr(0, size_t(line.mnemonic)));
            int uw = font.TextWidth(std::string_view(line.text).substr(size_t(line.mnemonic), 1));
            inside.HLine(ux, top - font.Ascent() - 1, uw, c);
        }
        top -= font.LineSkip();
    }
    return height;
}

}  // namespace gfx
