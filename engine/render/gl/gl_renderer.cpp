// The GL renderer: the off-screen frame, the scene and UI passes, the painter's batches, present.
#include "engine/render/gl/gl_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/gl/gl_api.h"
#include "engine/render/gl/gl_resources.h"
#include "engine/render/gl/glyph_atlas.h"
#include "engine/render/gl/painter.h"
#include "engine/render/gl/scene_pass.h"
#include "engine/render/gl/shaders.h"
#include "engine/render/gl/ui_pass.h"

namespace furrow {

using namespace gl;

namespace {

constexpr int kMaxAtlasPages = 8;  // 8 MB of glyphs

// Reads the driver's pending errors; how many there were (a lost context repeats its error, so
// the count stops at 32).
int drainErrors() {
    int n = 0;
    while (n < 32 && GetError() != GL_NO_ERROR) ++n;
    return n;
}

}  // namespace

struct GlRenderer::State {
    TextureCache textures;
    MeshCache meshes;
    GlyphAtlas atlas;
    std::vector<GLuint> atlasPages;
    Painter2D painter{textures, atlas};
    ScenePass scene;
    Program painterProgram;
    StreamBuffer painterVertices;
    RenderTarget target;
    bool frameOpen = false;
    bool cleared = false;  // the frame has been cleared (by a camera or to black)

    // Clears to black unless a camera already cleared the whole frame.
    void clearOnce() {
        if (cleared) return;
        Disable(GL_SCISSOR_TEST);
        Viewport(0, 0, target.width(), target.height());
        ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cleared = true;
    }

    ~State() {
        if (!atlasPages.empty())
            DeleteTextures(static_cast<GLsizei>(atlasPages.size()), atlasPages.data());
    }

    // Uploads the glyph pages that changed since the last frame.
    void syncAtlas() {
        for (int page = 0; page < atlas.pageCount(); ++page) {
            if (page >= static_cast<int>(atlasPages.size())) {
                GLuint id = 0;
                GenTextures(1, &id);
                BindTexture(GL_TEXTURE_2D, id);
                TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                atlasPages.push_back(id);
            }
            if (!atlas.pageDirty(page)) continue;
            BindTexture(GL_TEXTURE_2D, atlasPages[static_cast<std::size_t>(page)]);
            PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            TexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kPageSize, GlyphAtlas::kPageSize, 0,
                       GL_RED, GL_UNSIGNED_BYTE, atlas.pagePixels(page).data());
            atlas.markClean(page);
        }
    }

