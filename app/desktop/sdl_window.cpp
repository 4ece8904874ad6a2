// The SDL window and GL context.
#include "app/desktop/sdl_window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace furrow {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Mesa frees some of what it allocates only when the process ends; when SDL unloads it at the
// last window's close, those blocks lose their owner and the leak checker reports them. Holding
// the GL libraries mapped keeps them reachable. Sanitizer builds only.
void pinGlLibraries() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* lib : {"libGL.so.1", "libEGL.so.1", "libGLX_mesa.so.0", "libEGL_mesa.so.0",
                            "libGLESv2.so.2", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                            "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
}
#else
void pinGlLibraries() {}
#endif

// The cores this process may run on.
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

// Mesa's software rasteriser draws with one thread per core, and the game's own thread lays out
// the next frame on those cores meanwhile. On a few cores that thread takes one of them for part
// of each frame, and the rasteriser's threads wait at the end of a frame for the one it held up;
// one thread more than the cores spreads the frame's tiles over them evenly (on two cores the
// drawn-frame benchmark's slowest driving frame in twenty falls from about 21 to 15 ms). A
// thread count the user set is kept; other drivers do not read it.
void chooseRasteriserThreads() {
    int cores = usableCores();
    if (cores < 2 || cores > 8 || std::getenv("LP_NUM_THREADS")) return;
    setenv("LP_NUM_THREADS", std::to_string(cores + 1).c_str(), 0);
}

bool initVideo(std::string* error) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    pinGlLibraries();
    chooseRasteriserThreads();  // before the GL driver starts
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        if (error) *error = std::string("SDL video does not start: ") + SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace

struct DesktopWindow::Sdl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~Sdl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
    }
};

std::optional<std::string> missingDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return std::nullopt;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wayland || !*wayland))
        return std::string(
            "no display to open the game window on (DISPLAY and WAYLAND_DISPLAY "
            "are unset)");
    std::string error;
    if (!initVideo(&error)) return error;
    std::string name = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (name == "offscreen" || name == "dummy")
        return "no display to open the game window on (SDL found only its " + name + " driver)";
    return std::nullopt;
}

void useOffscreenVideo() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}

void pushLeftClick(glm::vec2 windowPoint) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(windowPoint.x);
        e.button.y = static_cast<int>(windowPoint.y);
        SDL_PushEvent(&e);
    }
}

void pushKey(int keycode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDL_Keycode>(keycode);
    SDL_PushEvent(&e);
}

void pushKeyPress(int keycode) {
    pushKey(keycode, true);
    pushKey(keycode, false);
}

std::unique_ptr<DesktopWindow> DesktopWindow::open(const WindowDef& def, std::string* error) {
    if (!initVideo(error)) return nullptr;
    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    w->sdl_ = std::make_unique<Sdl>();
    w->gles_ = def.gles;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        def.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, def.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The 3D view is drawn off screen and put into the window as a picture, so the window needs
    // no depth buffer (a software rasteriser draws pictures into one without it much faster).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->fullscreen_ = def.fullscreen;
    w->sdl_->window = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, def.width, def.height, flags);
    if (!w->sdl_->window) {
        if (error) *error = std::string("the window does not open: ") + SDL_GetError();
        return nullptr;
    }
    w->sdl_->context = SDL_GL_CreateContext(w->sdl_->window);
    if (!w->sdl_->context) {
        if (error)
            *error = std::string("no ") + (def.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
                     " context: " + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->sdl_->window, w->sdl_->context);
    // Vsync paces the frames where the display offers it; adaptive first, then plain.
    w->vsync_ = def.vsync && w->onRealDisplay() &&
                (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
    if (!w->vsync_) SDL_GL_SetSwapInterval(0);
    return w;
}

DesktopWindow::~DesktopWindow() = default;

void* DesktopWindow::glProc(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

glm::ivec2 DesktopWindow::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl_->window, &w, &h);
    return {w, h};
}

glm::ivec2 DesktopWindow::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl_->window, &w, &h);
    return {w, h};
}

void DesktopWindow::resize(int width, int height) {
    if (fullscreen_) return;
    SDL_Rect usable;
    int display = SDL_GetWindowDisplayIndex(sdl_->window);
    if (onRealDisplay() && display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
        // Leave room for the title bar; keep the shape.
        float fit =
            std::min({1.0f, 0.95f * static_cast<float>(usable.w) / static_cast<float>(width),
                      0.92f * static_cast<float>(usable.h) / static_cast<float>(height)});
        width = static_cast<int>(static_cast<float>(width) * fit);
        height = static_cast<int>(static_cast<float>(height) * fit);
    }
    SDL_SetWindowSize(sdl_->window, width, height);
    if (onRealDisplay())
        SDL_SetWindowPosition(sdl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void DesktopWindow::restoreSize(glm::ivec2 size) {
    if (fullscreen_) return;
    SDL_SetWindowSize(sdl_->window, size.x, size.y);
    if (onRealDisplay())
        SDL_SetWindowPosition(sdl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

unsigned DesktopWindow::id() const {
    return SDL_GetWindowID(sdl_->window);
}

std::string DesktopWindow::videoDriver() const {
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

bool DesktopWindow::onRealDisplay() const {
    std::string name = videoDriver();
    return name != "offscreen" && name != "dummy";
}

int DesktopWindow::refreshRate() const {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(sdl_->window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

void DesktopWindow::swap() {
    SDL_GL_SwapWindow(sdl_->window);
}

void DesktopWindow::setTitle(const std::string& title) {
    SDL_SetWindowTitle(sdl_->window, title.c_str());
}

}  // namespace furrow
