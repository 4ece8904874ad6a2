// The cargo bot's driver on the real farm, with the game's own controls (drive lever and
// steering axis): each garage tractor drives a stretch of road with a bend to a point, the long
// way round by the road rather than across the fields, and turns round for a goal behind it; a
// hitched trailer hangs behind the tractor, also where the bot has to back onto the drawbar.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include <glm/geometric.hpp>

#include "app/autoplay/cargo_autoplay.h"
#include "app/autoplay/cargo_route.h"
#include "app/host.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/driving/game_play_handler.h"
#include "game/state/tags.h"
#include "services/vehicle/trailer.h"

namespace furrow {
namespace {

// Level index 2 starts on the country road facing east, with no cutscene first.
constexpr int kCountryRoadLevel = 2;

class CargoDriverTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.start(kCountryRoadLevel, GetParam())) << session_.problem();
        ASSERT_EQ(session_.waitUntilDrivable(10.0), "");
    }

    // The length of the planned road route from the tractor to `goal`.
    float roadMetresTo(glm::vec2 goal) {
        DriveMap map = DriveMap::fromScene(session_.host().world(), nullptr);
        std::optional<Route> route = map.plan(session_.tractorPosition(), goal);
        return route ? route->lengthMetres() : 0.0f;
    }

    CargoSession session_{CargoAutoplayDef{}};
};

TEST_P(CargoDriverTest, DrivesTheRoadToTheDepotTrackNotAcrossTheFields) {
    const glm::vec2 goal{120.0f, -190.0f};
    const float byRoad = roadMetresTo(goal);
    ASSERT_GT(byRoad, 0.0f);
    const float crowFlies = glm::distance(session_.tractorPosition(), goal);
    ASSERT_GT(byRoad, 1.2f * crowFlies);  // the stretch is worth testing: the fields are shorter

    EXPECT_EQ(session_.driveTo(goal, 120.0), "");
    EXPECT_GE(session_.distanceMetres(), 0.95 * byRoad);
    EXPECT_LE(session_.distanceMetres(), 1.25 * byRoad);
}

TEST_P(CargoDriverTest, TurnsRoundForAGoalBehindIt) {
    const glm::vec2 goal{-205.0f, -60.0f};  // west along the road, the tractor facing east
    const float byRoad = roadMetresTo(goal);
    EXPECT_EQ(session_.driveTo(goal, 90.0), "");
    EXPECT_LE(session_.distanceMetres(), byRoad + 60.0);
}

INSTANTIATE_TEST_SUITE_P(Tractors, CargoDriverTest, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Tractor" + std::to_string(info.param); });

// Tractor 0 keeps a hitched trailer where it met it (the game snaps it behind the others), so a
// tractor that comes to the hitch the wrong way round would push its trailer ahead of it.
class CargoDockTest : public ::testing::TestWithParam<int> {
protected:
    // Plays until the trailer is in tow and the tractor free to drive on; where the trailer
    // hangs, in the tractor's frame.
    glm::vec3 trailerAfterTheHitch(CargoSession& session) {
        const CargoRunResult r =
            session.play([&] { return session.towing() && session.drivable(); });
        EXPECT_TRUE(session.towing()) << r.problem;
        const SceneObject& tractor = GamePlayHandler::Instance->Tractors->child(0);
        for (const Trailer* t : tractor.getComponentsInChildren<Trailer>())
            if (t->isActiveAndEnabled())
                return tractor.transform().inverseTransformPoint(t->transform().position());
        return glm::vec3(0.0f);
    }
};

TEST_P(CargoDockTest, TowsTheTrailerBehindIt) {
    CargoAutoplayDef def;
    def.limitSeconds = 150.0;
    CargoSession session(def);
    ASSERT_TRUE(session.start(GetParam(), 0)) << session.problem();
    const glm::vec3 local = trailerAfterTheHitch(session);
    EXPECT_LT(local.z, -3.0f) << "the trailer is not behind the tractor";
    EXPECT_LT(std::fabs(local.x), 2.0f);
}

TEST_P(CargoDockTest, BacksOntoTheDrawbarWhereNoTriggerParksItAtTheHitch) {
    CargoAutoplayDef def;
    def.limitSeconds = 150.0;
    CargoSession session(def);
    ASSERT_TRUE(session.start(GetParam(), 0)) << session.problem();
    World& w = session.host().world();
    for (const char* tag : {tags::kAttachTrigger, tags::kCutsceneTrigger})
        for (SceneObject* o : w.findAllWithTag(tag)) o->setActive(false);
    const glm::vec3 local = trailerAfterTheHitch(session);
    EXPECT_LT(local.z, -3.0f) << "the trailer is not behind the tractor";
    EXPECT_LT(std::fabs(local.x), 2.0f);
}

INSTANTIATE_TEST_SUITE_P(TrailerLevels, CargoDockTest, ::testing::Values(0, 2, 4),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace furrow
