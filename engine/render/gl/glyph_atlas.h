#pragma once
// Internal to the GL renderer: glyph bitmaps rasterised with stb_truetype on first use, packed
// into single-channel atlas pages by font file, pixel size and glyph index. Pure CPU; the renderer
// uploads the pages that changed.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <glm/vec2.hpp>

namespace furrow::gl {

struct AtlasGlyph {
    int page = 0;
    // Where the glyph's font box (uv 0..1 of a laid-out glyph quad) lies on the page, in texels:
    // uv (0, 0) maps to `origin`, uv (1, 1) to `origin + extent` (extent.y is negative: page rows
    // run downwards).
    glm::vec2 origin{0.0f};
    glm::vec2 extent{0.0f};
    bool empty = true;  // nothing to draw
};

class GlyphAtlas {
public:
    static constexpr int kPageSize = 1024;

    GlyphAtlas();
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The glyph of a font file at an em height of `pixels`, rasterised on first use. Null when the
    // font file cannot be read.
    const AtlasGlyph* glyph(const std::string& fontPath, int pixels, int glyphIndex);

    // Forgets every glyph when more than `maxPages` pages are in use (labels drawn at ever new
    // sizes would otherwise grow the atlas without end); they are rasterised again as drawn.
    // Call between frames only: what was queued refers to the old pages.
    void trim(int maxPages);

    int pageCount() const { return static_cast<int>(pages_.size()); }
    const std::vector<std::uint8_t>& pagePixels(int page) const { return pages_[page].pixels; }
    // Whether a page changed since markClean(page).
    bool pageDirty(int page) const { return pages_[page].dirty; }
    void markClean(int page) { pages_[page].dirty = false; }

private:
    struct Face;
    struct Page {
        std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kPageSize * kPageSize, 0);
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        bool dirty = true;
    };
    Face* face(const std::string& path);
    bool place(int width, int height, int& page, int& x, int& y);

    std::map<std::string, std::unique_ptr<Face>> faces_;
    std::map<std::tuple<std::string, int, int>, AtlasGlyph> glyphs_;
    std::vector<Page> pages_;
};

}  // namespace furrow::gl
