// PathTween: the scene's path tween plays on enable, raises its events through scene bindings and
// ends with its object.
#include "services/tween/path_tween.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/core_types.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/tween/tween_types.h"

namespace furrow {
namespace {

using ::testing::ElementsAre;

// Stands in for a behaviour whose method a path event is bound to.
class Turner : public Behaviour {
public:
    // Both bound methods only record what reaches them, so a test can tell how many events came
    // and with which index.
    int turns = 0;
    std::vector<int> seen;
    void RotationChange() { ++turns; }
    void Saw(int index) { seen.push_back(index); }
};

class PathTweenTest : public ::testing::Test {
protected:
    PathTweenTest() {
        // Each test builds a new fixture but the registry is shared, so the flag limits
        // registration to one time per process.
        static bool registered = false;
        if (!registered) {
            registerCoreTypes(registry());
            registerTweenTypes(registry());
            registry()
                .component<Turner>("TestTurner")
                .op("RotationChange", &Turner::RotationChange)
                .op("Saw", &Turner::Saw);
            registered = true;
        }
        SceneObject& t = world.createObject("Turner");
        turner = &t.addComponent<Turner>();
        world.wake(t);
    }

    // A walking figure with a path tween, not woken yet.
    PathTween& figure() {
        SceneObject& o = world.createObject("Figure");
        PathTween& p = o.addComponent<PathTween>();
        // From the origin the path is 1 + 1 = 2 units long. Over 1 s that is 2 units per second,
        // with the first waypoint at 0.5 s.
        p.waypoints = {{0, 0, 1}, {1, 0, 1}};
        p.duration = 1.0f;
        p.onWaypoint.bindings.push_back({Handle<Component>(turner), "RotationChange", {}});
        // Both bindings hang on one event and carry no arguments of their own; Saw still receives
        // the waypoint index that the event passes.
        p.onWaypoint.bindings.push_back({Handle<Component>(turner), "Saw", {}});
        return p;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.step(0.125);
    }

    World world;
    Turner* turner = nullptr;
};

TEST_F(PathTweenTest, ItPlaysWhenEnabledAndItsWaypointEventsReachTheBoundMethods) {
    PathTween& p = figure();
    world.wake(p.object());
    EXPECT_TRUE(p.isPlaying());
    // Eight frames of 0.125 s add up to exactly 1 s, so the tween finishes on the last of them.
    run(8);
    EXPECT_EQ(turner->turns, 2);
    EXPECT_THAT(turner->seen, ElementsAre(1, 2));
    EXPECT_EQ(p.lastWaypoint(), 2);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.transform().position(), glm::vec3(1, 0, 1));
}

TEST_F(PathTweenTest, PlayStartsOverFromWhereTheObjectIsNow) {
    PathTween& p = figure();
    // This has to be set before the wake, because waking is what starts an automatic play.
    p.autoPlay = false;
    world.wake(p.object());
    run(4);
    EXPECT_FALSE(p.isPlaying());
    callOperation(p, "Play");
    // Two frames are a quarter of the duration: 0.25 of 2 units puts z at 0.5, still on the first
    // leg.
    run(2);
    EXPECT_EQ(readMember(p, "isPlaying"), Value(true));
    EXPECT_NEAR(p.transform().position().z, 0.5f, 1e-4f);
}

TEST_F(PathTweenTest, DeactivatingTheObjectEndsTheTween) {
    PathTween& p = figure();
    world.wake(p.object());
    // After 0.25 s the figure is halfway to its first waypoint, so no event has been raised before
    // the object is switched off.
    run(2);
    p.object().setActive(false);
    run(8);
    EXPECT_EQ(turner->turns, 0);
    EXPECT_EQ(tweens(world).activeCount(), 0);
}

TEST_F(PathTweenTest, AnUnknownEaseIsReportedAndNothingPlays) {
    PathTween& p = figure();
    p.ease = "wobbly";
    world.wake(p.object());
    EXPECT_FALSE(p.isPlaying());
    // The bad name does not throw out of wake; the world catches the error and keeps it here.
    ASSERT_EQ(world.caughtErrors().size(), 1u);
    EXPECT_EQ(world.caughtErrors()[0].code, errc::kBadValue);
    Needs n;
    // The registered checks find the same mistake without playing anything, and name the field to
    // correct.
    for (auto& check : registry().find("PathTween")->needs) check(p, n);
    ASSERT_EQ(n.issues.size(), 1u);
    EXPECT_EQ(n.issues[0].field, "ease");
}

}  // namespace
}  // namespace furrow
