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

}  // namespace
}  // namespace furrow
