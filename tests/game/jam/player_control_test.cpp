// The swipe-driven vehicle: which swipes drive it which way, the look-ahead that stops it (ahead
// or behind) with the stop sound, swipes reaching a vehicle still driving, and a scene without
// its stop sound or its manager.
#include "game/jam/player_control.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "tests/game/jam/jam_fixture.h"

namespace furrow::test {
namespace {

struct SwipeCase {
    const char* name;
    friend void PrintTo(const SwipeCase& c, std::ostream* os) { *os << c.name; }
    bool vertical;
    bool positive;  // faces +X (horizontal) or +Z (vertical)
    glm::vec2 swipe;
    int dir;              // PlayerControl::dir after the swipe
    glm::vec3 worldMove;  // the way it then drives (zero: it stays)
};

class SwipeDirectionTest : public JamYard, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(SwipeDirectionTest, ASwipeOnTheVehicleDrivesItAlongItsAxisOrNotAtAll) {
    const SwipeCase& c = GetParam();
    // In the middle of an empty yard: column 2 or row 3, from cell 2.
    SceneObject& v = vehicle("tractor", "Tractor_1", c.vertical ? 2 : 3, 2, c.vertical, c.positive);
    frames(2);
    const glm::vec3 before = v.transform().position();
    swipe(v, c.swipe);
    EXPECT_EQ(control(v).dir, c.dir);
    EXPECT_EQ(control(v).driving(), c.dir != 0);
    frames(10);
    const glm::vec3 moved = v.transform().position() - before;
    if (c.worldMove == glm::vec3(0.0f)) {
        EXPECT_EQ(moved, glm::vec3(0.0f));
        EXPECT_FALSE(control(v).selected());
    } else {
        EXPECT_GT(glm::dot(moved, c.worldMove), 1.0f);
        EXPECT_NEAR(glm::length(moved), glm::dot(moved, c.worldMove), 1e-4f) << "off its axis";
    }
}

const glm::vec3 kPlusX{1, 0, 0}, kMinusX{-1, 0, 0}, kPlusZ{0, 0, 1}, kMinusZ{0, 0, -1}, kStay{0};

INSTANTIATE_TEST_SUITE_P(
    Table, SwipeDirectionTest,
    ::testing::Values(SwipeCase{"FacingRightSwipedRightGoesForward", false, true, kRight, 1,
                                kPlusX},
                      SwipeCase{"FacingRightSwipedLeftBacksUp", false, true, kLeft, -1, kMinusX},
                      SwipeCase{"FacingRightSwipedUpStays", false, true, kUp, 0, kStay},
                      SwipeCase{"FacingRightSwipedDownStays", false, true, kDown, 0, kStay},
                      SwipeCase{"FacingLeftSwipedLeftGoesForward", false, false, kLeft, 1, kMinusX},
                      SwipeCase{"FacingLeftSwipedRightBacksUp", false, false, kRight, -1, kPlusX},
                      SwipeCase{"FacingUpSwipedUpGoesForward", true, true, kUp, 1, kPlusZ},
                      SwipeCase{"FacingUpSwipedDownBacksUp", true, true, kDown, -1, kMinusZ},
                      SwipeCase{"FacingUpSwipedRightStays", true, true, kRight, 0, kStay},
                      SwipeCase{"FacingDownSwipedDownGoesForward", true, false, kDown, 1, kMinusZ},
                      SwipeCase{"FacingDownSwipedUpBacksUp", true, false, kUp, -1, kPlusZ},
                      SwipeCase{"FacingDownSwipedLeftStays", true, false, kLeft, 0, kStay}),
    [](const auto& info) { return std::string(info.param.name); });

class PlayerControlTest : public JamYard {};

TEST_F(PlayerControlTest, TheLastClassAlongItsAxisDecidesAndASwipeOffEveryVehicleMovesNone) {
    SceneObject& a = vehicle("tractor", "Tractor_1", 3, 2, false, true);
    SceneObject& b = vehicle("trailer", "Trailer_1", 0, 0, true, true);
    frames(2);
    // Left past the threshold, then back across the start to the right.
    const glm::vec2 at = screenPoint(a);
    trace(at,
          {at + kLeft * 40.0f, at + kLeft * 120.0f, at + kRight * 150.0f, at + kRight * 200.0f});
    EXPECT_EQ(control(a).dir, 1);
    EXPECT_TRUE(control(a).driving());
    // A swipe up on bare ground: the trailer (vertical) takes the class but is not selected.
    frames(5);
    swipe(screenPoint(b) + glm::vec2(300.0f, 0.0f), kUp);
    EXPECT_EQ(control(b).dir, 0);
    EXPECT_FALSE(control(b).driving());
}

TEST_F(PlayerControlTest, WhereThePressLandedDecidesWhichVehicleAQuickFlickSelects) {
    SceneObject& v = vehicle("tractor", "Tractor_1", 2, 2, true, true);
    frames(2);
    // The top of the screen's view of its front end: the higher of its front edges, at the
    // ground and at its roof.
    const Camera& camera = Camera::requireMain(world());
    const BoxCollider& box = v.requireComponent<BoxCollider>();
    const glm::vec3 pivot = v.transform().position();
    float top = -1e9f;
    for (float y : {box.center.y - box.size.y * 0.5f, box.center.y + box.size.y * 0.5f})
        top = std::max(top, camera.worldToScreenPoint(pivot + glm::vec3(0, y, halfLength(v))).y);
    const glm::vec2 front{screenPoint(v).x, top};
    // Landed just inside its front, and already past it when the press counts as a swipe.
    const glm::vec2 onIt = front + kDown * 10.0f;
    trace(onIt, {onIt + kUp * 50.0f, onIt + kUp * 200.0f});
    EXPECT_TRUE(control(v).driving());
    control(v).Reset();
    frames(2);
    // Landed on the ground beyond its front, and on it when the press counts as a swipe.
    const glm::vec2 offIt = front + kUp * 20.0f;
    trace(offIt, {offIt + kDown * 50.0f, offIt + kDown * 200.0f});
    EXPECT_FALSE(control(v).selected());
    EXPECT_FALSE(control(v).driving());
}

struct BlockerCase {
    const char* name;
    friend void PrintTo(const BlockerCase& c, std::ostream* os) { *os << c.name; }
    const char* prefab;
    bool isVehicle;
};

class LookAheadTest : public JamYard, public ::testing::WithParamInterface<BlockerCase> {};

TEST_P(LookAheadTest, ItStopsWithinTheLookAheadOfWhatBlocksItAndThuds) {
    // Up column 1 from rows 0-1 toward whatever stands on row 6.
    SceneObject& v = vehicle("tractor", "Tractor_1", 1, 0, true, true);
    SceneObject& block = GetParam().isVehicle
                             ? vehicle(GetParam().prefab, "Blocker", 1, 5, true, false)
                             : obstacle(GetParam().prefab, "Blocker", 1, 6);
    frames(2);
    swipe(v, kUp);
    ASSERT_TRUE(runUntilStopped(v));
    EXPECT_EQ(control(v).dir, 0);
    EXPECT_TRUE(stopSound().isPlaying());
    EXPECT_FALSE(v.requireComponent<AudioSource>().isPlaying()) << "the engine sound goes on";
    // Front of its collider to the back of the blocker's: within the look-ahead, never touching.
    const float front = v.transform().position().z + halfLength(v);
    const float blockerBack = block.transform().position().z - halfLength(block);
    EXPECT_LE(blockerBack - front, PlayerControl::kLookAhead);
    EXPECT_GT(blockerBack - front, PlayerControl::kLookAhead - 0.2f - 1e-3f);
    EXPECT_TRUE(control(v).enabled());
}

INSTANTIATE_TEST_SUITE_P(Blockers, LookAheadTest,
                         ::testing::Values(BlockerCase{"Tractor", "tractor", true},
                                           BlockerCase{"Harvester", "harvester", true},
                                           BlockerCase{"HayBale", "hay_bale", false},
                                           BlockerCase{"Fence", "fence", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerControlTest, BackingUpLooksBehindAndABlockerNextToItStopsItWhereItStands) {
    // Facing up with a hay bale right in front (row 4) and a fence far behind (row 0).
    SceneObject& v = vehicle("trailer", "Trailer_1", 2, 2, true, true);
    obstacle("hay_bale", "HayBale_1", 2, 4);
    SceneObject& fence = obstacle("fence", "Fence_1", 2, 0);
    frames(2);
    const glm::vec3 start = v.transform().position();
    swipe(v, kUp);
    frames(3);
    EXPECT_FALSE(control(v).driving());
    EXPECT_EQ(v.transform().position(), start) << "it stops in the tick it sees the bale";
    EXPECT_TRUE(stopSound().isPlaying());
    stopSound().stop();

    swipe(v, kDown);  // backing away from the bale, toward the fence
    EXPECT_TRUE(control(v).driving());
    ASSERT_TRUE(runUntilStopped(v));
    EXPECT_TRUE(stopSound().isPlaying());
    // It backed up to within the look-ahead of the fence, no further.
    const float gap = (v.transform().position().z - halfLength(v)) -
                      (fence.transform().position().z + halfLength(fence));
    EXPECT_LE(gap, PlayerControl::kLookAhead);
    EXPECT_GT(gap, PlayerControl::kLookAhead - 0.2f - 1e-3f);
    EXPECT_LT(v.transform().position().z, start.z);
}

TEST_F(PlayerControlTest, ADrivingVehicleTakesLaterSwipesAndRestartsItsSoundAtEachEnd) {
    SceneObject& v = vehicle("harvester", "Harvester_1", 3, 0, false, true);
    SceneObject& other = vehicle("tractor", "Tractor_1", 0, 6, true, false);
    frames(2);
    swipe(v, kRight);
    ASSERT_TRUE(control(v).driving());
    AudioSource& engine = v.requireComponent<AudioSource>();
    frames(20);
    ASSERT_GT(engine.time(), 0.2);
    // A swipe on the tractor, across the harvester's axis: no change of way, the sound restarts.
    swipe(other, kRight);
    EXPECT_EQ(control(v).dir, 1);
    EXPECT_LT(engine.time(), 0.05);
    // A swipe left anywhere: the harvester, still driving, now backs up.
    const float x = v.transform().position().x;
    swipe(screenPoint(other) + glm::vec2(0.0f, -300.0f), kLeft);
    EXPECT_EQ(control(v).dir, -1);
    frames(5);
    EXPECT_LT(v.transform().position().x, x);
}

TEST_F(PlayerControlTest, TwoVehiclesDriveAtOnceEachSelectedByItsOwnSwipe) {
    SceneObject& a = vehicle("tractor", "Tractor_1", 0, 0, true, true);
    // The second swipe lies across the first vehicle's axis, so it leaves that one's way alone.
    SceneObject& b = vehicle("tractor", "Tractor_2", 6, 3, false, false);
    frames(2);
    swipe(a, kUp);
    swipe(b, kLeft);
    EXPECT_TRUE(control(a).driving());
    EXPECT_TRUE(control(b).driving());
    EXPECT_EQ(control(a).dir, 1);
    EXPECT_EQ(control(b).dir, 1);
}

class NoStopSoundTest : public JamYard {
protected:
    NoStopSoundTest() : JamYard(false) {}
};

TEST_F(NoStopSoundTest, VehiclesStillStopSilentlyAndTheSceneFaultIsReportedOnce) {
    SceneObject& a = vehicle("tractor", "Tractor_1", 1, 0, true, true);
    vehicle("tractor", "Tractor_2", 1, 5, true, true);
    vehicle("trailer", "Trailer_1", 4, 0, true, true);
    frames(2);
    swipe(a, kUp);
    seconds(1.0);
    EXPECT_FALSE(control(a).driving());
    EXPECT_EQ(errorCodes(), std::vector<std::string>{jam_errc::kNoStopSound});
}

TEST_F(PlayerControlTest, PassingTheExitGateWithNoManagerIsReportedAndNothingBreaks) {
    SceneObject& v = vehicle("tractor", "Tractor_1", 2, 5, true, true);
    SceneObject& gate = world().createObject("ExitGate");
    gate.setTag(tags::kExitGate);
    gate.setLayer(2);
    gate.transform().setPosition(cellCentre(2, 7) + glm::vec3(0, 0, 3));
    gate.addComponent<BoxCollider>().isTrigger = true;
    world().wake(gate);
    frames(2);
    swipe(v, kUp);
    seconds(1.0);
    EXPECT_EQ(errorCodes(), std::vector<std::string>{jam_errc::kNoManager});
}

}  // namespace
}  // namespace furrow::test
