// Queuing 2D triangles by texture.
#include "engine/render/gl/painter.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gl/gl_resources.h"
#include "engine/render/gl/glyph_atlas.h"
#include "engine/ui/font.h"

namespace furrow {

namespace {
// Turns 2D shapes, images and text into one list of triangle vertices, cut into batches that share
// a texture. Filled shapes end in solidFan, images in imagePolygon and text in glyphs; each calls
// begin before it adds vertices, because vertex counts into the last batch. Opaque fans are also
// checked for hiding the whole frame, which works only after setFrameSize has given a size above
// zero. Nothing is drawn here: the queue grows until clear empties it.
constexpr float kPi = 3.14159265358979f;
constexpr float kImageMode = 0.0f;
constexpr float kGlyphMode = 1.0f;
}  // namespace

std::vector<glm::vec2> roundedRectOutline(const Rect& rect, float radius, int segments) {
    // At most half the shorter side, so neighbouring arcs never cross: a 100 x 40 rectangle asked
    // for radius 30 gets 20.
    float r = std::clamp(radius, 0.0f, 0.5f * std::min(rect.width, rect.height));
    std::vector<glm::vec2> out;
    // Square corners give exactly four points, the only count noteCover accepts, so such a
    // rectangle can still count as hiding the frame.
    if (r <= 0.0f) {
        out = {
            rect.min(), {rect.x + rect.width, rect.y}, rect.max(), {rect.x, rect.y + rect.height}};
        return out;
    }
    // Corner centres counter-clockwise from the bottom-left, each arc a quarter turn.
    const glm::vec2 centres[4] = {{rect.x + r, rect.y + r},
                                  {rect.x + rect.width - r, rect.y + r},
                                  {rect.x + rect.width - r, rect.y + rect.height - r},
                                  {rect.x + r, rect.y + rect.height - r}};
    for (int c = 0; c < 4; ++c) {
        // The first arc starts pointing left and ends pointing down, and each later one starts a
        // quarter turn on. Both ends are included, so 6 segments give 7 points a corner and 28 in
        // all.
        float start = kPi + 0.5f * kPi * static_cast<float>(c);
        for (int i = 0; i <= segments; ++i) {
            float a = start + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            out.push_back(centres[c] + r * glm::vec2(std::cos(a), std::sin(a)));
        }
    }
    return out;
}

Painter2D::Painter2D(gl::TextureCache& textures, gl::GlyphAtlas& glyphs)
    : textures_(textures), glyphs_(glyphs) {}

void Painter2D::clear() {
    vertices_.clear();
    batches_.clear();
    marks_.clear();
    // An index into the vertices just dropped, so it must be reset with them. The frame size is
    // kept.
    cover_ = 0;
    covered_ = false;
}

// Has to run before the shape's own vertices are queued, because it records the current vertex
// count as the place where the shape starts.
void Painter2D::noteCover(const std::vector<glm::vec2>& points) {
    if (points.size() != 4 || frame_.x <= 0.0f || frame_.y <= 0.0f) return;
    glm::vec2 lo = points[0], hi = points[0];
    for (glm::vec2 p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // An axis-aligned rectangle: every corner on the bounds, no two alike.
    for (std::size_t i = 0; i < 4; ++i) {
        glm::vec2 p = points[i];
        // A turned rectangle has corners off its own bounds and is refused here.
        if ((p.x != lo.x && p.x != hi.x) || (p.y != lo.y && p.y != hi.y)) return;
        for (std::size_t j = 0; j < i; ++j)
            if (points[j] == p) return;
    }
    // Touching the frame's edges is enough: (0, 0) to (1920, 1080) covers a 1920 x 1080 frame,
    // while a left edge at 0.5 does not. A later cover replaces an earlier one.
    if (lo.x > 0.0f || lo.y > 0.0f || hi.x < frame_.x || hi.y < frame_.y) return;
    cover_ = vertices_.size();
    covered_ = true;
}

// Joins only the last batch, never an earlier one with the same texture, since that would change
// the painting order. Textures A, B, A make three batches.
void Painter2D::begin(unsigned texture, int atlasPage) {
    if (!batches_.empty()) {
        Batch& last = batches_.back();
        if (last.texture == texture && last.atlasPage == atlasPage) return;
    }
    batches_.push_back({texture, atlasPage, vertices_.size(), 0});
}

void Painter2D::vertex(glm::vec2 p, glm::vec2 uv, glm::vec4 c, float mode) {
    vertices_.push_back({p, uv, c, mode});
    ++batches_.back().count;
}

// Works for convex outlines only: n points give n - 2 triangles that share the first point. The
// texture is plain white, so one fixed uv serves and the colour alone shows.
void Painter2D::solidFan(const std::vector<glm::vec2>& points, glm::vec4 color) {
    if (points.size() < 3 || color.w <= 0.0f) return;
    if (color.w >= 1.0f) noteCover(points);
    begin(textures_.white(), -1);
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        vertex(points[0], {0.5f, 0.5f}, color, kImageMode);
        vertex(points[i], {0.5f, 0.5f}, color, kImageMode);
        vertex(points[i + 1], {0.5f, 0.5f}, color, kImageMode);
    }
}

void Painter2D::fillRect(const Rect& r, glm::vec4 color) {
    fillQuad({r.min(), glm::vec2(r.x, r.y + r.height), r.max(), glm::vec2(r.x + r.width, r.y)},
             color);
}

void Painter2D::fillQuad(const std::array<glm::vec2, 4>& c, glm::vec4 color) {
    solidFan({c[0], c[1], c[2], c[3]}, color);
}

void Painter2D::fillTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec4 color) {
    solidFan({a, b, c}, color);
}

