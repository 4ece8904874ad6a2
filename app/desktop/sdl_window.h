#pragma once
// DesktopWindow: the SDL2 window and its OpenGL context (3.3 core, or ES 3.0 on request), with
// vsync when the display offers it. SDL types stay in sdl_window.cpp.

#include <memory>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

namespace furrow {

struct WindowDef {
    int width = 1280;  // pixels
    int height = 720;
    bool fullscreen = false;  // the desktop's own size
    bool gles = false;        // an OpenGL ES 3.0 context
    bool vsync = true;
    std::string title = "Furrow";
};

// Why no window can open in this session (one line), or nothing when one can. An explicit
// SDL_VIDEODRIVER (offscreen in tests) counts as a display.
std::optional<std::string> missingDisplay();

// Lets SDL draw without a display (its offscreen driver: EGL on Mesa, no X needed). For runs that
// only write screenshots.
void useOffscreenVideo();

// A left click at a point of the window (pixels, origin top-left) put on SDL's event queue, press
// then release, as a person's click arrives: for benchmarks and tests that play the game.
void pushLeftClick(glm::vec2 windowPoint);
// A key (an SDL keycode, as SDLK_F12) going down or coming up, put on SDL's event queue as the
// keyboard sends it; pushKeyPress puts both, down then up.
void pushKey(int keycode, bool down);
void pushKeyPress(int keycode);

class DesktopWindow {
public:
    // Opens the window and makes its context current. Null with *error saying why.
    static std::unique_ptr<DesktopWindow> open(const WindowDef& def, std::string* error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // The GL loader of the context (SDL_GL_GetProcAddress).
    static void* glProc(const char* name);
    bool gles() const { return gles_; }

    // Size in window coordinates (mouse positions) and in framebuffer pixels.
    glm::ivec2 size() const;
    glm::ivec2 drawableSize() const;
    // Resizes, scaled down to fit the display when a real one is smaller.
    void resize(int width, int height);
    // Resizes to exactly `size`, a size the window had before (it fitted then; it is not shrunk
    // again to leave margins).
    void restoreSize(glm::ivec2 size);
    bool fullscreen() const { return fullscreen_; }
    // The SDL id of the window (events carry it).
    unsigned id() const;
    // "x11", "wayland", "offscreen", ...
    std::string videoDriver() const;
    // Whether a person can see it (not the offscreen or dummy driver).
    bool onRealDisplay() const;
    // Whether swapping waits for the display (vsync on).
    bool vsync() const { return vsync_; }
    // The display's refresh rate, 60 when unknown.
    int refreshRate() const;
    void swap();
    void setTitle(const std::string& title);

private:
    DesktopWindow() = default;
    struct Sdl;
    std::unique_ptr<Sdl> sdl_;
    bool gles_ = false;
    bool vsync_ = false;
    bool fullscreen_ = false;
};

}  // namespace furrow
