// The tween service: durations and eases, the short way round, local space, paths with waypoint
// events, game time, killing, and objects that go away.
#include "services/tween/tween_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/core_types.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {
namespace {

using ::testing::ElementsAre;

void expectNear(glm::vec3 a, glm::vec3 b, float tol = 1e-3f) {
    // Comparing each axis on its own lets a failure show which one is off.
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Degrees in [0, 360).
float wrap(float d) {
    // fmod keeps the sign of its input, so -10 stays -10 here and the next line lifts it to 350,
    // while 380 becomes 20.
    d = std::fmod(d, 360.0f);
    return d < 0 ? d + 360.0f : d;
}

class TweenTest : public ::testing::Test {
protected:
    TweenTest() {
        // Registration is done once per process because the registry is shared by the fixtures,
        // while each test gets its own world.
        static bool registered = false;
        if (!registered) {
            registerCoreTypes(registry());
            registered = true;
        }
    }
    SceneObject& thing(glm::vec3 at = {0, 0, 0}) {
        SceneObject& o = world.createObject("Farmer");
        // The object is placed before it wakes, so a tween started afterwards sees this position
        // as its start.
        o.transform().setPosition(at);
        world.wake(o);
        return o;
    }
    // Frames of 1/8 s (exact in binary).
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.step(0.125);
    }
    TweenService& service() { return tweens(world); }

    World world;
};

// ---- eases ----

TEST(TweenEaseTest, EveryEaseStartsAtZeroEndsAtOneAndReadsBackByName) {
    // The loop counts from 0 up to InOutBounce, so it covers an ease only if its value lies in
    // that range. An enumerator added after InOutBounce needs a new bound here.
    for (int i = 0; i <= static_cast<int>(TweenEase::InOutBounce); ++i) {
        auto e = static_cast<TweenEase>(i);
        // The ends are compared exactly, not within a tolerance, because an ease that ended at
        // 0.9999 would leave a move just short of its target.
        EXPECT_EQ(applyEase(e, 0.0f), 0.0f) << tweenEaseName(e);
        EXPECT_EQ(applyEase(e, 1.0f), 1.0f) << tweenEaseName(e);
        EXPECT_EQ(tweenEaseFromName(tweenEaseName(e)), e);
    }
    // An unknown name gives an empty optional and does not fall back to some default ease.
    EXPECT_FALSE(tweenEaseFromName("easeInOut").has_value());
}

struct EaseCase {
    TweenEase ease;
    float t, expected;
};

class TweenEaseValueTest : public ::testing::TestWithParam<EaseCase> {};

TEST_P(TweenEaseValueTest, ShapesProgressAsItsCurveSays) {
    EXPECT_NEAR(applyEase(GetParam().ease, GetParam().t), GetParam().expected, 1e-4f);
}

// The expected values follow from the formulas. OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and
// OutCubic is 1 - 0.125 = 0.875. InOutQuad at 0.25 is 2 * 0.0625 = 0.125, and at 0.75 it mirrors
// that as 1 - 0.125 = 0.875.
INSTANTIATE_TEST_SUITE_P(Curves, TweenEaseValueTest,
                         ::testing::Values(EaseCase{TweenEase::Linear, 0.3f, 0.3f},
                                           EaseCase{TweenEase::InQuad, 0.5f, 0.25f},
                                           EaseCase{TweenEase::OutQuad, 0.5f, 0.75f},
                                           EaseCase{TweenEase::InOutQuad, 0.25f, 0.125f},
                                           EaseCase{TweenEase::InOutQuad, 0.75f, 0.875f},
                                           EaseCase{TweenEase::InCubic, 0.5f, 0.125f},
                                           EaseCase{TweenEase::OutCubic, 0.5f, 0.875f},
                                           EaseCase{TweenEase::InOutSine, 0.5f, 0.5f}));

// ---- move ----

TEST_F(TweenTest, AMoveTakesItsDurationInGameTimeAndEndsExactlyOnTheTarget) {
    SceneObject& o = thing({0, 0, 0});
    int completes = 0;
    TweenId id =
        service().moveTo(o, {8, 0, -4}, {.seconds = 1.0, .onComplete = [&] { ++completes; }});
    run(4);
    expectNear(o.transform().position(), {4, 0, -2});
    EXPECT_TRUE(service().isActive(id));
    // Seven frames make 0.875 s, the last frame before the end, where completion must not have
    // been raised yet.
    run(3);
    EXPECT_EQ(completes, 0);
    run(1);
    // Exact equality is meant here: the last frame has to land on the target itself, with no
    // rounding left over from interpolation.
    EXPECT_EQ(o.transform().position(), glm::vec3(8, 0, -4));
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(service().isActive(id));
    // Running on past the end shows that completion is raised once and not again on later frames.
    run(4);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, AnEaseShapesTheMove) {
    SceneObject& o = thing();
    service().moveTo(o, {10, 0, 0}, {.seconds = 1.0, .ease = TweenEase::InQuad});
    run(4);
    // Half the time gives an eased progress of 0.5 * 0.5 = 0.25, which is 2.5 of the 10 units.
    expectNear(o.transform().position(), {2.5f, 0, 0});
}

TEST_F(TweenTest, AStoppedGameClockHoldsATweenButRealTimeOnesGoOn) {
    SceneObject& game = thing();
    SceneObject& real = thing();
    service().moveTo(game, {10, 0, 0}, {.seconds = 1.0});
    service().moveTo(real, {10, 0, 0}, {.seconds = 1.0, .unscaledTime = true});
    // With a scale of 0 game time stands still, yet four frames still count as 0.5 s for the
    // unscaled tween, which reaches 5 of 10.
    world.setTimeScale(0.0);
    run(4);
    expectNear(game.transform().position(), {0, 0, 0});
    expectNear(real.transform().position(), {5, 0, 0});
}

TEST_F(TweenTest, SnappingRoundsToWholeUnits) {
    SceneObject& o = thing();
    service().moveTo(o, {10, 0, 0}, {.seconds = 1.0, .snapping = true});
    run(3);  // 3.75
    // 3.75 goes to the nearest whole unit, 4; cutting off the fraction would give 3.
    EXPECT_EQ(o.transform().position(), glm::vec3(4, 0, 0));
}

TEST_F(TweenTest, LocalSpaceMovesRelativeToTheParent) {
    SceneObject& parent = thing({100, 0, 0});
    SceneObject& child = world.createObject("Hand", &parent);
    world.wake(child);
    service().moveTo(child, {0, 2, 0}, {.seconds = 0.5, .space = TweenSpace::Local});
    run(4);
    expectNear(child.transform().localPosition(), {0, 2, 0});
    // The parent has no rotation, so the world position is simply the sum of 100 on x and the
    // local 2 on y.
    expectNear(child.transform().position(), {100, 2, 0});
}

TEST_F(TweenTest, ADelayWaitsAndTakesTheStartPoseWhenItStarts) {
    SceneObject& o = thing();
    service().moveTo(o, {10, 0, 0}, {.seconds = 1.0, .delaySeconds = 0.5});
    run(2);
    // The object is moved halfway through the delay, to tell a start pose taken at the call from
    // one taken when the delay ends.
    o.transform().setPosition({2, 0, 0});
    run(2);  // starts from x = 2
    run(4);  // half way
    // From x = 2, half of the remaining 8 units gives 2 + 4 = 6. A start pose taken at the call
    // would give 5.
    expectNear(o.transform().position(), {6, 0, 0});
}

// ---- rotate ----

struct TurnCase {
    // The name becomes part of the test's name, so it has to be unique and made of letters and
    // digits only.
    const char* name;
    float fromYaw, toYaw;
    float halfWayYaw;  // where the short way is at half time
};

// TweenTest is a plain fixture, so the parameter comes in through WithParamInterface instead of
// TestWithParam.
class ShortestTurnTest : public TweenTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(ShortestTurnTest, TurnsTheShortWayRound) {
    const TurnCase& c = GetParam();
    SceneObject& o = thing();
    o.transform().setEulerAngles({0, c.fromYaw, 0});
    service().rotateTo(o, {0, c.toYaw, 0}, {.seconds = 1.0});
    run(4);
    // Both sides are brought into one range, because the same heading may be written as -70 or as
    // 290.
    EXPECT_NEAR(wrap(o.transform().eulerAngles().y), wrap(c.halfWayYaw), 0.05f);
    run(4);
    EXPECT_NEAR(wrap(o.transform().eulerAngles().y), wrap(c.toYaw), 0.05f);
}

// The halfway yaw is the start plus half the short difference. From 10 to 350 that is -20, so 0 at
// half time; from 0 to 750 it is 30 once whole turns are dropped, so 15. Exactly half a turn has
// no shorter side and goes the positive way: 200 to 20 passes 290, not 110.
INSTANTIATE_TEST_SUITE_P(Turns, ShortestTurnTest,
                         ::testing::Values(TurnCase{"AcrossZeroDownward", 10, 350, 0},
                                           TurnCase{"AcrossZeroUpward", 350, 10, 0},
                                           TurnCase{"NeverBeyondAFullTurn", 0, 720 + 30, 15},
                                           TurnCase{"AHalfTurnGoesThePositiveWay", 0, 180, 90},
                                           TurnCase{"AHalfTurnFromTheOtherSideToo", 90, 270, 180},
                                           TurnCase{"AHalfTurnWrittenNegativeIsStillPositive", 200,
                                                    20, 290}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, RotatingToAnUprightPoseTakesOutTheTilt) {
    SceneObject& o = thing();
    o.transform().setEulerAngles({30, 0, -20});
    service().rotateTo(o, {0, 90, 0}, {.seconds = 0.25});
    run(2);
    glm::vec3 e = o.transform().eulerAngles();
    // The small shift keeps a tiny negative remainder from wrapping to almost 360: -0.005 becomes
    // 0.005, which is within tolerance of 0.01, where wrapping it unshifted would give 359.995.
    EXPECT_NEAR(wrap(e.x + 0.01f), 0.01f, 0.02f);
    EXPECT_NEAR(e.y, 90.0f, 0.02f);
    EXPECT_NEAR(wrap(e.z + 0.01f), 0.01f, 0.02f);
}

TEST_F(TweenTest, ASecondHalfTurnStartedMidwayAimsFromTheYawReachedSoFar) {
    // Two half turns 0.05 s apart, each over 0.1 s, as a figure turning on a path event.
    SceneObject& o = thing();
    auto halfTurn = [&] {
        // The yaw is read at the moment of the call, so a turn started midway aims 180 past
        // wherever the object is by then.
        float yaw = o.transform().eulerAngles().y;
        service().rotateTo(o, {0, yaw + 180, 0}, {.seconds = 0.1});
    };
    halfTurn();
    world.step(0.05);
    EXPECT_NEAR(o.transform().eulerAngles().y, 90.0f, 0.05f);
    // The first tween is still running at 90, so from here on two rotations drive the same object.
    halfTurn();        // aims at 270
    world.step(0.05);  // the first ends at 180, the second is half way: 180 too
    // Only the second tween is left now, and its final yaw stands: 90 + 180 = 270.
    world.step(0.05);
    EXPECT_NEAR(o.transform().eulerAngles().y, 270.0f, 0.05f);
    EXPECT_EQ(service().activeCount(), 0);
}

TEST_F(TweenTest, LocalRotationIsRelativeToTheParent) {
    SceneObject& parent = thing();
    parent.transform().setEulerAngles({0, 90, 0});
    SceneObject& child = world.createObject("Head", &parent);
    world.wake(child);
    service().rotateTo(child, {0, 45, 0}, {.seconds = 0.5, .space = TweenSpace::Local});
    run(4);
    EXPECT_NEAR(child.transform().localEulerAngles().y, 45.0f, 0.05f);
    // The parent's 90 and the local 45 are both about y, so they add up to 135 in the world.
    EXPECT_NEAR(child.transform().eulerAngles().y, 135.0f, 0.05f);
}

// ---- paths ----

TEST_F(TweenTest, APathMovesAtAnEvenSpeedAndRaisesEachWaypointThenCompletes) {
    SceneObject& o = thing();
    std::vector<std::string> events;
    // The path starts from the object's own position, so it measures 2 + 6 = 8 units and each
    // frame covers exactly 1. Waypoint 1 is met after the second frame. Speed is even over the
    // whole length, not per leg.
    service().movePath(o, {{0, 0, 2}, {6, 0, 2}},
                       {.seconds = 1.0,
                        .onComplete = [&] { events.push_back("complete"); },
                        .onWaypoint = [&](int i) { events.push_back(std::to_string(i)); }});
    run(1);  // 1 of 8 units
    expectNear(o.transform().position(), {0, 0, 1});
    EXPECT_TRUE(events.empty());
    run(1);
    EXPECT_THAT(events, ElementsAre("1"));
    run(2);
    // After four frames 4 units are covered: 2 on the first leg and 2 along the second.
    expectNear(o.transform().position(), {2, 0, 2});
    run(4);
    // The last waypoint is raised before the completion, though both fall in the same frame.
    EXPECT_THAT(events, ElementsAre("1", "2", "complete"));
    expectNear(o.transform().position(), {6, 0, 2});
}

TEST_F(TweenTest, AYoyoPathComesBackRaisingWaypointsInTheOrderItMeetsThem) {
    SceneObject& o = thing();
    std::vector<int> reached;
    int completes = 0;
    // Each of the two passes takes 1 s over 8 units, and the second runs backwards.
    service().movePath(o, {{0, 0, 4}, {4, 0, 4}},
                       {.seconds = 1.0,
                        .loops = 2,
                        .yoyo = true,
                        .onComplete = [&] { ++completes; },
                        .onWaypoint = [&](int i) { reached.push_back(i); }});
    // At 1.5 s the way back is half done: 4 units from the far end is waypoint 1 again. Waypoint
    // 2, where the path turns, is raised once and not a second time on leaving it.
    run(12);
    expectNear(o.transform().position(), {0, 0, 4});
    EXPECT_THAT(reached, ElementsAre(1, 2, 1));
    run(4);
    // Index 0 stands for the starting position, which counts as a waypoint only on the way back.
    EXPECT_THAT(reached, ElementsAre(1, 2, 1, 0));
    expectNear(o.transform().position(), {0, 0, 0});
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, PassesSkippedInOneLongFrameStillRaiseTheirWaypoints) {
    SceneObject& o = thing();
    std::vector<int> reached;
    service().movePath(o, {{1, 0, 0}}, {.seconds = 0.1, .loops = 3, .onWaypoint = [&](int i) {
                                            reached.push_back(i);
                                        }});
    // One step of 1 s covers all three passes of 0.1 s. Each starts over, so waypoint 1 is due
    // three times and none may be dropped.
    world.step(1.0);
    EXPECT_THAT(reached, ElementsAre(1, 1, 1));
}

TEST_F(TweenTest, OrientToPathFacesTheWayOfTravel) {
    SceneObject& o = thing();
    service().movePath(o, {{10, 0, 0}}, {.seconds = 1.0, .orientToPath = true});
    run(2);
    expectNear(o.transform().forward(), {1, 0, 0});
}

TEST_F(TweenTest, APathNeedsAPoint) {
    SceneObject& o = thing();
    // An empty path is refused at the call itself, so the caller gets the exception instead of a
    // tween that goes nowhere.
    EXPECT_THROW(service().movePath(o, {}), SceneError);
}

// ---- ending ----

TEST_F(TweenTest, ATweenOnADestroyedObjectEndsQuietly) {
    SceneObject& o = thing();
    int completes = 0;
    service().moveTo(o, {1, 0, 0}, {.seconds = 0.5, .onComplete = [&] { ++completes; }});
    // The object goes away before the tween has had a frame; the tween must neither touch it nor
    // raise completion, nor leave an error behind.
    world.destroy(o);
    run(8);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(service().activeCount(), 0);
    EXPECT_TRUE(world.caughtErrors().empty());
}

TEST_F(TweenTest, ATweenEndsQuietlyWithItsOwner) {
    SceneObject& o = thing();
    SceneObject& owner = thing();
    int completes = 0;
    // The owner is a different object from the one being moved. It ties the tween to the life of
    // whoever asked for it, so a callback is not run after its owner has gone.
    TweenId id = service().moveTo(o, {1, 0, 0},
                                  {.seconds = 0.5,
                                   .owner = Handle<Component>(&owner.transform()),
                                   .onComplete = [&] { ++completes; }});
    world.destroy(owner);
    run(8);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(service().isActive(id));
}

TEST_F(TweenTest, KillByIdStopsWhereItIsAndCompletingJumpsToTheEnd) {
    SceneObject& a = thing();
    SceneObject& b = thing();
    int completes = 0;
    TweenId ida =
        service().moveTo(a, {8, 0, 0}, {.seconds = 1.0, .onComplete = [&] { ++completes; }});
    TweenId idb =
        service().moveTo(b, {8, 0, 0}, {.seconds = 1.0, .onComplete = [&] { ++completes; }});
    // Two frames at 8 units per second put both objects at x = 2.
    run(2);
    EXPECT_TRUE(service().kill(ida));
    // The second argument asks for completion: the object jumps to the target and onComplete runs,
    // which is the single completion counted below. Without it the tween just stops.
    EXPECT_TRUE(service().kill(idb, true));
    // The id was ended above, so a second kill finds nothing and says so by returning false.
    EXPECT_FALSE(service().kill(ida));
    run(8);
    expectNear(a.transform().position(), {2, 0, 0});
    EXPECT_EQ(b.transform().position(), glm::vec3(8, 0, 0));
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, KillByObjectEndsEveryTweenOfThatObjectOnly) {
    SceneObject& a = thing();
    SceneObject& b = thing();
    service().moveTo(a, {8, 0, 0}, {.seconds = 1.0});
    service().rotateTo(a, {0, 90, 0}, {.seconds = 1.0});
    service().moveTo(b, {8, 0, 0}, {.seconds = 1.0});
    // The result is the number of tweens ended, here the move and the rotation of a.
    EXPECT_EQ(service().killTweensOf(a), 2);
    EXPECT_EQ(service().activeCount(), 1);
    run(8);
    expectNear(a.transform().position(), {0, 0, 0});
    expectNear(b.transform().position(), {8, 0, 0});
}

TEST_F(TweenTest, ACompletionMayStartTheNextTween) {
    SceneObject& o = thing();
    // The next tween is started from inside the callback, while the service is still handling the
    // one that ends, so the service has to accept new tweens at that point.
    service().moveTo(o, {4, 0, 0}, {.seconds = 0.5, .onComplete = [&] {
                                        service().moveTo(o, {4, 0, 4}, {.seconds = 0.5});
                                    }});
    run(4);
    // The one active tween is the follow-up; the finished one no longer counts.
    EXPECT_EQ(service().activeCount(), 1);
    run(4);
    expectNear(o.transform().position(), {4, 0, 4});
}

}  // namespace
}  // namespace furrow
