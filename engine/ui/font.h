#pragma once
// Font: a TrueType font read from a file, with the metrics text layout needs (vertical metrics,
// glyph advances, boxes and kerning) in font units. The glyph bitmaps are the render module's.

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/registry.h"

namespace furrow {

// TrueType font files under assets/, by path.
struct FontAsset {
    static constexpr const char* kAssetKind = "font";
};
using FontRef = AssetRef<FontAsset>;

class Font {
public:
    // Glyph metrics in font units, y up from the baseline.
    struct Glyph {
        float advance = 0.0f;
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;  // the glyph's box
        bool empty = true;                                 // nothing to draw (a space)
    };

    // Reads and parses a TrueType file; nullptr with *error naming the file and the fault. Every
    // table the layout and the glyph renderer read is checked whole first (offsets, counts,
    // outlines, composite glyphs, character map, kerning): a font that fails is refused.
    static std::shared_ptr<Font> load(const std::string& path, std::string* error);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& path() const { return path_; }
    // Canvas units per font unit for a font size (the em height) in canvas units.
    float scaleForSize(float fontSize) const;
    float ascent() const { return ascent_; }    // above the baseline, > 0
    float descent() const { return descent_; }  // below the baseline, < 0
    float lineGap() const { return lineGap_; }
    // The glyph for a code point (0, the missing-glyph box, when the font has none).
    int glyphIndex(char32_t codepoint) const;
    // Metrics of a glyph (cached after the first call); an index the font lacks is glyph 0. Main
    // thread only.
    const Glyph& glyph(int index) const;
    // Extra advance between two glyphs, font units.
    float kerning(int left, int right) const;
    int glyphCount() const { return numGlyphs_; }

private:
    struct Impl;
    Font();
    int usable(int index) const;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    float ascent_ = 0.0f, descent_ = 0.0f, lineGap_ = 0.0f;
    int numGlyphs_ = 0;
    mutable std::unordered_map<int, Glyph> glyphs_;
    mutable std::unordered_map<char32_t, int> indices_;
};

// The font used when a label names none, or one that cannot be read.
const char* defaultFontPath();

}  // namespace furrow
