// The GL renderer: the off-screen frame, the scene and UI passes, the painter's batches, present.
#include "engine/render/gl/gl_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/gl/frame_changes.h"
#include "engine/render/gl/gl_api.h"
#include "engine/render/gl/gl_resources.h"
#include "engine/render/gl/glyph_atlas.h"
#include "engine/render/gl/painter.h"
#include "engine/render/gl/scene_pass.h"
#include "engine/render/gl/shaders.h"
#include "engine/render/gl/ui_pass.h"
#include "engine/render/render_frame.h"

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
    std::uint64_t atlasGeneration = 0;  // bumped when the atlas forgets its glyphs
    Painter2D painter{textures, atlas};
    ScenePass scene;
    Program painterPrograms[3];  // by PaintKind
    Program picture;             // a texture over the frame: the 3D view's picture, the kept frame
    GLuint emptyVao = 0;
    StreamBuffer painterVertices;
    RenderTarget target;  // the kept frame: changes are drawn into it, then it is shown
    // The 3D view at the render scale, when that is below 1: two, so that while the camera moves
    // one is shown as the next is drawn (see Plan::Ahead).
    RenderTarget sceneTargets[2];
    int sceneLatest = 0;   // the one drawn last
    glm::ivec2 window{0};  // the window's framebuffer size; 0 = draw off screen
    float renderScale = 1.0f;
    bool skipUnchanged = true;

    // This frame.
    bool frameOpen = false;
    bool windowSized = false;  // the window is the frame's size: it can be drawn into directly
    int width = 0, height = 0;
    World* sceneWorld = nullptr;  // the World whose cameras are drawn at endFrame

    // What the frame last drawn showed, and who holds it.
    FrameRecord shown;
    bool targetCurrent = false;  // the kept frame holds it
    bool windowCurrent = false;  // the window shows it
    bool inWindow = false;       // its pixels are in the window's framebuffer, not the kept frame
    // The latest scene target holds the whole 3D view of that frame (it was drawn whole, at the
    // render scale).
    bool sceneWhole = false;
    // The window shows the 3D view of the frame before it (a Plan::Ahead frame).
    bool sceneAhead = false;
    // Which of the last 8 frames changed nearly everywhere (bit 0 the latest).
    unsigned busyHistory = 0;
    // Changes drawn into the kept frame are drawn into the window as well while the window's
    // framebuffer keeps its pixels from one frame to the next (a software rasteriser's swap
    // copies them out and keeps them; a GPU's swap flips to another buffer). That is checked
    // against the kept frame before every such frame, where the last frames changed.
    bool windowKept = false;     // the window's framebuffer should hold the frame last shown
    bool windowRetains = true;   // no check has found it otherwise
    bool windowUpdated = false;  // this frame's changes went into the window too
    std::vector<PixelRect> recentChanges;  // the last frames' changed rectangles
    unsigned probeTurn = 0;

    enum PaintKind { kSolid, kImage, kGlyph };
    // Where a frame is drawn: all of it into the window, all of it into the kept frame, only its
    // changes into the kept frame, or nothing (the kept frame already holds it). Ahead: into the
    // window, with the 3D view of the frame before scaled up under this frame's UI, and this
    // frame's 3D view drawn for the next. CatchUp: the frame is the one shown but its 3D view is
    // not yet in the window; it is put there under the UI.
    enum class Plan { Window, Target, Changes, Show, Ahead, CatchUp };

    void bindDestination(bool intoWindow) const {
        if (intoWindow)
            BindFramebuffer(GL_FRAMEBUFFER, 0);
        else
            target.bind();
    }

    // Clears `clip` (frame pixels) to black.
    static void clearRect(const PixelRect& clip) {
        Enable(GL_SCISSOR_TEST);
        Scissor(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
        ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    ~State() {
        if (emptyVao) DeleteVertexArrays(1, &emptyVao);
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

    PaintKind kindOf(const Painter2D::Batch& b) {
        if (b.atlasPage >= 0) return kGlyph;
        return b.texture == textures.white() ? kSolid : kImage;
    }

    // Draws the painter's batches from vertex `from` on, inside `clip`.
    void flushPainter(std::size_t from, const PixelRect& clip, RenderStats& stats) {
        const auto& vertices = painter.vertices();
        if (from >= vertices.size()) return;
        Viewport(0, 0, width, height);
        Enable(GL_SCISSOR_TEST);
        Scissor(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
        Disable(GL_DEPTH_TEST);
        Disable(GL_CULL_FACE);
        Enable(GL_BLEND);
        BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        painterVertices.upload(vertices.data(), vertices.size() * sizeof(Painter2D::Vertex));
        ActiveTexture(GL_TEXTURE0);
        int used = -1;
        for (const Painter2D::Batch& b : painter.batches()) {
            std::size_t first = std::max(b.first, from), end = b.first + b.count;
            if (end <= first) continue;
            PaintKind kind = kindOf(b);
            Program& p = painterPrograms[kind];
            if (used != kind) {
                p.use();
                Uniform2f(p.uniform("uScreen"), static_cast<float>(width),
                          static_cast<float>(height));
                Uniform1i(p.uniform("uTexture"), 0);
                used = kind;
            }
            GLuint texture =
                b.atlasPage >= 0 ? atlasPages[static_cast<std::size_t>(b.atlasPage)] : b.texture;
            if (kind != kSolid) BindTexture(GL_TEXTURE_2D, texture);
            DrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(end - first));
            ++stats.drawCalls;
            stats.triangles += static_cast<long>((end - first) / 3);
        }
        Disable(GL_BLEND);
        Disable(GL_SCISSOR_TEST);
    }

    // One full-screen rectangle sampling `texture` into the bound framebuffer, inside `clip`.
    void drawPicture(GLuint texture, const PixelRect& clip, RenderStats& stats) {
        Enable(GL_SCISSOR_TEST);
        Scissor(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
        Disable(GL_DEPTH_TEST);
        Disable(GL_CULL_FACE);
        Disable(GL_BLEND);
        Viewport(0, 0, width, height);
        picture.use();
        Uniform1i(picture.uniform("uTexture"), 0);
        ActiveTexture(GL_TEXTURE0);
        BindTexture(GL_TEXTURE_2D, texture);
        BindVertexArray(emptyVao);
        DrawArrays(GL_TRIANGLES, 0, 6);
        Disable(GL_SCISSOR_TEST);
        ++stats.drawCalls;
        stats.triangles += 2;
    }

    // The 3D view inside `clip` (frame pixels) at the render scale: drawn off screen at that size
    // and put into the frame as one smoothed picture (texel for pixel at full scale). Neither
    // the window nor the kept frame has a depth buffer: a software rasteriser draws a picture
    // into a framebuffer without one on its fast path, at a third of the cost.
    void drawScene(const RenderFrame& frame, bool intoWindow, const PixelRect& clip,
                   RenderStats& stats) {
        glm::ivec2 size = sceneSize();
        RenderTarget& sceneTarget = sceneTargets[sceneLatest];
        if (!resizeSceneTarget(sceneTarget, size)) {
            bindDestination(intoWindow);
            clearRect(clip);
            return;
        }
        // The texels the frame's pixels in `clip` are smoothed from, one to spare all round.
        glm::vec2 shrink = glm::vec2(size) / glm::vec2(width, height);
        PixelRect small = PixelRect{static_cast<int>(std::floor(clip.x0 * shrink.x)) - 1,
                                    static_cast<int>(std::floor(clip.y0 * shrink.y)) - 1,
                                    static_cast<int>(std::ceil(clip.x1 * shrink.x)) + 1,
                                    static_cast<int>(std::ceil(clip.y1 * shrink.y)) + 1}
                              .clipped(size);
        drawSmallView(frame, sceneTarget, small, stats);
        bindDestination(intoWindow);
        drawPicture(sceneTarget.colourTexture(), clip, stats);
    }

    // The 3D view into scene target `t` (its size), inside `clip` of its pixels.
    void drawSmallView(const RenderFrame& frame, const RenderTarget& t, const PixelRect& clip,
                       RenderStats& stats) {
        t.bind();
        scene.draw(frame, *sceneWorld, t.width(), t.height(), textures, meshes, stats,
                   [&] { clearRect(clip); },
                   {clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0});
    }

    bool resizeSceneTarget(RenderTarget& t, glm::ivec2 size) {
        std::string error;
        if (t.resize(size.x, size.y, &error)) return true;
        sceneWorld->reportError("render.frame", "the 3D view cannot be drawn: " + error);
        return false;
    }

    // The latest scene target scaled up over the whole window, then the painter's shapes.
    void showLatestScene(std::size_t from, RenderStats& stats) {
        PixelRect all{0, 0, width, height};
        BindFramebuffer(GL_FRAMEBUFFER, 0);
        drawPicture(sceneTargets[sceneLatest].colourTexture(), all, stats);
        syncAtlas();
        flushPainter(from, all, stats);
    }

    // A frame while the camera moves, on a 3D view drawn small and scaled up: the window gets
    // the 3D view of the frame before under this frame's UI, then this frame's 3D view is drawn
    // into the other scene target, for the next frame to show. A software rasteriser fills the
    // window with the scaled-up picture and the UI while the CPU still lays out this 3D view's
    // draws, where otherwise one waits for the other; the 3D view reaches the window one frame
    // later. False (nothing drawn) when the other target cannot be made.
    bool drawAhead(const RenderFrame& frame, RenderStats& stats, std::size_t from) {
        glm::ivec2 size = sceneSize();
        RenderTarget& next = sceneTargets[sceneLatest ^ 1];
        if (!resizeSceneTarget(next, size)) return false;
        showLatestScene(from, stats);
        sceneLatest ^= 1;
        drawSmallView(frame, next, {0, 0, size.x, size.y}, stats);
        return true;
    }

    // Everything inside `clip`: the 3D view (or black), then the painter's shapes.
    void drawRect(const RenderFrame* frame, bool hidden, std::size_t from, bool intoWindow,
                  const PixelRect& clip, RenderStats& stats) {
        if (frame) {
            drawScene(*frame, intoWindow, clip, stats);
        } else if (!hidden) {
            bindDestination(intoWindow);
            clearRect(clip);
        }
        bindDestination(intoWindow);
        Disable(GL_SCISSOR_TEST);
        syncAtlas();
        flushPainter(from, clip, stats);
    }

    // Whether the window's framebuffer holds what the kept frame holds where the last frames
    // changed, and in a small block that moves about the screen from frame to frame.
    bool windowMatchesKept() {
        std::vector<PixelRect> probe = recentChanges;
        ++probeTurn;
        int bx = static_cast<int>((probeTurn * 7919u) % 97u) * std::max(width - 32, 1) / 97;
        int by = static_cast<int>((probeTurn * 104729u) % 89u) * std::max(height - 32, 1) / 89;
        probe.push_back(PixelRect{bx, by, bx + 32, by + 32}.clipped({width, height}));
        std::vector<std::uint8_t> kept, shown;
        for (const PixelRect& r : probe) {
            if (r.empty()) continue;
            std::size_t bytes = static_cast<std::size_t>(r.area()) * 4;
            kept.resize(bytes);
            shown.resize(bytes);
            PixelStorei(GL_PACK_ALIGNMENT, 1);
            BindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer());
            ReadPixels(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, GL_RGBA, GL_UNSIGNED_BYTE,
                       kept.data());
            BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            ReadPixels(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, GL_RGBA, GL_UNSIGNED_BYTE,
                       shown.data());
            for (std::size_t i = 0; i < bytes; i += 4)
                if (kept[i] != shown[i] || kept[i + 1] != shown[i + 1] ||
                    kept[i + 2] != shown[i + 2])
                    return false;
        }
        return true;
    }

    glm::ivec2 sceneSize() const {
        if (renderScale >= 1.0f) return {width, height};
        return {
            std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * renderScale))),
            std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * renderScale)))};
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
    const char* kinds[] = {"SOLID", "IMAGE", "GLYPH"};
    for (int k = 0; k < 3; ++k)
        if (!s.painterPrograms[k].build(
                std::string("painter ") + kinds[k], header + "#define " + kinds[k] + "\n",
                vertexSource(ShaderKind::Painter), fragmentSource(ShaderKind::Painter), error))
            return nullptr;
    if (!s.picture.build("picture", header, vertexSource(ShaderKind::Upscale),
                         fragmentSource(ShaderKind::Upscale), error))
        return nullptr;
    // The window's framebuffer holds blue first on the desktop; the pictures drawn into it are
    // stored the same way.
    s.target.setLayout({.depth = false, .bgra = !def.gles});
    for (RenderTarget& t : s.sceneTargets) t.setLayout({.depth = true, .bgra = !def.gles});
    GenVertexArrays(1, &s.emptyVao);
    s.painterVertices.create(sizeof(Painter2D::Vertex),
                             {{0, 2, offsetof(Painter2D::Vertex, position)},
                              {1, 2, offsetof(Painter2D::Vertex, uv)},
                              {2, 4, offsetof(Painter2D::Vertex, color)},
                              {3, 1, offsetof(Painter2D::Vertex, mode)}});
    return r;
}

