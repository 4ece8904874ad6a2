#include "engine/ui/font.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include <stb/stb_truetype.h>

namespace furrow {

namespace {

std::uint32_t readU32(const std::vector<unsigned char>& d, std::size_t at) {
    return (std::uint32_t(d[at]) << 24) | (std::uint32_t(d[at + 1]) << 16) |
           (std::uint32_t(d[at + 2]) << 8) | std::uint32_t(d[at + 3]);
}

// Every table the directory at `offset` lists lies inside the file. stb_truetype trusts these
// offsets, so a truncated or corrupt file is refused here instead of read out of bounds.
bool tablesInsideFile(const std::vector<unsigned char>& d, std::size_t offset) {
    if (offset + 12 > d.size()) return false;
    std::size_t tables = (std::size_t(d[offset + 4]) << 8) | d[offset + 5];
    if (offset + 12 + tables * 16 > d.size()) return false;
    for (std::size_t i = 0; i < tables; ++i) {
        std::size_t entry = offset + 12 + i * 16;
        std::uint64_t start = readU32(d, entry + 8), length = readU32(d, entry + 12);
        if (start + length > d.size()) return false;
    }
    return true;
}

}  // namespace

struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Font> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return fail("cannot be opened");
    std::shared_ptr<Font> font(new Font());
    font->path_ = path;
    std::vector<unsigned char>& data = font->impl_->data;
    std::streamoff size = in.tellg();
    if (size < 0) return fail("cannot be read");
    data.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(data.data()), size)) return fail("cannot be read");
    if (data.size() < 16) return fail("is not a TrueType font (too short)");
    int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || !tablesInsideFile(data, static_cast<std::size_t>(offset)))
        return fail("is not a TrueType font (its tables run past the end of the file)");
    if (!stbtt_InitFont(&font->impl_->info, data.data(), offset))
        return fail("is not a TrueType font");
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font->impl_->info, &ascent, &descent, &gap);
    if (ascent <= descent) return fail("has no usable line metrics");
    font->ascent_ = static_cast<float>(ascent);
    font->descent_ = static_cast<float>(descent);
    font->lineGap_ = static_cast<float>(gap);
    return font;
}

float Font::scaleForSize(float fontSize) const {
    return stbtt_ScaleForMappingEmToPixels(&impl_->info, fontSize);
}

int Font::glyphIndex(char32_t codepoint) const {
    auto it = indices_.find(codepoint);
    if (it != indices_.end()) return it->second;
    int index = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint));
    indices_.emplace(codepoint, index);
    return index;
}

const Font::Glyph& Font::glyph(int index) const {
    auto it = glyphs_.find(index);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, index, &advance, &bearing);
    g.advance = static_cast<float>(advance);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!stbtt_IsGlyphEmpty(&impl_->info, index) &&
        stbtt_GetGlyphBox(&impl_->info, index, &x0, &y0, &x1, &y1)) {
        g.empty = false;
        g.x0 = static_cast<float>(x0);
        g.y0 = static_cast<float>(y0);
        g.x1 = static_cast<float>(x1);
        g.y1 = static_cast<float>(y1);
    }
    return glyphs_.emplace(index, g).first->second;
}

float Font::kerning(int left, int right) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, left, right));
}

const char* defaultFontPath() {
    return FURROW_DEFAULT_FONT;
}

}  // namespace furrow