    void flushPainter(RenderStats& stats) {
        if (painter.vertices().empty()) return painter.clear();
        syncAtlas();
        Viewport(0, 0, target.width(), target.height());
        Disable(GL_DEPTH_TEST);
        Disable(GL_CULL_FACE);
        Enable(GL_BLEND);
        BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        painterProgram.use();
        Uniform2f(painterProgram.uniform("uScreen"), static_cast<float>(target.width()),
                  static_cast<float>(target.height()));
        Uniform1i(painterProgram.uniform("uTexture"), 0);
        const auto& vertices = painter.vertices();
        painterVertices.upload(vertices.data(), vertices.size() * sizeof(Painter2D::Vertex));
        ActiveTexture(GL_TEXTURE0);
        for (const Painter2D::Batch& b : painter.batches()) {
            if (b.count == 0) continue;
            GLuint texture =
                b.atlasPage >= 0 ? atlasPages[static_cast<std::size_t>(b.atlasPage)] : b.texture;
            BindTexture(GL_TEXTURE_2D, texture);
            DrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
            ++stats.drawCalls;
            stats.triangles += static_cast<long>(b.count / 3);
        }
        Disable(GL_BLEND);
        painter.clear();
    }
};

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::create(const GlRendererDef& def, std::string* error) {
    std::string missing;
    if (!gl::load(def.loader, &missing)) {
        if (error) *error = "the OpenGL driver lacks " + missing;
        return nullptr;
    }
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    r->gles_ = def.gles;
    auto text = [](GLenum name) {
        const GLubyte* s = GetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    r->driver_ = text(GL_RENDERER) + ", " + text(GL_VERSION);
    r->state_ = std::make_unique<State>();
    State& s = *r->state_;
    std::string header = versionHeader(def.gles);
    if (!s.scene.create(header, error)) return nullptr;
    if (!s.painterProgram.build("painter", header, vertexSource(ShaderKind::Painter),
                                fragmentSource(ShaderKind::Painter), error))
        return nullptr;
    s.painterVertices.create(sizeof(Painter2D::Vertex),
                             {{0, 2, offsetof(Painter2D::Vertex, position)},
                              {1, 2, offsetof(Painter2D::Vertex, uv)},
                              {2, 4, offsetof(Painter2D::Vertex, color)},
                              {3, 1, offsetof(Painter2D::Vertex, mode)}});
    return r;
}

bool GlRenderer::beginFrame(int width, int height, std::string* error) {
    State& s = *state_;
    stats_ = {};
    drainErrors();  // not this frame's
    s.painter.clear();
    s.atlas.trim(kMaxAtlasPages);
    s.frameOpen = false;
    if (width <= 0 || height <= 0) {
        if (error) *error = "a frame needs a positive size";
        return false;
    }
    if (!s.target.resize(width, height, error)) return false;
    s.target.bind();
    Viewport(0, 0, width, height);
    Disable(GL_SCISSOR_TEST);
    ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    DepthMask(GL_TRUE);
    s.frameOpen = true;
    s.cleared = false;
    return true;
}

void GlRenderer::drawScene(World& world) {
    State& s = *state_;
    if (!s.frameOpen) return;
    s.target.bind();
    s.scene.draw(world, s.target.width(), s.target.height(), s.textures, s.meshes, stats_,
                 [&s] { s.clearOnce(); });
    s.cleared = true;
}

void GlRenderer::drawUi(World& world) {
    State& s = *state_;
    if (!s.frameOpen) return;
    paintCanvases(world, s.painter);
    paintGuiLabels(world, s.painter);
}

Painter2D& GlRenderer::painter() {
    return state_->painter;
}

void GlRenderer::endFrame() {
    State& s = *state_;
    if (!s.frameOpen) return s.painter.clear();
    s.target.bind();
    s.clearOnce();
    s.flushPainter(stats_);
    stats_.glErrors += drainErrors();
}

Rect GlRenderer::present(int windowWidth, int windowHeight) {
    State& s = *state_;
    BindFramebuffer(GL_FRAMEBUFFER, 0);
    Disable(GL_SCISSOR_TEST);
    Viewport(0, 0, windowWidth, windowHeight);
    int w = s.target.width(), h = s.target.height();
    auto bars = [&] {
        ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        Clear(GL_COLOR_BUFFER_BIT);
    };
    if (w <= 0 || h <= 0 || windowWidth <= 0 || windowHeight <= 0) {
        bars();
        return {};
    }
    // Scaled to fit, centred, keeping the frame's shape.
    float scale = std::min(static_cast<float>(windowWidth) / static_cast<float>(w),
                           static_cast<float>(windowHeight) / static_cast<float>(h));
    int dw = std::max(1, static_cast<int>(static_cast<float>(w) * scale + 0.5f));
    int dh = std::max(1, static_cast<int>(static_cast<float>(h) * scale + 0.5f));
    int dx = (windowWidth - dw) / 2, dy = (windowHeight - dh) / 2;
    if (dw != windowWidth || dh != windowHeight) bars();
    BindFramebuffer(GL_READ_FRAMEBUFFER, s.target.framebuffer());
    BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    BlitFramebuffer(0, 0, w, h, dx, dy, dx + dw, dy + dh, GL_COLOR_BUFFER_BIT,
                    dw == w && dh == h ? GL_NEAREST : GL_LINEAR);
    BindFramebuffer(GL_FRAMEBUFFER, 0);
    return {static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dw),
            static_cast<float>(dh)};
}

RgbaImage GlRenderer::readFrame() {
    State& s = *state_;
    RgbaImage image;
    int w = s.target.width(), h = s.target.height();
    if (w <= 0 || h <= 0) return image;
    image.width = w;
    image.height = h;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h * 4);
    BindFramebuffer(GL_READ_FRAMEBUFFER, s.target.framebuffer());
    PixelStorei(GL_PACK_ALIGNMENT, 1);
    ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    BindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL's first row is the bottom one.
    image.pixels.resize(rows.size());
    std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(&image.pixels[static_cast<std::size_t>(y) * row],
                    &rows[static_cast<std::size_t>(h - 1 - y) * row], row);
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

bool GlRenderer::buildAllShaders(std::string* error) {
    return state_->scene.buildAllVariants(error);
}

void GlRenderer::finish() {
    Finish();
}

void GlRenderer::forgetWorldResources() {
    state_->meshes.clear();
    state_->textures.clear();
}

int GlRenderer::frameWidth() const {
    return state_->target.width();
}

int GlRenderer::frameHeight() const {
    return state_->target.height();
}

}  // namespace furrow
