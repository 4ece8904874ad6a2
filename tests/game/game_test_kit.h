#pragma once
// The game tests' kit: a game host on the project's scenes or on scenes built in the test, a fresh
// in-memory settings store, fresh ad and analytics services and the launch selection for every
// test, the log captured, and the player's hands: frames and seconds of play, a finger that
// touches, swipes and clicks UI elements by name, and trigger contacts delivered as physics
// delivers them. Fixtures of tests/game and tests/app derive from it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "app/host.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "tests/engine/core/error_codes.h"

namespace furrow::test {

// How the kit makes its game. Copyable, so that a restart makes the same game again.
struct GameTestDef {
    // Game time per frame at time scale 1.
    double frameSeconds = 1.0 / 60.0;
    // Scenes built in code, in build order, in place of the project's scenes (and then the
    // project's tags are not read: `tags` are declared instead). Empty: the project as shipped.
    std::vector<std::pair<std::string, std::function<void(World&)>>> scenes;
    std::vector<std::string> tags;
};

class GameTestKit : public ::testing::Test {
protected:
    // Builds the game with no scene loaded yet: objects a test creates go straight into the World.
    explicit GameTestKit(GameTestDef def = {});
    // The same, on the project's scenes, in frames of frameSeconds.
    explicit GameTestKit(double frameSeconds);
    ~GameTestKit() override;

    // ---- the game ----
    World& world() { return host_->world(); }
    const World& world() const { return host_->world(); }
    GameHost& host() { return *host_; }
    // Loads a scene (of the project, or built in code) at once and runs its wake; its first frame
    // has not run yet. Fails the test when the scene is unknown or does not load.
    void startScene(std::string_view name);
    // The app ends and starts again: a new game on the same def, a fresh settings store.
    void restart();

    // ---- time ----
    // Runs n frames of the def's frame time, the finger fed as input (still where it was, when
    // held).
    void frames(int n);
    // Runs frames until `s` seconds of frame time have passed.
    void seconds(double s);
    double frameSeconds() const { return def_.frameSeconds; }

    // ---- the finger (touch 0, also the pointer), in screen pixels from the bottom left ----
    // One frame with the finger in this phase at `at`.
    void touch(TouchPhase phase, glm::vec2 at);
    // Lands at `from`, moves just past a 10-pixel swipe threshold, on to `pixels` that way in four
    // frames, and lifts.
    void swipe(glm::vec2 from, glm::vec2 way, float pixels = 200.0f);
    // Lands at `from`, goes through each point in turn (a frame each) and lifts at the last.
    void trace(glm::vec2 from, const std::vector<glm::vec2>& points);
    // Presses and releases (two frames) over the centre of the active UI element of that name or
    // path. Fails the test when there is none or it is not on the screen.
    void click(std::string_view name);

    // ---- contacts ----
    // `body` enters the trigger `trigger`, delivered as physics delivers it: every behaviour on
    // each side's collider object (and on its rigid body's object) hears the other side.
    void enterTrigger(SceneObject& body, SceneObject& trigger);
    // Moves `body`, rigid body and all, to the trigger's world pose; physics reports the contact
    // in the next physics tick.
    void teleportInto(SceneObject& body, const SceneObject& trigger);

    // ---- reading ----
    // The active object of that name or path; throws when there is none.
    SceneObject& find(std::string_view name);
    std::vector<std::string> errorCodes() const { return errorCodesOf(world()); }
    // What the validator would report for this component's scene needs.
    static std::vector<NeedIssue> needsOf(const Component& c);

    LogCapture logs;

private:
    void makeHost();
    void feed(std::vector<Touch> touches);

    GameTestDef def_;
    std::unique_ptr<GameHost> host_;
    glm::vec2 pointer_{0.0f};
    bool held_ = false;
};

}  // namespace furrow::test
