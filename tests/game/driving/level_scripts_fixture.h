#pragma once
// The level scripts on the scene of level_scene.h, in a fresh game per test with frames of 1/64 s
// (exact in binary, so waits add up exactly). play() loads the scene with the chosen level and
// tractor and runs its first frame; the helpers deliver contacts as physics delivers them and read
// what the player would see.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/prefs.h"
#include "engine/ui/slider.h"
#include "game/driving/direction_arrow.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/player.h"
#include "game/state/global_script.h"
#include "game/state/saved_keys.h"
#include "game/state/tags.h"
#include "services/vehicle/chase_camera.h"
#include "services/vehicle/vehicle_controller.h"
#include "tests/game/driving/level_scene.h"
#include "tests/game/game_test_kit.h"

namespace furrow::test {

inline std::vector<std::string> allTags() {
    return {std::begin(tags::kAll), std::end(tags::kAll)};
}

class LevelScriptTest : public GameTestKit {
protected:
    static constexpr double kFrame = 1.0 / 64;

    LevelScriptTest() : GameTestKit(gameDef(this)) {}

    // Loads the scene with `level` and `tractor` selected and runs its first frame.
    void play(int level, int tractor = 0) {
        level_ = level;
        tractor_ = tractor;
        GlobalScript::selectedLevel = level;
        GlobalScript::selectedTractor = tractor;
        startScene("Gameplay");
        frames(1);
    }

    // ---- the scene ----
    GamePlayHandler& g() const { return *refs.handler; }
    SceneObject& tractor(int t) const { return *refs.tractors[static_cast<std::size_t>(t)]; }
    SceneObject& selected() const { return tractor(tractor_); }
    Player& player() const { return selected().requireComponent<Player>(); }
    SceneObject& levelRoot(int i) const { return *refs.levels[static_cast<std::size_t>(i)]; }
    // The object at a child path under level root i.
    SceneObject& part(int i, std::initializer_list<int> path) const {
        SceneObject* at = &levelRoot(i);
        for (int index : path) at = &at->child(index);
        return *at;
    }
    SceneObject& trailer(int i) const { return *refs.trailers[static_cast<std::size_t>(i)]; }
    SceneObject& trailerTrigger(int i) const { return *trailer(i).findChild("HitchTrigger"); }
    SceneObject& brokenDown() const { return *refs.brokenDown; }
    SceneObject& brokenDownTrigger() const { return *brokenDown().findChild("HitchTrigger"); }
    SceneObject& objectivesPanel() const { return g().gameCanvas->child(5); }
    SceneObject& page(int i) const { return objectivesPanel().child(0).child(i); }
    SceneObject& line(int i, int k) const { return page(i).child(k); }
    SceneObject& arrowModel() const { return refs.rig->child(1).child(0); }
    ChaseCamera& chase() const { return refs.rig->requireComponent<ChaseCamera>(); }

    // A trigger volume tagged `tag` at a pose of its own, far from everything else.
    SceneObject& trigger(const char* tag, glm::vec3 at = {-200.0f, 0.0f, 200.0f},
                         float yawDegrees = 35.0f) {
        SceneObject& t = world().createObject(std::string(tag) + "Trigger");
        t.setTag(tag);
        t.transform().setPosition(at);
        t.transform().setEulerAngles({0.0f, yawDegrees, 0.0f});
        BoxCollider& box = t.addComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {4.0f, 3.0f, 4.0f};
        world().wake(t);
        return t;
    }

    // The selected tractor meets the trigger; the clock of runTo starts here.
    void meet(SceneObject& t) {
        mark();
        enterTrigger(selected(), t);
    }

    // ---- time since the last contact (or mark) ----
    void mark() { mark_ = world().time().time; }
    // Runs frames until `s` seconds have passed: a wait of s is over.
    void runTo(double s) {
        while (world().time().time + 1e-9 < mark_ + s) frames(1);
    }
    // Runs frames up to the last one before `s` seconds have passed.
    void runJustBefore(double s) {
        while (world().time().time + kFrame + 1e-9 < mark_ + s) frames(1);
    }
    // The selected tractor meets level i's trailer, and the broken-down tractor.
    void hitchTrailer(int i) { meet(trailerTrigger(i)); }
    void hitchBrokenDown() { meet(brokenDownTrigger()); }

    // ---- reading ----
    static bool frozen(const SceneObject& v) {
        return !v.requireComponent<VehicleController>().canControl &&
               v.requireComponent<Rigidbody>().isKinematic;
    }
    static bool kinematic(const SceneObject& v) {
        return v.requireComponent<Rigidbody>().isKinematic;
    }
    static bool canControl(const SceneObject& v) {
        return v.requireComponent<VehicleController>().canControl;
    }
    const Transform* arrowTarget() const {
        return refs.rig->child(1).requireComponent<DirectionArrow>().target.get();
    }
    float lever() const { return g().FSlider->value(); }
    bool levelCompleted() const { return g().levelCompletePanel->activeSelf(); }
    int logCount(const std::string& line) const {
        int n = 0;
        for (const std::string& l : logs.lines()) n += l == line ? 1 : 0;
        return n;
    }
    static void expectPose(const SceneObject& o, const SceneObject& at) {
        const glm::vec3 p = o.transform().position(), q = at.transform().position();
        EXPECT_NEAR(p.x, q.x, 1e-3f) << o.path();
        EXPECT_NEAR(p.y, q.y, 1e-3f) << o.path();
        EXPECT_NEAR(p.z, q.z, 1e-3f) << o.path();
        EXPECT_NEAR(std::abs(glm::dot(o.transform().rotation(), at.transform().rotation())), 1.0f,
                    1e-4f)
            << o.path();
    }
    // Every object's path, active flag and tag: what a contact that does nothing leaves alone.
    std::vector<std::string> snapshot() {
        std::vector<std::string> out;
        for (SceneObject* o : world().allObjects(true))
            out.push_back(o->path() + (o->activeSelf() ? " on " : " off ") + o->tag());
        return out;
    }

    LevelSceneRefs refs;

private:
    static GameTestDef gameDef(LevelScriptTest* self) {
        GameTestDef def;
        def.frameSeconds = kFrame;
        def.tags = allTags();
        def.scenes = {{"Gameplay", [self](World& w) {
                           LevelScene(w, self->refs).build(self->level_, self->tractor_);
                       }}};
        return def;
    }

    int level_ = 0;
    int tractor_ = 0;
    double mark_ = 0.0;
};

}  // namespace furrow::test