void GlRenderer::setWindowSize(int width, int height) {
    state_->window = {std::max(width, 0), std::max(height, 0)};
}

void GlRenderer::setRenderScale(float scale) {
    state_->renderScale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

float GlRenderer::renderScale() const {
    return state_->renderScale;
}

void GlRenderer::setSkipUnchangedFrames(bool skip) {
    state_->skipUnchanged = skip;
}

void GlRenderer::invalidate() {
    state_->windowCurrent = false;
    state_->windowKept = false;
}

bool GlRenderer::beginFrame(int width, int height, std::string* error) {
    State& s = *state_;
    stats_ = {};
    drainErrors();  // not this frame's
    s.painter.clear();
    int pages = s.atlas.pageCount();
    s.atlas.trim(kMaxAtlasPages);
    if (s.atlas.pageCount() < pages) ++s.atlasGeneration;
    s.frameOpen = false;
    s.sceneWorld = nullptr;
    if (width <= 0 || height <= 0) {
        if (error) *error = "a frame needs a positive size";
        return false;
    }
    if (!s.target.resize(width, height, error)) return false;
    if (glm::ivec2(width, height) != glm::ivec2(s.width, s.height)) s.targetCurrent = false;
    s.width = width;
    s.height = height;
    s.windowSized = s.window == glm::ivec2(width, height);
    s.painter.setFrameSize({static_cast<float>(width), static_cast<float>(height)});
    s.frameOpen = true;
    return true;
}

void GlRenderer::drawScene(World& world) {
    State& s = *state_;
    if (s.frameOpen) s.sceneWorld = &world;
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
    s.frameOpen = false;
    // An opaque shape over the whole frame hides the 3D view and whatever was queued before it.
    stats_.sceneHidden = s.painter.hidesFrame();
    std::size_t from = s.painter.firstShownVertex();
    bool scene = s.sceneWorld && !stats_.sceneHidden;
    glm::ivec2 size(s.width, s.height), sceneSize = s.sceneSize();
    RenderFrame frame;
    if (scene) {
        frame = collectRenderFrame(*s.sceneWorld, sceneSize.x, sceneSize.y);
        s.scene.prepare(frame);
    }
    FrameRecord now = describeFrame(scene ? &frame : nullptr, s.sceneWorld, size, sceneSize,
                                    s.painter, from, s.atlasGeneration);
    FrameChanges changes = compareFrames(s.shown, now, size);

    // Where it goes. While the camera is on the move (two of the last 8 frames changed nearly
    // everywhere) a frame is drawn whole straight into the window, also one between the moves
    // that changed little but has no kept frame to draw into (a frame where the physics did not
    // step). Otherwise small changes are drawn into the kept frame, which is then shown.
    using Plan = State::Plan;
    bool nearlyAll = changes.everything || changes.area() * 5 > static_cast<long>(size.x) * size.y;
    s.busyHistory = ((s.busyHistory << 1) | (nearlyAll ? 1u : 0u)) & 0xffu;
    bool moving = std::popcount(s.busyHistory) >= 2;
    // Off screen (a capture), only the kept frame can be read.
    bool readable = s.windowSized || !s.inWindow;
    Plan plan = Plan::Target;
    if (!s.skipUnchanged)
        plan = s.windowSized ? Plan::Window : Plan::Target;
    else if (changes.none() && s.windowCurrent && readable && s.sceneAhead && scene)
        plan = Plan::CatchUp;
    else if (changes.none() && s.windowCurrent && readable)
        return s.painter.clear();  // on the screen already: nothing to draw or show
    else if (changes.none() && s.targetCurrent)
        plan = Plan::Show;
    else if (!nearlyAll && s.targetCurrent)
        plan = Plan::Changes;
    else if (s.windowSized && moving)
        plan = Plan::Window;
    // The 3D view runs a frame ahead of the window while it is drawn whole, small, frame after
    // frame. When nothing changed (the window was only to be drawn again), the latest scene
    // target holds this frame's 3D view already.
    if (plan == Plan::Window && scene && sceneSize != size && s.sceneWhole &&
        s.sceneTargets[s.sceneLatest].width() == sceneSize.x &&
        s.sceneTargets[s.sceneLatest].height() == sceneSize.y)
        plan = changes.none() && s.skipUnchanged ? Plan::CatchUp : Plan::Ahead;

    s.windowUpdated = false;
    if (plan == Plan::Show) {  // the kept frame holds it: present() shows it
        s.painter.clear();
        s.inWindow = false;
        s.sceneAhead = false;
        stats_.drawn = true;
        return;
    }
    if (plan == Plan::Changes && s.windowSized && s.windowKept && s.windowRetains) {
        s.windowUpdated = s.windowMatchesKept();
        s.windowRetains = s.windowUpdated;
        if (!s.windowRetains)
            logLine(
                "renderer: the window does not keep its pixels from frame to frame; changed "
                "frames are copied into it whole");
    }

    ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    DepthMask(GL_TRUE);
    const RenderFrame* drawn = scene ? &frame : nullptr;
    if (plan == Plan::Ahead && !s.drawAhead(frame, stats_, from)) plan = Plan::Window;
    if (plan == Plan::Ahead || plan == Plan::CatchUp) {
        if (plan == Plan::CatchUp) s.showLatestScene(from, stats_);
        stats_.pixelsDrawn = static_cast<long>(size.x) * size.y;
    } else if (plan == Plan::Changes) {
        for (const PixelRect& r : changes.rects)
            s.drawRect(drawn, stats_.sceneHidden, from, false, r, stats_);
        if (s.windowUpdated)
            for (const PixelRect& r : changes.rects)
                s.drawRect(drawn, stats_.sceneHidden, from, true, r, stats_);
        stats_.pixelsDrawn = changes.area();
    } else {
        s.drawRect(drawn, stats_.sceneHidden, from, plan == Plan::Window, {0, 0, size.x, size.y},
                   stats_);
        stats_.pixelsDrawn = static_cast<long>(size.x) * size.y;
    }
    s.painter.clear();
    stats_.glErrors += drainErrors();
    stats_.drawn = true;
    s.shown = std::move(now);
    s.inWindow = plan == Plan::Window || plan == Plan::Ahead || plan == Plan::CatchUp;
    s.sceneAhead = plan == Plan::Ahead;
    stats_.sceneLate = s.sceneAhead;
    // What a whole drawing at the render scale leaves in the latest scene target (CatchUp draws
    // none and keeps it).
    if (plan == Plan::Changes || !scene || sceneSize == size)
        s.sceneWhole = false;
    else if (plan != Plan::CatchUp)
        s.sceneWhole = true;
    s.windowCurrent = s.inWindow;
    s.targetCurrent = !s.inWindow;
    // A full frame changes everywhere; the window is then checked against the kept frame
    // anywhere the moving block lands.
    if (plan == Plan::Changes)
        s.recentChanges.insert(s.recentChanges.end(), changes.rects.begin(), changes.rects.end());
    else
        s.recentChanges.clear();
    if (s.recentChanges.size() > 3 * 4)
        s.recentChanges.erase(s.recentChanges.begin(),
                              s.recentChanges.end() - static_cast<long>(3 * 4));
    // The window holds the frame shown, unless its 3D view is a frame behind.
    if (s.inWindow) s.windowKept = s.windowRetains && !s.sceneAhead;
}

Rect GlRenderer::present(int windowWidth, int windowHeight) {
    State& s = *state_;
    Rect whole{0.0f, 0.0f, static_cast<float>(windowWidth), static_cast<float>(windowHeight)};
    if (s.inWindow) return whole;
    s.windowCurrent = true;
    if (s.windowUpdated) return whole;  // the changes were drawn there too
    s.windowKept =
        s.windowRetains && glm::ivec2(windowWidth, windowHeight) == glm::ivec2(s.width, s.height);
    BindFramebuffer(GL_FRAMEBUFFER, 0);
    Disable(GL_SCISSOR_TEST);
    Viewport(0, 0, windowWidth, windowHeight);
    int w = s.target.width(), h = s.target.height();
    if (glm::ivec2(windowWidth, windowHeight) == glm::ivec2(w, h) && w > 0) {
        RenderStats ignored;
        s.drawPicture(s.target.colourTexture(), {0, 0, w, h}, ignored);
        return whole;
    }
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
    int w = s.inWindow ? s.width : s.target.width();
    int h = s.inWindow ? s.height : s.target.height();
    if (w <= 0 || h <= 0) return image;
    image.width = w;
    image.height = h;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h * 4);
    BindFramebuffer(GL_READ_FRAMEBUFFER, s.inWindow ? 0 : s.target.framebuffer());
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
    state_->shown = FrameRecord{};
    state_->targetCurrent = state_->windowCurrent = false;
}

int GlRenderer::frameWidth() const {
    return state_->width;
}

int GlRenderer::frameHeight() const {
    return state_->height;
}

}  // namespace furrow
