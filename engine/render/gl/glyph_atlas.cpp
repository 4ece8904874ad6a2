// Rasterising glyphs into atlas pages.
#include "engine/render/gl/glyph_atlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <stb/stb_truetype.h>

namespace furrow::gl {

namespace {
// Turns a font file, a pixel size and a glyph index into coverage on a square page, once for each
// such key. A request looks in the glyph map, then in the cache of opened fonts, then asks the
// shelf packer for room, and stb_truetype writes straight into the page. Fonts that failed and
// glyphs with nothing to draw are remembered as well. Packing only ever fills the last page, and
// room comes back only when all pages are dropped together.
constexpr int kPadding = 2;  // texels between glyphs, so filtering never reads a neighbour
}

struct GlyphAtlas::Face {
    std::vector<unsigned char> data;
    // Points into `data` once stbtt_InitFont has run, so those bytes must neither move nor be
    // freed while the face is in use.
    stbtt_fontinfo info{};
    bool ok = false;
};

GlyphAtlas::GlyphAtlas() = default;
GlyphAtlas::~GlyphAtlas() = default;

GlyphAtlas::Face* GlyphAtlas::face(const std::string& path) {
    auto it = faces_.find(path);
    // A font that failed stays in the map with ok false, so later calls give null without opening
    // the file again.
    if (it != faces_.end()) return it->second->ok ? it->second.get() : nullptr;
    auto f = std::make_unique<Face>();
    std::ifstream in(path, std::ios::binary);
    f->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The UI module has already checked the file's tables when it loaded the same font.
    if (f->data.size() >= 16) {
        int offset = stbtt_GetFontOffsetForIndex(f->data.data(), 0);
        f->ok = offset >= 0 && stbtt_InitFont(&f->info, f->data.data(), offset);
    }
    Face* out = f->ok ? f.get() : nullptr;
    faces_.emplace(path, std::move(f));
    return out;
}

bool GlyphAtlas::place(int width, int height, int& page, int& x, int& y) {
    if (width + kPadding > kPageSize || height + kPadding > kPageSize) return false;
    if (pages_.empty()) pages_.emplace_back();
    Page* p = &pages_.back();
    // Each glyph takes its width plus 2 texels: 32 glyphs 30 wide fill a shelf exactly (31 * 32 +
    // 32 = 1024), and the 33rd opens the next one below the tallest glyph so far.
    if (p->shelfX + width + kPadding > kPageSize) {  // next shelf
        p->shelfY += p->shelfHeight;
        p->shelfX = 0;
        p->shelfHeight = 0;
    }
    if (p->shelfY + height + kPadding > kPageSize) {  // next page
        pages_.emplace_back();
        // Adding a page may move the others in memory, so the pointer is taken anew.
        p = &pages_.back();
    }
    page = static_cast<int>(pages_.size()) - 1;
    x = p->shelfX + kPadding;
    y = p->shelfY + kPadding;
    p->shelfX += width + kPadding;
    p->shelfHeight = std::max(p->shelfHeight, height + kPadding);
    return true;
}

void GlyphAtlas::trim(int maxPages) {
    if (static_cast<int>(pages_.size()) <= maxPages) return;
    // Both go together because each glyph holds a page index. The opened fonts stay, so
    // rasterising again reads no file.
    glyphs_.clear();
    pages_.clear();
}

const AtlasGlyph* GlyphAtlas::glyph(const std::string& fontPath, int pixels, int glyphIndex) {
    auto key = std::make_tuple(fontPath, pixels, glyphIndex);
    auto it = glyphs_.find(key);
    // Map entries do not move as others are added, so the pointer holds until trim clears the map.
    if (it != glyphs_.end()) return &it->second;
    Face* f = face(fontPath);
    if (!f) return nullptr;

    AtlasGlyph g;
    float scale = stbtt_ScaleForMappingEmToPixels(&f->info, static_cast<float>(pixels));
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;  // font box, font units, y up
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;  // bitmap box, pixels, y down
    bool hasBox = stbtt_GetGlyphBox(&f->info, glyphIndex, &bx0, &by0, &bx1, &by1) != 0;
    stbtt_GetGlyphBitmapBox(&f->info, glyphIndex, scale, scale, &ix0, &iy0, &ix1, &iy1);
    int w = ix1 - ix0, h = iy1 - iy0;
    int page = 0, x = 0, y = 0;
    // A glyph without an outline, or one too large for a page, skips this and is stored as empty.
    if (hasBox && w > 0 && h > 0 && place(w, h, page, x, y)) {
        Page& p = pages_[page];
        stbtt_MakeGlyphBitmap(&f->info, &p.pixels[static_cast<std::size_t>(y) * kPageSize + x], w,
                              h, kPageSize, scale, scale, glyphIndex);
        p.dirty = true;
        // The font box inside the bitmap: left and top edges relative to the bitmap's corner.
        float left = static_cast<float>(bx0) * scale - static_cast<float>(ix0);
        float right = static_cast<float>(bx1) * scale - static_cast<float>(ix0);
        // Font y runs up and bitmap y down, hence the minus. With by1 * scale = 35.5, iy0 is -36
        // and the top edge lies 0.5 texels below the bitmap's first row.
        float top = -static_cast<float>(by1) * scale - static_cast<float>(iy0);
        float bottom = -static_cast<float>(by0) * scale - static_cast<float>(iy0);
        g.page = page;
        g.origin = {static_cast<float>(x) + left, static_cast<float>(y) + bottom};
        g.extent = {right - left, top - bottom};
        g.empty = false;
    }
    return &glyphs_.emplace(key, g).first->second;
}

}  // namespace furrow::gl