void Painter2D::fillPolygon(const std::vector<glm::vec2>& points, glm::vec4 color) {
    solidFan(points, color);
}

void Painter2D::fillRoundedRect(const Rect& rect, float radius, glm::vec4 color) {
    solidFan(roundedRectOutline(rect, radius), color);
}

void Painter2D::fillCircle(glm::vec2 centre, float radius, glm::vec4 color) {
    // Larger circles get more sides: radius 10 gives 12, radius 50 gives 40, and from 80 up it
    // stays at 64.
    int segments = std::clamp(static_cast<int>(radius * 0.8f), 12, 64);
    std::vector<glm::vec2> points;
    for (int i = 0; i < segments; ++i) {
        float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back(centre + radius * glm::vec2(std::cos(a), std::sin(a)));
    }
    solidFan(points, color);
}

void Painter2D::strokeCircle(glm::vec2 centre, float radius, float width, glm::vec4 color) {
    if (color.w <= 0.0f || width <= 0.0f) return;
    int segments = std::clamp(static_cast<int>(radius * 0.8f), 16, 96);
    // The ring grows inwards from `radius`; a width beyond the radius fills the whole disc.
    float inner = std::max(radius - width, 0.0f);
    begin(textures_.white(), -1);
    for (int i = 0; i < segments; ++i) {
        float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        glm::vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
        glm::vec2 quad[4] = {centre + inner * d0, centre + radius * d0, centre + radius * d1,
                             centre + inner * d1};
        for (int k : {0, 1, 2, 0, 2, 3}) vertex(quad[k], {0.5f, 0.5f}, color, kImageMode);
    }
}

// The border lies inside the rectangle. The side bars stop short of the top and bottom ones, so a
// translucent colour is not blended twice at the corners: 100 x 50 with w = 2 gives two 100 x 2
// bars and two 2 x 46 bars.
void Painter2D::strokeRect(const Rect& r, float w, glm::vec4 color) {
    fillRect({r.x, r.y, r.width, w}, color);
    fillRect({r.x, r.y + r.height - w, r.width, w}, color);
    fillRect({r.x, r.y + w, w, r.height - 2 * w}, color);
    fillRect({r.x + r.width - w, r.y + w, w, r.height - 2 * w}, color);
}

glm::ivec2 Painter2D::imageSize(const std::string& fullPath, std::string* error) {
    const gl::Texture* t = textures_.get(fullPath, false, error);
    return t ? glm::ivec2(t->width, t->height) : glm::ivec2(0);
}

