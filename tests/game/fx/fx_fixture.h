#pragma once
// The presentation helpers on small scenes built in the tests (and the game's own fx prefabs), in
// a game made by the test kit with frames of 1/64 s, exact in binary so that times add up
// exactly. Helpers read angles and directions the way a person looking at the scene would.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "tests/game/game_test_kit.h"

namespace furrow::test {

inline constexpr double kFxFrame = 1.0 / 64.0;

inline GameTestDef fxDef(GameTestDef def = {}) {
    def.frameSeconds = kFxFrame;
    return def;
}

// The difference b - a of two angles in degrees, in (-180, 180].
inline float angleDelta(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

class FxTest : public GameTestKit {
protected:
    explicit FxTest(GameTestDef def = fxDef()) : GameTestKit(std::move(def)) {}

    // A root object at a world position, not yet woken (add components, then wake()).
    SceneObject& object(const std::string& name, glm::vec3 at = glm::vec3(0.0f),
                        SceneObject* parent = nullptr) {
        SceneObject& o = world().createObject(name, parent);
        o.transform().setPosition(at);
        return o;
    }
    void wake(SceneObject& o) { world().wake(o); }

    // One of the game's prefabs, woken, as a root.
    SceneObject& prefab(const std::string& path) {
        SceneObject* o = instantiatePrefabFile(world(), FURROW_ASSETS_DIR, path);
        if (!o) throw std::runtime_error("prefab " + path + " could not be built");
        return *o;
    }
    // The object at `path` below `root` ("Body/Torso"); throws when absent.
    static SceneObject& below(SceneObject& root, const std::string& path) {
        SceneObject* o = root.findChild(path);
        if (!o) throw std::runtime_error("no " + path + " below " + root.path());
        return *o;
    }

    static float yawOf(const Transform& t) { return t.eulerAngles().y; }
};

// Vectors within a distance of each other.
inline ::testing::AssertionResult near(glm::vec3 got, glm::vec3 want, float within = 1e-4f) {
    if (glm::length(got - want) <= within) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.x << ", " << got.y << ", " << got.z << ") is not within " << within
           << " of (" << want.x << ", " << want.y << ", " << want.z << ")";
}

}  // namespace furrow::test
