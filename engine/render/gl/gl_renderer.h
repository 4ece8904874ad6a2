#pragma once
// GlRenderer: draws a World into an OpenGL 3.3 core (or OpenGL ES 3.0) context. First what every
// camera sees, in depth order inside its viewport rectangle (lit, coloured and textured meshes,
// the sky, particles), then the UI canvases and the GUI pass's labels, then whatever a runner
// paints over them (ad cards, the minimap's markers). The frame is the game's screen size: drawn
// straight into the window when the window is that size, else off screen, and present() shows it
// in the window scaled to fit. The 3D view is drawn off screen, at the frame's size or at a
// fraction of it (the render scale), and put into the frame as a picture under the UI, which is
// always drawn at full size; so neither the window nor the kept frame needs a depth buffer. A frame
// that would look exactly like the one already shown is not drawn again, and the 3D view is not
// drawn when an opaque shape over the whole frame hides it. While the camera moves and the 3D view
// is drawn small, the window shows each frame's UI over the 3D view of the frame before, so that a
// software rasteriser fills the window while the CPU lays out the next 3D view; the frame after the
// last move shows the latest one. No GL type appears here: the window hands over its loader.

#include <memory>
#include <string>

#include "engine/render/gl/image.h"
#include "engine/ui/rect_transform.h"

namespace furrow {

class World;
class Painter2D;

struct GlRendererDef {
    void* (*loader)(const char* name) = nullptr;  // the context's loader (SDL_GL_GetProcAddress)
    bool gles = false;  // an OpenGL ES 3.0 context: the shaders get the ES version line
};

// What the latest frame cost.
struct RenderStats {
    int views = 0;  // cameras drawn
    int drawCalls = 0;
    long triangles = 0;
    int glErrors = 0;    // errors the driver reported while drawing the frame (0 when all is well)
    bool drawn = false;  // false: it would have looked like the frame shown, so nothing was drawn
    long pixelsDrawn = 0;      // of the frame: all of them, or only where it changed
    bool sceneHidden = false;  // an opaque shape over the whole frame hid the 3D view
    int bakedFloorDraws = 0;   // floors drawn with their settled lamps' light read from a texture
    // The window got the 3D view of the frame before (the camera on the move, the 3D view drawn
    // small); this frame's is shown by the next.
    bool sceneLate = false;
};

class GlRenderer {
public:
    // A renderer for the context current on this thread: loads GL and builds the programs. Null
    // with *error naming the missing GL function or the shader that failed, and why.
    static std::unique_ptr<GlRenderer> create(const GlRendererDef& def, std::string* error);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // The window's framebuffer size (pixels): frames of exactly that size are drawn straight into
    // it, saving a copy of every pixel at present(). 0 x 0 (the default): frames are drawn off
    // screen.
    void setWindowSize(int width, int height);
    // The 3D view is drawn at this share of the frame's width and height (0.25 .. 1, default 1)
    // and scaled up with smoothing; the UI and overlays stay at full size.
    void setRenderScale(float scale);
    float renderScale() const;
    // Whether a frame that would look like the one shown is skipped (true, the default); false
    // draws every frame (for measuring what drawing costs).
    void setSkipUnchangedFrames(bool skip);
    // The next frame is drawn whatever it looks like (the window was uncovered or resized).
    void invalidate();

    // Starts a frame of width x height pixels, cleared to black. False (nothing is drawn this
    // frame) when the driver refuses a frame of that size; *error says why.
    bool beginFrame(int width, int height, std::string* error = nullptr);
    // Draws what the World's cameras see (at endFrame, unless the UI hides it all); call after
    // World::step.
    void drawScene(World& world);
    // Draws the World's canvases, back to front, then the GUI pass's labels.
    void drawUi(World& world);
    // The 2D painter over the frame (pixels, origin bottom-left); what it holds is drawn by
    // endFrame().
    Painter2D& painter();
    // Draws the scene and what the painter holds, unless the frame would look exactly like the
    // one shown; stats().drawn says which. The frame is then complete.
    void endFrame();

    // Shows the frame in the window's own framebuffer (windowWidth x windowHeight pixels):
    // nothing to do when it was drawn there, else copied, scaled to fit with black bars. Returns
    // the part of the window the frame covers (pixels, origin bottom-left).
    Rect present(int windowWidth, int windowHeight);
    // The frame's pixels as the player sees them (opaque, top row first). A frame drawn into the
    // window can be read until the window swaps it onto the screen.
    RgbaImage readFrame();

    // Builds every shader variant now, not on first use: a check that the driver takes them
    // all. False with *error naming the one that failed.
    bool buildAllShaders(std::string* error);
    // Waits until the driver has drawn everything asked of it (for timing a frame).
    void finish();

    // Forgets the GPU copies of a World's meshes and images (call when that World ends).
    void forgetWorldResources();
    // The driver's renderer and version strings ("llvmpipe (LLVM 15.0.6, 256 bits), 4.5 ...").
    const std::string& driverName() const { return driver_; }
    bool gles() const { return gles_; }
    const RenderStats& stats() const { return stats_; }
    int frameWidth() const;
    int frameHeight() const;

private:
    struct State;
    GlRenderer();
    std::unique_ptr<State> state_;
    std::string driver_;
    bool gles_ = false;
    RenderStats stats_;
};

}  // namespace furrow
