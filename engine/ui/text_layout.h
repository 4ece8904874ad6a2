#pragma once
// Text layout: lines, wrapping and alignment of a string inside a rectangle, giving one quad per
// visible glyph and the triangle list that draws them. Shared by Text labels and the GUI pass.

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/rect_transform.h"

namespace furrow {

class Font;

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8
};
// Wrap breaks lines at spaces to fit the width; Overflow lets them run on.
enum class HorizontalWrap { Wrap = 0, Overflow = 1 };
// Truncate drops the lines that do not fit the height entirely; Overflow keeps them.
enum class VerticalWrap { Truncate = 0, Overflow = 1 };

struct TextSettings {
    float fontSize = 14.0f;  // em height in canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
    HorizontalWrap horizontalOverflow = HorizontalWrap::Wrap;
    VerticalWrap verticalOverflow = VerticalWrap::Overflow;
};

// One vertex of a UI mesh. uv runs 0..1 across the glyph's box (0, 0 bottom-left); the renderer
// maps it into its atlas entry for `glyph`. glyph is -1 for vertices that are no glyph.
struct UiVertex {
    glm::vec3 position{0.0f};
    glm::vec4 color{1.0f};
    glm::vec2 uv{0.0f};
    int glyph = -1;
};

struct GlyphQuad {
    int glyph = 0;  // the font's glyph index
    char32_t codepoint = 0;
    int line = 0;         // from 0, top line first
    glm::vec2 min{0.0f};  // bottom-left, local units
    glm::vec2 max{0.0f};  // top-right
};

struct TextLayout {
    std::vector<GlyphQuad> glyphs;  // visible glyphs, in reading order
    int lineCount = 0;              // lines laid out (after truncation)
    float lineHeight = 0.0f;
    std::vector<float> lineWidths;  // advance width of each line, trailing spaces left out
};

// Lays text out in rect (local units, y up) by the settings.
TextLayout layoutText(const Font& font, std::string_view text, const TextSettings& settings,
                      const Rect& rect);
// The width of the widest line with no wrapping.
float preferredTextWidth(const Font& font, std::string_view text, const TextSettings& settings);
// Two triangles per glyph (bottom-left, top-left, top-right; top-right, bottom-right,
// bottom-left), all in color.
std::vector<UiVertex> glyphTriangles(const TextLayout& layout, glm::vec4 color);
// UTF-8 to code points; a malformed byte becomes U+FFFD.
std::u32string decodeUtf8(std::string_view text);

}  // namespace furrow
