// PathFollower: hand-over by the enable flag, speed along the route, turning, the end and loops.
#include "services/path/path_follower.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/core_types.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/path/path_types.h"

namespace furrow {
namespace {

void expectNear(glm::vec3 a, glm::vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class PathFollowerTest : public ::testing::Test {
protected:
    PathFollowerTest() {
        static bool registered = false;
        if (!registered) {
            registerCoreTypes(registry());
            registerPathTypes(registry());
            registered = true;
        }
    }

    // A route object with waypoints at these positions, and a vehicle at the origin with a
    // disabled follower on it, as the jam yard lays them out.
    PathFollower& vehicleOnRoute(std::vector<glm::vec3> points, float speed) {
        SceneObject& r = world.createObject("ExitRoute");
        for (std::size_t i = 0; i < points.size(); ++i) {
            SceneObject& w = world.createObject("Waypoint" + std::to_string(i), &r);
            w.transform().setPosition(points[i]);
        }
        route = &r;
        SceneObject& car = world.createObject("Car");
        PathFollower& f = car.addComponent<PathFollower>();
        f.route = r.handle();
        f.speed = speed;
        f.setEnabled(false);
        world.wake(r);
        world.wake(car);
        f.onReachedEnd.addListener([this](const Value&) { ++ends; });
        return f;
    }
    // Frames of one physics tick each (0.02 s).
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world.step(0.02);
    }
    glm::vec3 where(const PathFollower& f) const { return f.transform().position(); }

    World world;
    SceneObject* route = nullptr;
    int ends = 0;
};

TEST_F(PathFollowerTest, ItDoesNothingUntilEnabled) {
    PathFollower& f = vehicleOnRoute({{0, 0, 10}}, 5);
    ticks(50);
    expectNear(where(f), {0, 0, 0});
}

TEST_F(PathFollowerTest, ItReachesTheEndAtTheSpeedGivenAlongTheWholeRoute) {
    // 10 units up z, then 10 along x: 20 units at 5 units/s = 4 s = 200 ticks.
    PathFollower& f = vehicleOnRoute({{0, 0, 10}, {10, 0, 10}}, 5);
    f.setEnabled(true);
    ticks(50);
    expectNear(where(f), {0, 0, 5});
    ticks(100);  // 3 s: 5 units past the corner
    expectNear(where(f), {5, 0, 10});
    EXPECT_EQ(f.currentWaypoint(), 1);
    ticks(49);
    EXPECT_FALSE(f.reachedEnd());
    EXPECT_EQ(ends, 0);
    ticks(1);
    EXPECT_TRUE(f.reachedEnd());
    expectNear(where(f), {10, 0, 10});
    EXPECT_NEAR(f.distanceTravelled(), 20.0f, 1e-3f);
    ticks(50);
    expectNear(where(f), {10, 0, 10});
    EXPECT_EQ(ends, 1);
}

TEST_F(PathFollowerTest, DisablingPausesAndEnablingResumesTowardTheSameWaypoint) {
    PathFollower& f = vehicleOnRoute({{0, 0, 10}, {10, 0, 10}}, 5);
    f.setEnabled(true);
    ticks(50);
    f.setEnabled(false);
    ticks(50);
    expectNear(where(f), {0, 0, 5});
    f.setEnabled(true);
    ticks(50);
    expectNear(where(f), {0, 0, 10});
}

TEST_F(PathFollowerTest, GameTimeStoppedStopsIt) {
    PathFollower& f = vehicleOnRoute({{0, 0, 10}}, 5);
    f.setEnabled(true);
    world.setTimeScale(0.0);
    ticks(100);
    expectNear(where(f), {0, 0, 0});
}

TEST_F(PathFollowerTest, ItTurnsTowardTheWayItGoesAtTheRotationSpeed) {
    // The first tick passes the first waypoint and heads along +x, from facing +z.
    PathFollower& f = vehicleOnRoute({{0, 0, 0.05f}, {100, 0, 0.05f}}, 5);
    f.rotationSpeed = 90.0f;
    f.setEnabled(true);
    ticks(49);
    EXPECT_LT(glm::dot(f.transform().forward(), glm::vec3(1, 0, 0)), 0.9999f);
    ticks(1);  // 1 s: the quarter turn is done
    expectNear(f.transform().forward(), {1, 0, 0}, 1e-3f);
}

TEST_F(PathFollowerTest, HalfWayThroughTheTurnItFacesHalfWay) {
    PathFollower& f = vehicleOnRoute({{0, 0, 0.05f}, {100, 0, 0.05f}}, 5);
    f.rotationSpeed = 90.0f;
    f.setEnabled(true);
    ticks(25);  // 0.5 s
    float heading = glm::degrees(std::atan2(f.transform().forward().x, f.transform().forward().z));
    EXPECT_NEAR(heading, 45.0f, 0.5f);
}

TEST_F(PathFollowerTest, ALoopingFollowerGoesRoundAgainAndNeverEnds) {
    PathFollower& f = vehicleOnRoute({{0, 0, 10}, {0, 0, 0}}, 10);
    f.loop = true;
    f.setEnabled(true);
    ticks(300);  // 6 s = 60 units = three laps of 20
    expectNear(where(f), {0, 0, 0});
    EXPECT_FALSE(f.reachedEnd());
    EXPECT_EQ(ends, 0);
    ticks(25);
    expectNear(where(f), {0, 0, 5});
}

TEST_F(PathFollowerTest, AWaypointListTakesPrecedenceAndSkipsDestroyedWaypoints) {
    PathFollower& f = vehicleOnRoute({{0, 0, 10}}, 10);
    SceneObject& a = world.createObject("A");
    SceneObject& b = world.createObject("B");
    a.transform().setPosition({5, 0, 0});
    b.transform().setPosition({-5, 0, 0});
    f.waypoints = {a.handle(), b.handle()};
    world.destroy(a);
    f.setEnabled(true);
    ticks(50);
    EXPECT_TRUE(f.reachedEnd());
    expectNear(where(f), {-5, 0, 0});
}

TEST_F(PathFollowerTest, RestartStartsOverFromTheFirstWaypoint) {
    PathFollower& f = vehicleOnRoute({{0, 0, 10}, {10, 0, 10}}, 20);
    f.setEnabled(true);
    ticks(60);
    ASSERT_TRUE(f.reachedEnd());
    callOperation(f, "Restart");
    EXPECT_FALSE(f.reachedEnd());
    ticks(5);  // heads back to waypoint 0 from the end
    EXPECT_EQ(f.currentWaypoint(), 0);
    EXPECT_EQ(readMember(f, "reachedEnd"), Value(false));
}

TEST_F(PathFollowerTest, AnEmptyRouteIsReportedOnceAndNothingMoves) {
    PathFollower& f = vehicleOnRoute({}, 5);
    f.setEnabled(true);
    ticks(20);
    expectNear(where(f), {0, 0, 0});
    ASSERT_EQ(world.caughtErrors().size(), 1u);
    EXPECT_EQ(world.caughtErrors()[0].code, errc::kMissingEntry);
}

TEST_F(PathFollowerTest, TheValidatorIsToldOfAMissingOrEmptyRoute) {
    PathFollower& f = vehicleOnRoute({}, 5);
    const TypeInfo* t = registry().find("PathFollower");
    ASSERT_NE(t, nullptr);
    Needs n;
    for (auto& check : t->needs) check(f, n);
    ASSERT_EQ(n.issues.size(), 1u);
    EXPECT_EQ(n.issues[0].code, "scene.need-child");
    EXPECT_EQ(n.issues[0].objectPath, "/ExitRoute");
    f.route = none;
    n.issues.clear();
    for (auto& check : t->needs) check(f, n);
    ASSERT_EQ(n.issues.size(), 1u);
    EXPECT_EQ(n.issues[0].code, "scene.need-reference");
}

// A vehicle handed over beside a ring road drives straight out along its own axis onto the ring,
// ahead or backing, and goes on along the ring from there, not from its first waypoint.
struct JoinCase {
    const char* name;
    friend void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }
    glm::vec3 start;
    float yawDegrees;
    glm::vec3 joinsAt;
    int headsFor;      // the waypoint after the join
    bool keepsFacing;  // drives (or backs) there without turning
};

class PathJoinTest : public PathFollowerTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(PathJoinTest, ItJoinsWhereItsAxisMeetsTheRouteElseAtTheNearestPoint) {
    // A ring corner (0,0,20) -> (20,0,20) -> (20,0,0), then the exit to (30,0,0).
    PathFollower& f = vehicleOnRoute({{0, 0, 20}, {20, 0, 20}, {20, 0, 0}, {30, 0, 0}}, 10);
    f.transform().setPosition(GetParam().start);
    f.transform().setEulerAngles({0, GetParam().yawDegrees, 0});
    f.joinAlongAxis = true;
    f.setEnabled(true);
    const glm::vec3 facing = f.transform().forward();
    const float toJoin = glm::length(GetParam().joinsAt - GetParam().start);
    ticks(static_cast<int>(std::floor(toJoin / 0.2f)) - 1);
    EXPECT_EQ(glm::length(f.transform().forward() - facing) < 1e-4f, GetParam().keepsFacing);
    ticks(1);
    EXPECT_LT(glm::length(where(f) - GetParam().joinsAt), 0.2f + 1e-3f);
    EXPECT_EQ(f.currentWaypoint(), GetParam().headsFor);
    ticks(400);
    EXPECT_TRUE(f.reachedEnd());
    expectNear(where(f), {30, 0, 0});
}

INSTANTIATE_TEST_SUITE_P(
    Joins, PathJoinTest,
    ::testing::Values(
        // The side x = 20 is nearer, but the axis runs up to the top edge.
        JoinCase{"AheadOnItsAxis", {17, 0, 2}, 0.0f, {17, 0, 20}, 1, true},
        JoinCase{"BackingOutOnItsAxis", {17, 0, 2}, 180.0f, {17, 0, 20}, 1, true},
        JoinCase{"SidewaysOnItsAxis", {14, 0, 8}, 90.0f, {20, 0, 8}, 2, true},
        // Its axis (z = 25) misses every segment: the nearest point, the corner, turning to it.
        JoinCase{"NearestWhenTheAxisMissesTheRoute", {25, 0, 25}, 90.0f, {20, 0, 20}, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathFollowerTest, JoiningHappensOnceAndRestartGoesBackToTheFirstWaypoint) {
    PathFollower& f = vehicleOnRoute({{0, 0, 20}, {20, 0, 20}, {20, 0, 0}}, 10);
    f.transform().setPosition({17, 0, 2});
    f.joinAlongAxis = true;
    f.setEnabled(true);
    ticks(10);  // 2 of the 18 units toward the join point (17, 0, 20)
    f.setEnabled(false);
    f.transform().setPosition({0, 0, 0});
    f.setEnabled(true);
    ticks(1);  // resumes toward the same join point, not a new one
    expectNear(where(f), glm::normalize(glm::vec3(17, 0, 20)) * 0.2f);
    callOperation(f, "Restart");
    f.transform().setPosition({20, 0, 18});
    ticks(1);
    EXPECT_EQ(f.currentWaypoint(), 0);
}

TEST_F(PathFollowerTest, ARouteNamedInsteadOfReferencedIsFoundInTheScene) {
    PathFollower& f = vehicleOnRoute({{0, 0, 10}}, 10);
    f.route = none;
    f.routeName = "ExitRoute";
    f.setEnabled(true);
    ticks(55);
    EXPECT_TRUE(f.reachedEnd());
    expectNear(where(f), {0, 0, 10});
    EXPECT_EQ(f.route.get(), route);
    const TypeInfo* t = registry().find("PathFollower");
    Needs n;
    for (auto& check : t->needs) check(f, n);
    EXPECT_TRUE(n.issues.empty());
}

TEST_F(PathFollowerTest, ARouteNameThatFindsNothingIsReportedAsAnEmptyRoute) {
    PathFollower& f = vehicleOnRoute({{0, 0, 10}}, 10);
    f.route = none;
    f.routeName = "NoSuchRoad";
    f.setEnabled(true);
    ticks(5);
    expectNear(where(f), {0, 0, 0});
    ASSERT_EQ(world.caughtErrors().size(), 1u);
    EXPECT_EQ(world.caughtErrors()[0].code, errc::kMissingEntry);
}

}  // namespace
}  // namespace furrow