bool Painter2D::image(const std::string& fullPath, const std::array<glm::vec2, 4>& c,
                      glm::vec4 tint, glm::vec2 uvMin, glm::vec2 uvMax, std::string* error) {
    return imagePolygon(fullPath, {c[0], c[1], c[2], c[3]},
                        {uvMin, {uvMin.x, uvMax.y}, uvMax, {uvMax.x, uvMin.y}}, tint, error);
}

bool Painter2D::imagePolygon(const std::string& fullPath, const std::vector<glm::vec2>& points,
                             const std::vector<glm::vec2>& uvs, glm::vec4 tint,
                             std::string* error) {
    bool tiles = false;
    // One uv outside 0..1 is enough to ask for the repeating form of the texture.
    for (glm::vec2 uv : uvs) tiles = tiles || uv.x < 0 || uv.y < 0 || uv.x > 1 || uv.y > 1;
    const gl::Texture* t = textures_.get(fullPath, tiles, error);
    if (!t) return false;
    // Still true, because the result tells whether the file could be read, not whether anything
    // was queued.
    if (points.size() < 3 || points.size() != uvs.size() || tint.w <= 0.0f) return true;
    // Both the picture and the tint must be opaque, or what lies beneath would show through.
    if (t->opaque && tint.w >= 1.0f) noteCover(points);
    begin(t->id, -1);
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        vertex(points[0], uvs[0], tint, kImageMode);
        vertex(points[i], uvs[i], tint, kImageMode);
        vertex(points[i + 1], uvs[i + 1], tint, kImageMode);
    }
    return true;
}

void Painter2D::glyphs(const Font& font, const std::vector<UiVertex>& triangles,
                       const Affine2& toScreen, float pixelsPerEm) {
    // Whole sizes from 4 to 256 let nearly equal scales share bitmaps: 31.6 and 32.3 both use 32.
    // Beyond 256 the same bitmap is stretched, since positions do not depend on this size.
    int pixels = std::clamp(static_cast<int>(std::lround(pixelsPerEm)), 4, 256);
    const float page = static_cast<float>(gl::GlyphAtlas::kPageSize);
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const UiVertex* tri = &triangles[i];
        // Triangles with no glyph are filled in plain colour, in their place in the list, so the
        // order within the label holds.
        if (tri[0].glyph < 0) {
            begin(textures_.white(), -1);
            for (int k = 0; k < 3; ++k)
                vertex(toScreen.apply(glm::vec2(tri[k].position)), {0.5f, 0.5f}, tri[k].color,
                       kImageMode);
            continue;
        }
        const gl::AtlasGlyph* g = glyphs_.glyph(font.path(), pixels, tri[0].glyph);
        if (!g || g->empty) continue;
        begin(0, g->page);
        for (int k = 0; k < 3; ++k) {
            // With origin (12, 38) and extent (20, -36), uv (0.5, 1) lands on texel (22, 2);
            // dividing by the page size turns that into a texture coordinate.
            glm::vec2 texel = g->origin + tri[k].uv * g->extent;
            // Pages are uploaded first row first, so a texel's row on the page is its v.
            vertex(toScreen.apply(glm::vec2(tri[k].position)), texel / page, tri[k].color,
                   kGlyphMode);
        }
    }
}

void Painter2D::text(const Font& font, std::string_view text, const Rect& rect, float pixelSize,
                     glm::vec4 color, TextAnchor alignment, bool wrap) {
    TextSettings s;
    s.fontSize = pixelSize;
    s.alignment = alignment;
    s.horizontalOverflow = wrap ? HorizontalWrap::Wrap : HorizontalWrap::Overflow;
    s.verticalOverflow = VerticalWrap::Overflow;
    TextLayout layout = layoutText(font, text, s, rect);
    // The layout is already in screen pixels, so the transform is the identity.
    glyphs(font, glyphTriangles(layout, color), Affine2{}, pixelSize);
}

}  // namespace furrow
