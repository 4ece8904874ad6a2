// The cargo bot's route planner on the real farm: routes keep to the roads (the verge of a road
// with traffic), cross traffic lanes rather than run along them, leave a fenced yard by its gates
// and never cross a solid collider; nothing leads beyond the farm's edge.
#include "app/autoplay/cargo_route.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>

#include <glm/geometric.hpp>

#include "app/autoplay/cargo_autoplay.h"
#include "app/host.h"

namespace furrow {
namespace {

class CargoRouteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = new CargoSession(CargoAutoplayDef{});
        ASSERT_TRUE(session_->start(0, 0)) << session_->problem();
        map_ = new DriveMap(DriveMap::fromScene(session_->host().world(), nullptr));
    }
    static void TearDownTestSuite() {
        delete map_;
        delete session_;
        map_ = nullptr;
        session_ = nullptr;
    }

    // Calls visit at every half metre along the route.
    template <class Visit>
    static void walk(const Route& r, Visit&& visit) {
        for (std::size_t i = 1; i < r.points.size(); ++i) {
            const glm::vec2 a = r.points[i - 1], b = r.points[i];
            const int steps = std::max(1, static_cast<int>(std::ceil(glm::distance(a, b) * 2.0f)));
            for (int k = 0; k < steps; ++k) visit(a + (b - a) * (float(k) / steps), 0.5f);
        }
    }

    // Where the route crosses the line z = `z` (the first time), or nullopt.
    static std::optional<float> crossingAtZ(const Route& r, float z) {
        for (std::size_t i = 1; i < r.points.size(); ++i) {
            const glm::vec2 a = r.points[i - 1], b = r.points[i];
            if ((a.y - z) * (b.y - z) > 0.0f || a.y == b.y) continue;
            return a.x + (b.x - a.x) * (z - a.y) / (b.y - a.y);
        }
        return std::nullopt;
    }
    static std::optional<float> crossingAtX(const Route& r, float x) {
        for (std::size_t i = 1; i < r.points.size(); ++i) {
            const glm::vec2 a = r.points[i - 1], b = r.points[i];
            if ((a.x - x) * (b.x - x) > 0.0f || a.x == b.x) continue;
            return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        }
        return std::nullopt;
    }

    static CargoSession* session_;
    static DriveMap* map_;
};

CargoSession* CargoRouteTest::session_ = nullptr;
DriveMap* CargoRouteTest::map_ = nullptr;

struct Trip {
    const char* name;
    glm::vec2 from, to;
};

void PrintTo(const Trip& trip, std::ostream* os) {
    *os << trip.name;
}

class CargoRouteTripTest : public CargoRouteTest, public ::testing::WithParamInterface<Trip> {};

TEST_P(CargoRouteTripTest, KeepsToTheRoadsAndCrossesNoSolidCollider) {
    const Trip& trip = GetParam();
    ASSERT_FALSE(map_->blocked(trip.from));
    ASSERT_FALSE(map_->blocked(trip.to));
    std::optional<Route> route = map_->plan(trip.from, trip.to);
    ASSERT_TRUE(route.has_value());
    float byRoad = 0.0f, total = 0.0f, blocked = 0.0f, inLanes = 0.0f;
    walk(*route, [&](glm::vec2 p, float metres) {
        total += metres;
        if (map_->onRoadOrVerge(p)) byRoad += metres;
        if (map_->blocked(p)) blocked += metres;
        if (map_->inTrafficLane(p)) inLanes += metres;
    });
    EXPECT_EQ(blocked, 0.0f) << "metres through blocked ground";
    EXPECT_GE(byRoad / total, 0.9f) << byRoad << " of " << total << " m on roads or verges";
    // Traffic lanes are crossed, not driven along.
    EXPECT_LE(inLanes, 0.1f * total) << inLanes << " of " << total << " m in traffic lanes";
    // A road route is longer than the crow flies, but not absurdly.
    EXPECT_LE(route->lengthMetres(), 2.5f * glm::distance(trip.from, trip.to) + 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Farm, CargoRouteTripTest,
                         ::testing::Values(Trip{"YardToDepot", {-5, 0}, {120, -200}},
                                           Trip{"NorthLaneToWorkshop", {0, 60}, {266, 110}},
                                           Trip{"DepotToHayYard", {120, -200}, {-205, 30}},
                                           Trip{"HayYardToSilos", {-205, 30}, {44, 2}},
                                           Trip{
                                               "CountryRoadToPondTrack", {-150, -60}, {-185, 110}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CargoRouteTest, LeavesTheFarmyardByTheSouthGateForTheCountryRoad) {
    std::optional<Route> route = map_->plan({20, -15}, {60, -90});
    ASSERT_TRUE(route.has_value());
    // The yard's south fence runs along z = -30 with the gate between x = -6 and 6.
    std::optional<float> x = crossingAtZ(*route, -30.0f);
    ASSERT_TRUE(x.has_value());
    EXPECT_LT(std::fabs(*x), 6.0f) << "crossed the fence line at x = " << *x;
}

TEST_F(CargoRouteTest, ReachesTheSilosThroughTheEastGate) {
    std::optional<Route> route = map_->plan({0, 5}, {56, -20});
    ASSERT_TRUE(route.has_value());
    // The east fence runs along x = 47 with the gate between z = -7 and 7.
    std::optional<float> z = crossingAtX(*route, 47.0f);
    ASSERT_TRUE(z.has_value());
    EXPECT_LT(std::fabs(*z), 7.0f) << "crossed the fence line at z = " << *z;
}

TEST_F(CargoRouteTest, APointBeyondTheFarmsEdgeHasNoRoute) {
    EXPECT_FALSE(map_->plan({0, -44}, {372, 0}, 4.0f).has_value());
}

}  // namespace
}  // namespace furrow
