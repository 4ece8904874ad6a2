/*
 * Gives a test one World, one scratch folder and one player. Files go into the folder and objects
 * into the world, open() shows them, frames() steps the player and returns an image, and find(),
 * at() or mean() measure it. SetUp points the render and UI services at that folder. The 3D
 * builders wake what they make; the UI builders do not, so a test wakes the canvas once its
 * elements are in place. Screen points start at the bottom left but image rows at the top, so the
 * reading helpers flip y.
 */
#pragma once
// The fixture of the desktop player's tests: a World built in code (lights, cameras, meshes,
// materials and canvases in a scratch assets folder), shown in a real window under SDL's
// offscreen driver, and helpers that read the frames back: colours at points, where a colour is,
// how bright a region is. Mouse and touch input goes through SDL's own event queue, as a player's
// would.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <glm/geometric.hpp>

#include "app/desktop/desktop_player.h"
#include "app/desktop/sdl_window.h"
#include "app/host.h"
#include "engine/core/behaviour.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "services/ads/ad_service.h"
#include "tests/app/desktop/image_compare.h"

namespace furrow::test {

namespace fs = std::filesystem;

// Bends a label's glyphs along an arc: each glyph is turned and lifted by its distance from the
// centre, the way the jam caption curves.
class TestArc : public Behaviour, public MeshModifier {
public:
    // At the default, a glyph at x = 50 turns by -20 degrees, which is clockwise with y up, and
    // one at x = -50 by 20.
    float degreesPerPixel = 0.4f;
    void modifyMesh(std::vector<UiVertex>& triangles) override {
        // Six vertices, two triangles, make one glyph. The bound leaves an incomplete group at the
        // end untouched and reads nothing from an empty list.
        for (std::size_t g = 0; g + 5 < triangles.size(); g += 6) {
            glm::vec2 centre(0.0f);
            for (std::size_t k = 0; k < 6; ++k) centre += glm::vec2(triangles[g + k].position);
            // The two corners that both triangles share lie opposite each other, so counting them
            // twice does not shift the mean from the quad's middle.
            centre /= 6.0f;
            float a = glm::radians(-centre.x * degreesPerPixel);
            // The drop grows with the square of the distance, so both sides fall alike: -0.004 *
            // 50 * 50 = -10 at x = 50 and at x = -50.
            float lift = -0.004f * centre.x * centre.x;
            for (std::size_t k = 0; k < 6; ++k) {
                glm::vec2 p = glm::vec2(triangles[g + k].position) - centre;
                glm::vec2 r(p.x * std::cos(a) - p.y * std::sin(a),
                            p.x * std::sin(a) + p.y * std::cos(a));
                triangles[g + k].position = glm::vec3(centre + r + glm::vec2(0, lift), 0.0f);
            }
        }
    }
};

inline glm::vec3 rgb(glm::u8vec4 p) {
    return glm::vec3(p.x, p.y, p.z) / 255.0f;
}

// The weights add up to 1, so white gives 1, black 0 and pure green 0.59.
inline float brightness(glm::vec3 c) {
    return glm::dot(c, glm::vec3(0.3f, 0.59f, 0.11f));
}

// How far a colour is from grey (0 for greys).
inline float saturation(glm::vec3 c) {
    float hi = std::max({c.x, c.y, c.z}), lo = std::min({c.x, c.y, c.z});
    return hi - lo;
}

// gtest makes a new instance for each test, so world, folder and player start afresh. The
// component registry, the ad service and the environment last for the whole process, which is why
// SetUp and TearDown treat them separately.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before open(), because the GL library reads the variable when it loads. A
        // value already in the environment is kept.
        useSoftwareGl();
        registerAllTypes();
        // SetUp runs for each test but the registry outlives them, so the first test registers
        // TestArc and later ones skip it.
        static bool registered = false;
        if (!registered) {
            registry().component<TestArc>("TestArc").field("degreesPerPixel",
                                                           &TestArc::degreesPerPixel);
            registered = true;
        }
        // The process id keeps test binaries running side by side apart, and the counter does so
        // for tests within one process: the second test of process 71 gets furrow-desktop-71-1.
        static std::atomic<int> counter{0};
        dir = fs::temp_directory_path() /
              ("furrow-desktop-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir);
        world.declareTags({"MainCamera"});
        world.service<RenderAssets>().setAssetsDir(dir.string());
        world.service<UiSystem>().setAssetsDir(dir.string());
        AdService::Instance().reset();
    }
    void TearDown() override {
        // The player goes first, while the world it was opened on and its folder still exist.
        // Without an earlier open() this does nothing.
        player.reset();
        AdService::Instance().reset();
        // With an error code, remove_all reports trouble instead of throwing, so a folder that
        // cannot be deleted does not fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Opens the window at w x h (landscape), no sound, no browser.
    void open(int w = 480, int h = 270, bool gles = false) {
        DesktopDef def;
        def.width = w;
        def.height = h;
        def.gles = gles;
        def.vsync = false;
        def.openAudio = false;
        def.launchUrls = false;
        def.screenshotDir = (dir / "shots").string();
        std::string error;
        player = DesktopPlayer::open(world, def, &error);
        // frames() and the input helpers use player without a check, so open() has to come before
        // them.
        ASSERT_NE(player, nullptr) << error;
    }

    // Runs frames of 1/60 s; the last one's pixels.
    RgbaImage frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // The step is fixed rather than taken from the clock: frames(30) is half a second of
            // game time however long the drawing takes.
            player->frame(1.0 / 60.0);
            EXPECT_EQ(player->renderer().stats().glErrors, 0) << "the driver refused a GL call";
        }
        return player->capture();
    }

    void write(const std::string& name, const std::string& text) const {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << text;
    }
    // A checkerboard PNG of `cells` x `cells` squares, two colours.
    void writeChecker(const std::string& name, int cells, glm::u8vec4 a, glm::u8vec4 b) const {
        RgbaImage img;
        img.width = img.height = 64;
        img.pixels.resize(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Integer division gives the square's column and row, and an odd sum picks b. With
                // 4 cells, x = 20, y = 0 gives 80 / 64 = 1 plus 0, so b; the top left square is a.
                bool odd = ((x * cells / 64) + (y * cells / 64)) % 2;
                glm::u8vec4 c = odd ? b : a;
                for (int k = 0; k < 4; ++k) img.pixels[(y * 64 + x) * 4 + k] = c[k];
            }
        std::string error;
        fs::create_directories((dir / name).parent_path());
        ASSERT_TRUE(writePng((dir / name).string(), img, &error)) << error;
    }
    void material(const std::string& name, const std::string& body) const {
        // The body is the rest of the JSON object without its braces. It needs at least one
        // member, since a comma is already written before it.
        write(name, "{\"format\": \"furrow-material/1\", " + body + "}");
    }

    // ---- 3D ----
    Camera& camera(const std::string& name, glm::vec3 at, glm::vec3 euler,
                   const std::string& tag = "MainCamera") {
        SceneObject& o = world.createObject(name);
        o.setTag(tag);
        o.transform().setPosition(at);
        o.transform().setEulerAngles(euler);
        Camera& c = o.addComponent<Camera>();
        // Woken with its tag and placement set. Fields changed through the returned reference are
        // changed after the wake.
        world.wake(o);
        return c;
    }
    Light& sun(glm::vec3 euler, float intensity) {
        SceneObject& o = world.createObject("Sun");
        o.transform().setEulerAngles(euler);
        Light& l = o.addComponent<Light>();
        l.intensity = intensity;
        world.wake(o);
        return l;
    }
    RenderSettings& settings(const std::string& skyMaterial) {
        SceneObject& o = world.createObject("Environment");
        RenderSettings& s = o.addComponent<RenderSettings>();
        s.skybox = MaterialRef{skyMaterial};
        world.wake(o);
        return s;
    }
    MeshRenderer& mesh(const std::string& name, const std::string& primitive, glm::vec3 at,
                       const std::string& materialPath = "", int layer = 0) {
        SceneObject& o = world.createObject(name);
        o.setLayer(layer);
        o.transform().setPosition(at);
        MeshRenderer& r = o.addComponent<MeshRenderer>();
        r.mesh = primitive;
        // An empty path leaves the component's own default materials in place.
        if (!materialPath.empty()) r.materials = {MaterialRef{materialPath}};
        world.wake(o);
        return r;
    }

    // ---- UI ----
    SceneObject& canvas() {
        SceneObject& o = world.createObject("Canvas");
        o.addComponent<RectTransform>();
        Canvas& c = o.addComponent<Canvas>();
        c.uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
        // The same numbers as open()'s default window size, so layouts can be written in that
        // window's pixels.
        c.referenceResolution = {480.0f, 270.0f};
        return o;
    }
    SceneObject& element(SceneObject& parent, const std::string& name, glm::vec2 centre,
                         glm::vec2 size) {
        SceneObject& o = world.createObject(name, &parent);
        RectTransform& rt = o.addComponent<RectTransform>();
        rt.anchoredPosition = centre;
        rt.sizeDelta = size;
        return o;
    }
    Image& image(SceneObject& parent, const std::string& name, glm::vec2 centre, glm::vec2 size,
                 glm::vec4 color) {
        Image& i = element(parent, name, centre, size).addComponent<Image>();
        i.color = color;
        return i;
    }
    Button& button(SceneObject& parent, const std::string& name, glm::vec2 centre, glm::vec2 size,
                   glm::vec4 color) {
        SceneObject& o = element(parent, name, centre, size);
        o.addComponent<Image>().color = color;
        return o.addComponent<Button>();
    }
    Text& label(SceneObject& parent, const std::string& name, glm::vec2 centre, glm::vec2 size,
                const std::string& text, int fontSize, glm::vec4 color) {
        Text& t = element(parent, name, centre, size).addComponent<Text>();
        t.text = text;
        t.fontSize = fontSize;
        t.color = color;
        t.alignment = TextAnchor::MiddleCenter;
        // Keeps the text from being a pointer target, so that a label laid over a button does not
        // take its clicks.
        t.raycastTarget = false;
        return t;
    }

    // ---- reading frames ----
    // The centre and count of the pixels within `tolerance` of a colour (y from the bottom, like
    // screen points).
    struct Found {
        // The mean of the matching pixels, not the middle of the box: two equal patches give the
        // point halfway between them, which may match neither.
        glm::vec2 centre{0.0f};
        int count = 0;
        // Runs between the centres of the outermost pixels, so a patch 10 pixels wide has width 9
        // and a single pixel has width 0.
        Rect box;
    };
    static Found find(const RgbaImage& img, glm::vec3 color, float tolerance = 0.06f) {
        Found f;
        glm::vec2 sum(0.0f), lo(1e9f), hi(-1e9f);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                glm::vec3 c = rgb(img.at(x, y));
                // Straight-line distance over the three channels in 0..1, so the default 0.06
                // allows about 15 of 255 levels when one channel alone is off.
                if (glm::length(c - color) > tolerance) continue;
                // Pixel centres, with y flipped: in an image 270 high, row 0 becomes 269.5 and row
                // 269 becomes 0.5.
                glm::vec2 p(static_cast<float>(x) + 0.5f,
                            static_cast<float>(img.height - y) - 0.5f);
                sum += p;
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
                ++f.count;
            }
        // With no match, centre and box keep their defaults, so callers have to look at count
        // before using them.
        if (f.count) {
            f.centre = sum / static_cast<float>(f.count);
            f.box = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        }
        return f;
    }
    // The colour at a screen point (pixels, origin bottom-left).
    static glm::vec3 at(const RgbaImage& img, glm::vec2 p) {
        // Fractions are cut off and y is flipped: in an image 270 high, (10.7, 0.2) reads column
        // 10, row 269. The point must lie inside the image.
        return rgb(img.at(static_cast<int>(p.x), img.height - 1 - static_cast<int>(p.y)));
    }
    // The mean colour over a screen rectangle.
    static glm::vec3 mean(const RgbaImage& img, const Rect& r) {
        glm::vec3 sum(0.0f);
        int n = 0;
        // Both edges are cut to whole pixels and the upper one is left out: y = 10.5 with height 2
        // covers rows 10 and 11. A rectangle that covers no pixel gives black.
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                sum += at(img, {x, y});
                ++n;
            }
        return n ? sum / static_cast<float>(n) : sum;
    }

    // ---- input through SDL's queue, in window coordinates ----
    void pushMouse(Uint32 type, glm::vec2 screenPoint) {
        glm::vec2 w = player->windowPointOf(screenPoint);
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<int>(w.x);
            e.motion.y = static_cast<int>(w.y);
            // Motion is sent as a drag, with the left button reported as held.
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<int>(w.x);
            e.button.y = static_cast<int>(w.y);
        }
        // The motion and button structs of the event union keep windowID in the same place, so
        // this one write serves both.
        e.button.windowID = 0;
        // SDL copies the event into its queue, so the local may go out of scope. A later frames()
        // call lets the player act on it.
        SDL_PushEvent(&e);
    }
    // A click as a person makes it: press and release within one frame.
    void click(glm::vec2 screenPoint) {
        pushMouse(SDL_MOUSEBUTTONDOWN, screenPoint);
        pushMouse(SDL_MOUSEBUTTONUP, screenPoint);
    }

    fs::path dir;
    World world;
    // Declared after world, so even without TearDown it would be destroyed before the world it
    // refers to.
    std::unique_ptr<DesktopPlayer> player;
};

}  // namespace furrow::test
