#pragma once
// Painter2D: 2D drawing over the frame in screen pixels (origin bottom-left, like touches):
// filled shapes, image files and text. The UI pass draws the canvases with it, and runners draw
// their own overlays with it (ad cards, minimap markers) after the UI. Everything queued is drawn
// in call order when the frame ends, batched by texture.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/rect_transform.h"
#include "engine/ui/text_layout.h"

namespace furrow {

class Font;

namespace gl {
class GlyphAtlas;
class TextureCache;
}  // namespace gl

class Painter2D {
public:
    Painter2D(gl::TextureCache& textures, gl::GlyphAtlas& glyphs);

    // ---- shapes ----
    void fillRect(const Rect& rect, glm::vec4 color);
    // A quad from its corners: bottom-left, top-left, top-right, bottom-right.
    void fillQuad(const std::array<glm::vec2, 4>& corners, glm::vec4 color);
    void fillTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec4 color);
    // A convex polygon, as a fan from its first point.
    void fillPolygon(const std::vector<glm::vec2>& points, glm::vec4 color);
    void fillRoundedRect(const Rect& rect, float radius, glm::vec4 color);
    void fillCircle(glm::vec2 centre, float radius, glm::vec4 color);
    void strokeCircle(glm::vec2 centre, float radius, float width, glm::vec4 color);
    void strokeRect(const Rect& rect, float width, glm::vec4 color);

    // ---- images ----
    // An image file (full path) over a quad (corners as fillQuad), sampling uvMin..uvMax (beyond
    // 0..1 tiles it). False when the file cannot be read (*error says why, once per file).
    bool image(const std::string& fullPath, const std::array<glm::vec2, 4>& corners, glm::vec4 tint,
               glm::vec2 uvMin = {0.0f, 0.0f}, glm::vec2 uvMax = {1.0f, 1.0f},
               std::string* error = nullptr);
    // A convex polygon cut from an image: points with their uvs.
    bool imagePolygon(const std::string& fullPath, const std::vector<glm::vec2>& points,
                      const std::vector<glm::vec2>& uvs, glm::vec4 tint,
                      std::string* error = nullptr);
    // The pixel size of an image file; {0, 0} when it cannot be read.
    glm::ivec2 imageSize(const std::string& fullPath, std::string* error = nullptr);

    // ---- text ----
    // A label's triangle list (Text::mesh, glyph uvs 0..1 across each glyph's box) placed by
    // `toScreen`, its glyphs rasterised at `pixelsPerEm`.
    void glyphs(const Font& font, const std::vector<UiVertex>& triangles, const Affine2& toScreen,
                float pixelsPerEm);
    // Text laid out in a screen rectangle, `pixelSize` pixels to the em.
    void text(const Font& font, std::string_view text, const Rect& rect, float pixelSize,
              glm::vec4 color, TextAnchor alignment = TextAnchor::MiddleCenter, bool wrap = false);

    // ---- what is queued (the renderer draws and clears it) ----
    struct Vertex {
        glm::vec2 position;
        glm::vec2 uv;
        glm::vec4 color;
        float mode;  // 0 image colours, 1 glyph coverage
    };
    // A run of triangles drawn with one texture: a GL texture, or a glyph atlas page.
    struct Batch {
        unsigned texture = 0;
        int atlasPage = -1;  // >= 0: the atlas page is the texture
        std::size_t first = 0;
        std::size_t count = 0;
    };
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<Batch>& batches() const { return batches_; }
    void clear();

    // The frame painted over (pixels), set by the renderer as a frame begins.
    void setFrameSize(glm::vec2 size) { frame_ = size; }
    // Starts a run of shapes that is the same thing from frame to frame (one UI element, one
    // overlay), so the renderer can tell which parts of the screen changed. Shapes queued before
    // the first mark form a run of key 0.
    void mark(std::uint64_t key) { marks_.push_back({key, vertices_.size()}); }
    struct Mark {
        std::uint64_t key;
        std::size_t first;  // its first vertex
    };
    const std::vector<Mark>& marks() const { return marks_; }

    // Where the last opaque shape that hides the whole frame starts (a vertex index): nothing
    // queued before it, nor the 3D view beneath, can show. 0 when no shape hides it all.
    std::size_t firstShownVertex() const { return cover_; }
    // Whether such a shape is queued.
    bool hidesFrame() const { return covered_; }

private:
    void begin(unsigned texture, int atlasPage);
    void vertex(glm::vec2 p, glm::vec2 uv, glm::vec4 c, float mode);
    void solidFan(const std::vector<glm::vec2>& points, glm::vec4 color);
    // Notes an opaque polygon about to be queued when it is a rectangle over the whole frame.
    void noteCover(const std::vector<glm::vec2>& points);

    gl::TextureCache& textures_;
    gl::GlyphAtlas& glyphs_;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::vector<Mark> marks_;
    glm::vec2 frame_{0.0f};
    std::size_t cover_ = 0;
    bool covered_ = false;
};

// Corners of a rounded rectangle, counter-clockwise from the bottom-left arc; `segments` points
// per corner.
std::vector<glm::vec2> roundedRectOutline(const Rect& rect, float radius, int segments = 6);

}  // namespace furrow
