#pragma once
// A jam yard built in code from the game's own vehicle and obstacle prefabs, under a portrait
// camera looking down on the grid, with the stop sound; and the real jam scene in a fresh game.
// Both stand on the game kit, whose finger swipes through the gesture service.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/audio/audio_source.h"
#include "engine/data/scene_loader.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/store/prefs.h"
#include "game/jam/game_manager.h"
#include "game/jam/player_control.h"
#include "game/state/saved_keys.h"
#include "game/state/scene_names.h"
#include "game/state/tags.h"
#include "services/path/path_follower.h"
#include "tests/game/game_test_kit.h"

namespace furrow::test {

// Screen directions of a swipe.
inline const glm::vec2 kUp{0, 1}, kDown{0, -1}, kLeft{-1, 0}, kRight{1, 0};

// The centre of cell (column, row) of the 6 x 8 grid of 2-unit cells.
inline glm::vec3 cellCentre(float column, float row) {
    return {(column - 2.5f) * 2.0f, 0.0f, (row - 3.5f) * 2.0f};
}

class JamYard : public GameTestKit {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit JamYard(bool withStopSound = true) : GameTestKit(kFrame) {
        world().screen().setLandscapeSize(1920, 1080);
        world().screen().setOrientation(Orientation::Portrait);
        SceneObject& cam = world().createObject("Main Camera");
        cam.setTag(tags::kMainCamera);
        cam.transform().setPosition({0, 44, 5});
        cam.transform().setEulerAngles({90, 0, 0});
        cam.addComponent<Camera>();
        world().wake(cam);
        if (!withStopSound) return;
        SceneObject& sound = world().createObject("AudioManager2");
        auto& source = sound.addComponent<AudioSource>();
        source.setPlayOnAwake(false);
        source.setClip("sounds/stop_thud.wav");
        world().wake(sound);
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
        world().wake(v);
        return v;
    }
    // An obstacle prefab ("hay_bale", "fence") on a cell.
    SceneObject& obstacle(const std::string& prefab, const std::string& name, int column, int row) {
        SceneObject& o = piece(prefab, name);
        o.transform().setPosition(cellCentre(static_cast<float>(column), static_cast<float>(row)));
        world().wake(o);
        return o;
    }

    // Runs frames until the vehicle no longer drives (at most `limit` seconds); whether it stopped.
    bool runUntilStopped(SceneObject& v, double limit = 3.0) {
        for (int i = 0; i < static_cast<int>(limit / kFrame); ++i) {
            if (!v.requireComponent<PlayerControl>().driving()) return true;
            frames(1);
        }
        return !v.requireComponent<PlayerControl>().driving();
    }
    // Half the length of an object's collider along its own Z.
    static float halfLength(const SceneObject& o) {
        return o.requireComponent<BoxCollider>().size.z * 0.5f;
    }

    glm::vec2 screenPoint(const SceneObject& o) {
        glm::vec3 p = Camera::requireMain(world()).worldToScreenPoint(o.transform().position());
        return {p.x, p.y};
    }
    using GameTestKit::swipe;
    void swipe(const SceneObject& on, glm::vec2 way, float pixels = 200.0f) {
        swipe(screenPoint(on), way, pixels);
    }

    static PlayerControl& control(SceneObject& v) { return v.requireComponent<PlayerControl>(); }
    AudioSource& stopSound() const {
        return world().find("AudioManager2")->requireComponent<AudioSource>();
    }

private:
    SceneObject& piece(const std::string& prefab, const std::string& name) {
        SceneObject* o = instantiatePrefabFile(world(), FURROW_ASSETS_DIR,
                                               "prefabs/jam/" + prefab + ".json", nullptr, false);
        if (!o) throw std::runtime_error("prefab " + prefab + " could not be built");
        o->setName(name);
        return *o;
    }
};

// The real game, started in the jam scene with saved "Level" set.
class JamGame : public GameTestKit {
protected:
    // Loads the jam scene (woken, its first frame not yet run) with saved "Level" = level.
    void load(std::optional<int> level, bool portrait = true) {
        if (level) prefs().setInt(keys::kLevel, *level);
        if (portrait) world().screen().setOrientation(Orientation::Portrait);
        startScene(scene_names::kTractorJamGame);
        ASSERT_NE(GameManager::Instance, none);
    }
    GameManager& manager() const { return *GameManager::Instance; }
    // Removes every vehicle of the yard as the remover would.
    void clearYard() {
        for (SceneObject* v : world().findAllWithTag(tags::kPlayer)) world().destroy(*v);
    }
};

}  // namespace furrow::test
