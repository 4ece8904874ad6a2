/*
 * Turns UTF-8 text into positioned glyph quads and then into triangles. layoutText() decodes the
 * string, splits it into code point ranges, drops lines that do not fit if asked, then places each
 * line from the block's top downwards. Line breaking and alignment measure with Pen, and the
 * placement loop repeats the same advance and kerning arithmetic, so the two must change together
 * or glyphs will drift from the measured widths.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/font.h"

namespace furrow {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Half-open, so "ab\ncd" gives {0, 2} and {3, 5}.
struct Line {
    std::size_t begin = 0, end = 0;  // code point range, the newline left out
};

// Measures code points one by one, kerning each against the one before.
class Pen {
public:
    Pen(const Font& font, float scale) : font_(font), scale_(scale) {}
    // The advance that placing c adds, kerning included.
    float advance(char32_t c) {
        // Tabs are measured as a plain space, matching how layoutText() places them.
        int g = font_.glyphIndex(isSpace(c) ? U' ' : c);
        float kern = previous_ >= 0 ? font_.kerning(previous_, g) : 0.0f;
        previous_ = g;
        return (font_.glyph(g).advance + kern) * scale_;
    }

private:
    const Font& font_;
    float scale_;
    // -1 means no glyph yet, so the first one gets no kerning. Use a new Pen for each line.
    int previous_ = -1;
};

// Advance width of cps[begin, end), trailing spaces left out.
float lineWidth(const Font& font, float scale, const std::u32string& cps, std::size_t begin,
                std::size_t end) {
    while (end > begin && isSpace(cps[end - 1])) --end;
    Pen pen(font, scale);
    float width = 0.0f;
    for (std::size_t i = begin; i < end; ++i) width += pen.advance(cps[i]);
    return width;
}

// Greedy breaking. With every glyph and space 10 wide and no kerning, "aaa bbb" at width 50
// overflows on the second b (60), so it breaks at the space into {0, 3} and {4, 7}.
std::vector<Line> breakLines(const Font& font, float scale, const std::u32string& cps,
                             float wrapWidth) {
    std::vector<Line> lines;
    std::size_t start = 0;
    std::size_t lastSpace = std::u32string::npos;  // a break opportunity in the current line
    for (std::size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        if (c == U'\n') {
            lines.push_back({start, i});
            start = i + 1;
            lastSpace = std::u32string::npos;
            continue;
        }
        if (isSpace(c)) {
            // Spaces never force a break themselves; they may hang past the edge, and lineWidth()
            // ignores them at a line's end.
            lastSpace = i;
            continue;
        }
        // The i == start test lets a glyph wider than the whole rectangle keep a line of its own
        // instead of producing an empty one.
        if (i == start || lineWidth(font, scale, cps, start, i + 1) <= wrapWidth) continue;
        // This glyph would run past the width: break at the last space, else before the glyph.
        if (lastSpace != std::u32string::npos && lastSpace > start) {
            lines.push_back({start, lastSpace});
            // Skips the space itself, which belongs to neither line.
            start = lastSpace + 1;
        } else {
            lines.push_back({start, i});
            start = i;
        }
        lastSpace = std::u32string::npos;
    }
    // Adds the last line even when empty: "" gives one line and "a\n" gives two.
    lines.push_back({start, cps.size()});
    return lines;
}

float alignedLeft(TextAnchor a, const Rect& rect, float width) {
    switch (static_cast<int>(a) % 3) {
        case 0:
            return rect.x;
        case 1:
            return rect.x + (rect.width - width) * 0.5f;
        default:
            return rect.x + rect.width - width;
    }
}

// The quotient is the row, and the result is the block's top edge with y up. For y = -30, height
// 60 and a block of 20, that is 30, 10 or -10. A block taller than the rectangle spills out at the
// bottom, both ends or the top respectively.
float blockTop(TextAnchor a, const Rect& rect, float blockHeight) {
    switch (static_cast<int>(a) / 3) {
        case 0:
            return rect.y + rect.height;
        case 1:
            return rect.y + (rect.height + blockHeight) * 0.5f;
        default:
            return rect.y + blockHeight;
    }
}

}  // namespace

TextLayout layoutText(const Font& font, std::string_view text, const TextSettings& settings,
                      const Rect& rect) {
    TextLayout out;
    // Written so that NaN fails too; the result then has no lines at all.
    if (!(settings.fontSize > 0.0f) || !std::isfinite(settings.fontSize)) return out;
    std::u32string cps = decodeUtf8(text);
    // A carriage return before a newline thus becomes a trailing space, which does not count
    // towards the line's width.
    for (char32_t& c : cps)
        if (c == U'\r') c = U' ';
    float scale = font.scaleForSize(settings.fontSize);
    out.lineHeight =
        (font.ascent() - font.descent() + font.lineGap()) * scale * settings.lineSpacing;
    bool wrap = settings.horizontalOverflow == HorizontalWrap::Wrap && rect.width > 0.0f;
    // An infinite width makes the overflow test in breakLines() pass each time, leaving newlines
    // as the only breaks.
    float wrapWidth = wrap ? rect.width : std::numeric_limits<float>::infinity();
    std::vector<Line> lines = breakLines(font, scale, cps, wrapWidth);
    // The small allowance keeps a line that fits exactly: 48 / 16 could come out just under 3 and
    // floor to 2. A zero line height gives a non-finite result, and truncation is skipped.
    float fit = rect.height / out.lineHeight + 1e-4f;
    if (settings.verticalOverflow == VerticalWrap::Truncate && std::isfinite(fit)) {
        auto fits = static_cast<std::size_t>(std::max(0.0f, std::floor(fit)));
        if (lines.size() > fits) lines.resize(fits);
    }
    out.lineCount = static_cast<int>(lines.size());
    // Uses the count after truncation, so the lines that remain are what gets aligned.
    float top = blockTop(settings.alignment, rect, out.lineHeight * out.lineCount);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        float width = lineWidth(font, scale, cps, line.begin, line.end);
        out.lineWidths.push_back(width);
        // Baselines step down from the top: with top 30, scaled ascent 12 and line height 16 they
        // lie at 18, 2 and so on.
        float baseline = top - font.ascent() * scale - out.lineHeight * static_cast<float>(li);
        float x = alignedLeft(settings.alignment, rect, width);
        int previous = -1;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            int g = font.glyphIndex(isSpace(cps[i]) ? U' ' : cps[i]);
            if (previous >= 0) x += font.kerning(previous, g) * scale;
            previous = g;
            const Font::Glyph& m = font.glyph(g);
            // Empty glyphs produce no quad but still move x on below.
            if (!m.empty) {
                GlyphQuad q;
                q.glyph = g;
                q.codepoint = cps[i];
                q.line = static_cast<int>(li);
                q.min = {x + m.x0 * scale, baseline + m.y0 * scale};
                q.max = {x + m.x1 * scale, baseline + m.y1 * scale};
                out.glyphs.push_back(q);
            }
            x += m.advance * scale;
        }
    }
    return out;
}

float preferredTextWidth(const Font& font, std::string_view text, const TextSettings& settings) {
    TextSettings unwrapped = settings;
    unwrapped.horizontalOverflow = HorizontalWrap::Overflow;
    unwrapped.verticalOverflow = VerticalWrap::Overflow;
    // The empty rectangle is harmless because only the widths are read, and they do not depend on
    // position.
    TextLayout layout = layoutText(font, text, unwrapped, Rect{});
    float widest = 0.0f;
    for (float w : layout.lineWidths) widest = std::max(widest, w);
    return widest;
}

std::vector<UiVertex> glyphTriangles(const TextLayout& layout, glm::vec4 color) {
    std::vector<UiVertex> out;
    out.reserve(layout.glyphs.size() * 6);
    for (const GlyphQuad& q : layout.glyphs) {
        UiVertex bl{{q.min.x, q.min.y, 0.0f}, color, {0.0f, 0.0f}, q.glyph};
        UiVertex tl{{q.min.x, q.max.y, 0.0f}, color, {0.0f, 1.0f}, q.glyph};
        UiVertex tr{{q.max.x, q.max.y, 0.0f}, color, {1.0f, 1.0f}, q.glyph};
        UiVertex br{{q.max.x, q.min.y, 0.0f}, color, {1.0f, 0.0f}, q.glyph};
        // Both triangles wind clockwise with y up; keep the order if culling depends on it.
        out.insert(out.end(), {bl, tl, tr, tr, br, bl});
    }
    return out;
}

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    // Each code point consumes at least one byte, so the byte count is enough room.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of continuation bytes; -1 marks a byte that cannot start
        // a sequence.
        int extra = b < 0x80           ? 0
                    : (b >> 5) == 0x6  ? 1
                    : (b >> 4) == 0xE  ? 2
                    : (b >> 3) == 0x1E ? 3
                                       : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            out.push_back(kReplacement);
            // Advances a single byte so decoding can resume at the next valid lead. A cut-off E2
            // 82 at the end therefore yields two replacements.
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. C3 A9 has extra = 1: C3 & 1F is 3, and
        // shifting by 6 and adding 29 (hex) gives U+00E9.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cb = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (cb & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms (C0 80 decodes to 0, below 0x80), surrogates and values past the
        // Unicode limit, even when the continuation bytes are well formed.
        if (!ok || c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

}  // namespace furrow
