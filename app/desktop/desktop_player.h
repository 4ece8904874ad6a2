#pragma once
// DesktopPlayer: the game in a desktop window. Each frame it turns the window's events into the
// World's input (the mouse as one touch, real fingers, keys by name, a gamepad's sticks as the
// "Horizontal" and "Vertical" axes), steps the World, draws the cameras, the minimap, the UI and
// the ad service's banners and cards, and shows the frame. It follows the game's screen
// orientation: portrait turns the window to 9:16, landscape turns it back. Escape works as a
// phone's back key (app/desktop/back_key.h); F12 saves a screenshot; F3 shows or hides the
// frame-rate overlay. Sound plays through the audio module's device.

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/render/gl/image.h"

namespace furrow {

class World;
class GlRenderer;
class DesktopWindow;

struct DesktopDef {
    int width = 1280;  // the window in landscape, pixels
    int height = 720;
    bool fullscreen = false;
    bool gles = false;  // an OpenGL ES 3.0 context
    bool vsync = true;
    bool openAudio = true;            // play sound through the audio device
    bool launchUrls = true;           // hand the game's URLs to the desktop's browser
    std::string screenshotDir = ".";  // where F12 saves
    bool showFps = false;             // the frame-rate overlay from the first frame
    bool logFrameRate = false;        // a "frame rate:" line in the log every 5 s (run() only)
    std::string title = "Furrow";
    // The 3D view is drawn at this share of the window's width and height and scaled up; the UI
    // stays sharp at full size. 0 = chosen for the driver: kSoftwareRenderScale on a software
    // rasteriser (Mesa's llvmpipe), 1 on a GPU. Otherwise 0.25 .. 1, kept as it is.
    float renderScale = 1.0f;
    // A frame that would look exactly like the one on the screen is neither drawn nor shown;
    // false draws every frame (for measuring the cost of drawing).
    bool skipUnchangedFrames = true;
};

// The render scale chosen for a software rasteriser, where every pixel of the 3D view costs CPU.
// While frames come late, run() draws the 3D view smaller, down to kSoftwareRenderScaleFloor, and
// back up once they have time to spare (app/desktop/render_scale_governor.h).
inline constexpr float kSoftwareRenderScale = 0.75f;
inline constexpr float kSoftwareRenderScaleFloor = 0.5f;

class DesktopPlayer {
public:
    // Opens the window for `world` (which must outlive the player) and sets the World's screen to
    // the window's size. Null with *error saying why no window or renderer could be made.
    static std::unique_ptr<DesktopPlayer> open(World& world, const DesktopDef& def,
                                               std::string* error);
    ~DesktopPlayer();
    DesktopPlayer(const DesktopPlayer&) = delete;
    DesktopPlayer& operator=(const DesktopPlayer&) = delete;

    // One frame of dt seconds: events into input, World::step(dt), drawing, showing. False once
    // the window was closed or the game asked to quit.
    bool frame(double dt);
    // Frames at the display's rate (vsync, else a timer) until the window closes or the game
    // quits.
    void run();

    // The latest frame as the player sees it.
    RgbaImage capture();
    // Writes the latest frame as a PNG; false with *error naming the file and the fault.
    bool saveScreenshot(const std::string& path, std::string* error);
    // The window coordinates (origin top-left, as mouse events carry them) that touch a screen
    // point (pixels, origin bottom-left).
    glm::vec2 windowPointOf(glm::vec2 screenPoint) const;
    // The screen point (pixels, origin bottom-left) under window coordinates.
    glm::vec2 screenPointOf(glm::vec2 windowPoint) const;

    GlRenderer& renderer();
    DesktopWindow& window();
    // Seconds the latest frame spent: stepping the World, and drawing (both on the CPU, drawing
    // includes waiting for the GL driver to finish).
    double lastStepSeconds() const;
    double lastDrawSeconds() const;

private:
    struct Impl;
    explicit DesktopPlayer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace furrow
