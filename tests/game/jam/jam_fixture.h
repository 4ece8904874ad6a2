#pragma once
// A jam yard built in code from the game's own vehicle and obstacle prefabs, under a portrait
// camera looking down on the grid, with the stop sound, and a finger that swipes through the
// gesture service; and the real jam scene in a fresh game.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "app/host.h"
#include "app/modules.h"
#include "engine/audio/audio_source.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/store/memory_store.h"
#include "engine/store/prefs.h"
#include "game/jam/game_manager.h"
#include "game/jam/player_control.h"
#include "services/ads/ad_service.h"
#include "services/path/path_follower.h"

namespace furrow::test {

// Screen directions of a swipe.
inline const glm::vec2 kUp{0, 1}, kDown{0, -1}, kLeft{-1, 0}, kRight{1, 0};

// The centre of cell (column, row) of the 6 x 8 grid of 2-unit cells.
inline glm::vec3 cellCentre(float column, float row) {
    return {(column - 2.5f) * 2.0f, 0.0f, (row - 3.5f) * 2.0f};
}

// Feeds one finger to a World's input, a frame at a time.
class Finger {
public:
    explicit Finger(std::function<void()> step, Input& input)
        : step_(std::move(step)), in_(input) {}

    void frame(std::optional<TouchPhase> phase = std::nullopt, glm::vec2 at = {}) {
        in_.beginFrame();
        std::vector<Touch> touches;
        if (phase) {
            touches.push_back({0, *phase, at, held_ ? at - at_ : glm::vec2(0.0f)});
            at_ = at;
            held_ = *phase != TouchPhase::Ended && *phase != TouchPhase::Cancelled;
        }
        in_.setTouches(std::move(touches));
        in_.setPointer(at_, held_);
        step_();
    }
    // Lands at `from`, moves just past a 10-pixel threshold, on to `pixels` that way, lifts.
    void swipe(glm::vec2 from, glm::vec2 way, float pixels = 200.0f) {
        frame(TouchPhase::Began, from);
        frame(TouchPhase::Moved, from + way * 11.0f);
        for (int i = 1; i <= 4; ++i)
            frame(TouchPhase::Moved, from + way * (11.0f + (pixels - 11.0f) * float(i) / 4));
        frame(TouchPhase::Ended, from + way * pixels);
    }
    // Lands at `from`, then goes through each point in turn (a frame each) and lifts at the last.
    void trace(glm::vec2 from, const std::vector<glm::vec2>& points) {
        frame(TouchPhase::Began, from);
        for (std::size_t i = 0; i + 1 < points.size(); ++i) frame(TouchPhase::Moved, points[i]);
        frame(TouchPhase::Ended, points.back());
    }

private:
    std::function<void()> step_;
    Input& in_;
    glm::vec2 at_{0.0f};
    bool held_ = false;
};

class JamYard : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit JamYard(bool withStopSound = true) {
        registerAllTypes();
        prepareModules(*world, FURROW_ASSETS_DIR, "");
        world->declareTags({"Player", "Obstacle", "ExitGate", "MainCamera", "untag"});
        world->screen().setLandscapeSize(1920, 1080);
        world->screen().setOrientation(Orientation::Portrait);
        SceneObject& cam = world->createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 44, 5});
        cam.transform().setEulerAngles({90, 0, 0});
        cam.addComponent<Camera>();
        world->wake(cam);
        if (!withStopSound) return;
        SceneObject& sound = world->createObject("AudioManager2");
        auto& source = sound.addComponent<AudioSource>();
        source.setPlayOnAwake(false);
        source.setClip("sounds/stop_thud.wav");
        world->wake(sound);
    }

    // A vehicle prefab ("tractor", "trailer", "harvester") in its lane from cell `start`, facing
    // +X / +Z when `positive`, with PlayerControl's orientation fields as a yard file sets them.
    SceneObject& vehicle(const std::string& prefab, const std::string& name, int lane, int start,
                         bool vertical, bool positive) {
        SceneObject& v = piece(prefab, name);
        const float cells = prefab == "harvester" ? 3.0f : 2.0f;
        const float middle = static_cast<float>(start) + (cells - 1.0f) / 2.0f;
        v.transform().setPosition(vertical ? cellCentre(static_cast<float>(lane), middle)
                                           : cellCentre(middle, static_cast<float>(lane)));
        const float yaw = vertical ? (positive ? 0.0f : 180.0f) : (positive ? 90.0f : 270.0f);
        v.transform().setEulerAngles({0, yaw, 0});
        PlayerControl& c = v.requireComponent<PlayerControl>();
        c.Horizontal = !vertical;
        c.right = !vertical && positive;
        c.up = vertical && positive;
        world->wake(v);
        return v;
    }
    // An obstacle prefab ("hay_bale", "fence") on a cell.
    SceneObject& obstacle(const std::string& prefab, const std::string& name, int column, int row) {
        SceneObject& o = piece(prefab, name);
        o.transform().setPosition(cellCentre(static_cast<float>(column), static_cast<float>(row)));
        world->wake(o);
        return o;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) finger.frame();
    }
    void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }

    // Runs frames until the vehicle no longer drives (at most `limit` seconds); whether it stopped.
    bool runUntilStopped(SceneObject& v, double limit = 3.0) {
        for (int i = 0; i < static_cast<int>(limit / kFrame); ++i) {
            if (!v.requireComponent<PlayerControl>().driving()) return true;
            finger.frame();
        }
        return !v.requireComponent<PlayerControl>().driving();
    }
    // Half the length of an object's collider along its own Z.
    static float halfLength(const SceneObject& o) {
        return o.requireComponent<BoxCollider>().size.z * 0.5f;
    }

    glm::vec2 screenPoint(const SceneObject& o) const {
        glm::vec3 p = Camera::requireMain(*world).worldToScreenPoint(o.transform().position());
        return {p.x, p.y};
    }
    void swipe(const SceneObject& on, glm::vec2 way, float pixels = 200.0f) {
        finger.swipe(screenPoint(on), way, pixels);
    }

    static PlayerControl& control(SceneObject& v) { return v.requireComponent<PlayerControl>(); }
    AudioSource& stopSound() const {
        return world->find("AudioManager2")->requireComponent<AudioSource>();
    }
    std::vector<std::string> errorCodes() const {
        std::vector<std::string> out;
        for (const CaughtError& e : world->caughtErrors()) out.push_back(e.code);
        return out;
    }

    std::unique_ptr<World> world = std::make_unique<World>();
    Finger finger{[this] { world->step(kFrame); }, world->input()};

