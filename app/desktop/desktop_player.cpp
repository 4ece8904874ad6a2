// The desktop window's frame loop.
#include "app/desktop/desktop_player.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/back_key.h"
#include "app/desktop/frame_rate_log.h"
#include "app/desktop/gamepad.h"
#include "app/desktop/input_feed.h"
#include "app/desktop/minimap_overlay.h"
#include "app/desktop/render_scale_governor.h"
#include "app/desktop/sdl_window.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/painter.h"
#include "engine/render/render_assets.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/fx/fps_display.h"
#include "services/ads/ad_service.h"

namespace furrow {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A file name for an F12 screenshot that does not overwrite an earlier one.
std::string screenshotName(const std::string& dir) {
    std::time_t now = std::time(nullptr);
    char stamp[32] = "now";
    if (std::tm* t = std::localtime(&now)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", t);
    std::filesystem::path base = std::filesystem::path(dir) / ("furrow-" + std::string(stamp));
    std::error_code ec;
    std::string path = base.string() + ".png";
    for (int n = 2; std::filesystem::exists(path, ec); ++n)
        path = base.string() + "-" + std::to_string(n) + ".png";
    return path;
}

// Mesa's CPU rasterisers: llvmpipe, softpipe, swrast.
bool onSoftwareRasteriser(const GlRenderer& renderer) {
    const std::string& name = renderer.driverName();
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast"})
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

}  // namespace

struct DesktopPlayer::Impl {
    World& world;
    DesktopDef def;
    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<GlRenderer> renderer;
    InputFeed input;
    Gamepads gamepads;
    AdOverlay ads{AdService::Instance()};
    Orientation orientation = Orientation::Landscape;
    glm::ivec2 landscapeWindow{1280, 720};  // window size to return to in landscape
    Rect shown;                             // where the frame sits in the drawable, pixels
    bool closed = false;
    bool cardWasShowing = false;
    bool screenshotWanted = false;
    bool backWanted = false;  // Escape was pressed
    bool swapped = false;     // the latest frame was drawn and shown
    double stepSeconds = 0.0, drawSeconds = 0.0;
    // The render scale was chosen for a software rasteriser: run() has it follow the frames.
    bool scaleFollowsFrames = false;

    Impl(World& w, DesktopDef d) : world(w), def(std::move(d)) {}

    glm::ivec2 screen() const { return {world.screen().width(), world.screen().height()}; }

    // ---- coordinates ----

    glm::vec2 toScreen(glm::vec2 windowPoint) const {
        glm::ivec2 win = window->size(), drawable = window->drawableSize();
        if (win.x <= 0 || win.y <= 0) return windowPoint;
        // The centre of the pixel under the pointer, in drawable pixels from the bottom-left.
        glm::vec2 px{
            (windowPoint.x + 0.5f) * static_cast<float>(drawable.x) / static_cast<float>(win.x),
            (static_cast<float>(win.y) - windowPoint.y - 0.5f) * static_cast<float>(drawable.y) /
                static_cast<float>(win.y)};
        glm::vec2 frame = screen();
        if (shown.width <= 0 || shown.height <= 0) return px;
        return (px - shown.min()) * frame / shown.size();
    }

    glm::vec2 toWindow(glm::vec2 screenPoint) const {
        glm::ivec2 win = window->size(), drawable = window->drawableSize();
        glm::vec2 frame = screen();
        glm::vec2 px = screenPoint;
        if (shown.width > 0 && shown.height > 0 && frame.x > 0 && frame.y > 0)
            px = shown.min() + screenPoint * shown.size() / frame;
        return {std::floor(px.x * static_cast<float>(win.x) / static_cast<float>(drawable.x)),
                std::floor(static_cast<float>(win.y) -
                           px.y * static_cast<float>(win.y) / static_cast<float>(drawable.y))};
    }

    glm::vec2 fingerToScreen(float x, float y) const {
        glm::ivec2 win = window->size();
        return toScreen({x * static_cast<float>(win.x), y * static_cast<float>(win.y)});
    }

    // ---- events ----

    void pointerDown(glm::vec2 p) {
        if (ads.cardShowing())
            ads.pointerDown(p, screen());
        else
            input.mouseDown(p);
    }
    void pointerUp(glm::vec2 p) {
        if (ads.cardShowing())
            ads.pointerUp(p, screen());
        else
            input.mouseUp(p);
    }

    void windowEvent(const SDL_WindowEvent& e) {
        switch (e.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                renderer->invalidate();
                return resized();
            case SDL_WINDOWEVENT_EXPOSED:
                return renderer->invalidate();  // what the window showed may be gone
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                return world.setFocus(true);
            case SDL_WINDOWEVENT_FOCUS_LOST:
                input.cancelAll();
                return world.setFocus(false);
            case SDL_WINDOWEVENT_CLOSE:
                closed = true;
                return;
            default:
                return;
        }
    }

    void key(const SDL_KeyboardEvent& e, bool down) {
        if (e.repeat) return;
        std::string name = SDL_GetKeyName(e.keysym.sym);
        if (name.empty()) return;
        if (down && name == "F12") {
            screenshotWanted = true;
            renderer->invalidate();  // drawn afresh, so the picture is there to read
        }
        if (down && name == "Escape") backWanted = true;
        if (down && name == "F3") FPSDisplay::toggle(world);
        if (down)
            input.keyDown(name);
        else
            input.keyUp(name);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                closed = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.windowID == window->id()) windowEvent(e.window);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    pointerDown(
                        toScreen({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    pointerUp(
                        toScreen({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    input.mouseMove(
                        toScreen({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}));
                break;
            case SDL_FINGERDOWN:
                if (ads.cardShowing())
                    ads.pointerDown(fingerToScreen(e.tfinger.x, e.tfinger.y), screen());
                else
                    input.fingerDown(e.tfinger.fingerId, fingerToScreen(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                input.fingerMove(e.tfinger.fingerId, fingerToScreen(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                if (ads.cardShowing())
                    ads.pointerUp(fingerToScreen(e.tfinger.x, e.tfinger.y), screen());
                else
                    input.fingerUp(e.tfinger.fingerId, fingerToScreen(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_KEYDOWN:
                key(e.key, true);
                break;
            case SDL_KEYUP:
                key(e.key, false);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                gamepads.added(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                gamepads.removed(e.cdevice.which);
                break;
            default:
                break;
        }
    }

    // ---- the screen follows the window, the window follows the orientation ----

    void resized() {
        if (def.fullscreen) return;
        glm::ivec2 d = window->drawableSize();
        if (d.x <= 0 || d.y <= 0) return;
        bool landscape = world.screen().orientation() == Orientation::Landscape;
        // Only a window of the orientation's shape sets the screen size; a half-turned one waits.
        if (landscape && d.x >= d.y) {
            world.screen().setLandscapeSize(d.x, d.y);
            landscapeWindow = window->size();
        } else if (!landscape && d.y >= d.x) {
            world.screen().setLandscapeSize(d.y, d.x);
        }
    }

    void followOrientation() {
        Orientation now = world.screen().orientation();
        if (now == orientation) return;
        orientation = now;
        // The turned window is fitted on the display; turning back gives the player the
        // landscape window they had, not a fitted copy of it.
        if (now == Orientation::Portrait)
            window->resize(landscapeWindow.y, landscapeWindow.x);
        else
            window->restoreSize(landscapeWindow);
    }

    // ---- one frame ----

    void pollEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
        gamepads.feed(input);
        bool card = ads.cardShowing();
        if (card && !cardWasShowing) input.cancelAll();  // the card takes over the screen
        cardWasShowing = card;
    }

    // Escape: skips or closes an ad card, else presses the screen's back button.
    void back() {
        backWanted = false;
        if (ads.cardShowing()) return ads.pressButton();
        if (Button* b = backButton(world)) b->press();
    }

    // Draws the frame: into the window when `intoWindow` and the window is the frame's size,
    // else off screen.
    void draw(bool intoWindow = true) {
        glm::ivec2 size = screen();
        glm::ivec2 d = intoWindow ? window->drawableSize() : glm::ivec2(0);
        renderer->setWindowSize(d.x, d.y);
        std::string error;
        if (!renderer->beginFrame(size.x, size.y, &error)) {
            world.reportError("render.frame", "the frame cannot be drawn: " + error);
            return;
        }
        renderer->drawScene(world);
        Painter2D& painter = renderer->painter();
        paintMinimaps(world, painter, size, world.service<RenderAssets>().assetsDir());
        renderer->drawUi(world);
        if (std::shared_ptr<const Font> font = world.service<UiSystem>().font(""))
            ads.paint(painter, *font, size);
        renderer->endFrame();
    }

    void screenshot() {
        screenshotWanted = false;
        std::error_code ec;
        std::filesystem::create_directories(def.screenshotDir, ec);
        std::string path = screenshotName(def.screenshotDir);
        std::string error;
        if (writePng(path, renderer->readFrame(), &error))
            logLine("screenshot saved: " + path);
        else
            logLine("screenshot not saved: " + error);
    }

    bool frame(double dt) {
        pollEvents();
        input.feed(world.input());
        if (backWanted) back();
        auto start = std::chrono::steady_clock::now();
        world.step(dt);
        stepSeconds = secondsSince(start);
        followOrientation();
        start = std::chrono::steady_clock::now();
        draw();
        if (screenshotWanted) screenshot();
        // A frame that looks like the one on the screen is not drawn nor shown again.
        swapped = renderer->stats().drawn;
        if (swapped) {
            glm::ivec2 d = window->drawableSize();
            shown = renderer->present(d.x, d.y);
            window->swap();
        }
        drawSeconds = secondsSince(start);
        return !closed && !world.platform().quitRequested();
    }
};

DesktopPlayer::DesktopPlayer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DesktopPlayer::~DesktopPlayer() = default;

std::unique_ptr<DesktopPlayer> DesktopPlayer::open(World& world, const DesktopDef& def,
                                                   std::string* error) {
    auto impl = std::make_unique<Impl>(world, def);
    WindowDef w;
    w.width = def.width;
    w.height = def.height;
    w.fullscreen = def.fullscreen;
    w.gles = def.gles;
    w.vsync = def.vsync;
    w.title = def.title;
    impl->window = DesktopWindow::open(w, error);
    if (!impl->window) return nullptr;
    GlRendererDef r;
    r.loader = &DesktopWindow::glProc;
    r.gles = def.gles;
    std::string why;
    impl->renderer = GlRenderer::create(r, &why);
    if (!impl->renderer) {
        if (error) *error = "the renderer cannot start: " + why;
        return nullptr;
    }
    bool software = onSoftwareRasteriser(*impl->renderer);
    impl->renderer->setRenderScale(def.renderScale > 0.0f ? def.renderScale
                                   : software             ? kSoftwareRenderScale
                                                          : 1.0f);
    impl->scaleFollowsFrames = def.renderScale <= 0.0f && software;
    impl->renderer->setSkipUnchangedFrames(def.skipUnchangedFrames);
    glm::ivec2 d = impl->window->drawableSize();
    impl->landscapeWindow = impl->window->size();
    world.screen().setOrientation(Orientation::Landscape);
    world.screen().setLandscapeSize(d.x, d.y);
    impl->gamepads.openAll();
    AdService::Instance().setPresentation(AdPresentation::Window);
    if (def.openAudio) world.service<AudioSystem>().openDevice();
    if (def.launchUrls) world.platform().setUrlLauncher(&launchUrlOnDesktop);
    // One overlay object kept across scene loads; F3 hides and shows it again.
    if (def.showFps) FPSDisplay::show(world);
    return std::unique_ptr<DesktopPlayer>(new DesktopPlayer(std::move(impl)));
}

bool DesktopPlayer::frame(double dt) {
    return impl_->frame(dt);
}

void DesktopPlayer::run() {
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(impl_->window->refreshRate(), 30)));
    double dt = std::chrono::duration<double>(period).count();
    auto last = clock::now();
    auto next = last + period;  // when the next frame is due
    FrameRateLog rate(std::chrono::duration<double>(period).count());
    std::optional<RenderScaleGovernor> governor;
    if (impl_->scaleFollowsFrames)
        governor.emplace(kSoftwareRenderScale, kSoftwareRenderScaleFloor, dt);
    auto begun = last;
    while (frame(dt)) {
        if (governor)
            if (std::optional<float> scale = governor->add(secondsSince(begun))) {
                impl_->renderer->setRenderScale(*scale);
                char line[160];
                std::snprintf(line, sizeof line, "render scale %.2f: %s", *scale,
                              governor->reason());
                logLine(line);
            }
        // Frames come at the display's rate, never faster. A swap that waits for the display
        // paces them itself; otherwise (no vsync, a swap that returns at once, or no swap at all
        // because the frame was unchanged) the loop sleeps until the next one is due.
        auto now = clock::now();
        bool pacedBySwap = impl_->window->vsync() && impl_->swapped && now - last > period / 2;
        if (pacedBySwap || now > next + period) {
            next = now + period;
        } else {
            std::this_thread::sleep_until(next);
            next += period;
        }
        now = clock::now();
        double seconds = std::chrono::duration<double>(now - last).count();
        if (impl_->def.logFrameRate)
            if (std::string line = rate.add(seconds); !line.empty()) logLine(line);
        // A long stall (a window drag, a slow load) is not made up for in one giant step.
        dt = std::min(seconds, 0.1);
        last = now;
        begun = now;
    }
}

RgbaImage DesktopPlayer::capture() {
    // The window's own framebuffer cannot be read once it has been shown, so the frame is drawn
    // again off screen: the same World, the same picture.
    impl_->draw(false);
    return impl_->renderer->readFrame();
}

bool DesktopPlayer::saveScreenshot(const std::string& path, std::string* error) {
    return writePng(path, capture(), error);
}

glm::vec2 DesktopPlayer::windowPointOf(glm::vec2 screenPoint) const {
    return impl_->toWindow(screenPoint);
}

glm::vec2 DesktopPlayer::screenPointOf(glm::vec2 windowPoint) const {
    return impl_->toScreen(windowPoint);
}

GlRenderer& DesktopPlayer::renderer() {
    return *impl_->renderer;
}

DesktopWindow& DesktopPlayer::window() {
    return *impl_->window;
}

double DesktopPlayer::lastStepSeconds() const {
    return impl_->stepSeconds;
}

double DesktopPlayer::lastDrawSeconds() const {
    return impl_->drawSeconds;
}

}  // namespace furrow