private:
    SceneObject& piece(const std::string& prefab, const std::string& name) {
        SceneObject* o = instantiatePrefabFile(*world, FURROW_ASSETS_DIR,
                                               "prefabs/jam/" + prefab + ".json", nullptr, false);
        if (!o) throw std::runtime_error("prefab " + prefab + " could not be built");
        o->setName(name);
        return *o;
    }
};

// The real game in a memory store, started in the jam scene with saved "Level" set.
class JamGame : public ::testing::Test {
protected:
    JamGame() {
        GameHostDef def;
        def.store = std::make_unique<MemoryStore>();
        def.frameSeconds = 1.0 / 60.0;
        host = std::make_unique<GameHost>(std::move(def));
    }
    ~JamGame() override {
        host.reset();
        AdService::Instance().reset();
    }

    // Loads the jam scene (woken, its first frame not yet run) with saved "Level" = level.
    void load(std::optional<int> level, bool portrait = true) {
        if (level) prefs().setInt("Level", *level);
        if (portrait) world().screen().setOrientation(Orientation::Portrait);
        ASSERT_TRUE(host->startScene("TractorJamGame")) << host->error().message;
        ASSERT_NE(GameManager::Instance, none);
    }
    GameManager& manager() const { return *GameManager::Instance; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) host->stepFrame();
    }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    World& world() { return host->world(); }
    std::vector<std::string> errorCodes() {
        std::vector<std::string> out;
        for (const CaughtError& e : world().caughtErrors()) out.push_back(e.code);
        return out;
    }
    // Removes every vehicle of the yard as the remover would.
    void clearYard() {
        for (SceneObject* v : world().findAllWithTag("Player")) world().destroy(*v);
    }

    LogCapture logs;
    std::unique_ptr<GameHost> host;
};

}  // namespace furrow::test
