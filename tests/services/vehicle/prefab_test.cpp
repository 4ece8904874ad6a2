// The tractor and trailer prefabs under assets/prefabs/vehicles: they load without a problem,
// stand on their wheels, drive, hitch and tow round a bend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/data/scene_loader.h"
#include "engine/render/render_types.h"
#include "tests/services/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

// Loads the two prefab files into the fixture's world and puts them through one long run: settle,
// drive straight, stop, hitch, then tow through a left bend. load() places each prefab upright at
// a given point. The stages depend on each other, since the tractor must be at rest with its brake
// released before the trailer is attached.
class VehiclePrefabTest : public VehicleTest {
protected:
    VehiclePrefabTest() {
        static bool registered = false;
        if (!registered) registerRenderTypes(registry());
        registered = true;
        world.declareTags({"Trailer"});
    }
    SceneObject& load(const std::string& file, glm::vec3 at) {
        SceneObject* root = instantiatePrefabFile(world, FURROW_ASSETS_DIR, file);
        EXPECT_NE(root, nullptr) << file;
        // The EXPECT only records the failure. A function returning a reference cannot use ASSERT,
        // so the throw is what ends the test before the null pointer is used.
        if (!root) throw std::runtime_error("no prefab " + file);
        teleport(*root, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        return *root;
    }
};

TEST_F(VehiclePrefabTest, TractorAndTrailerLoadDriveAndTow) {
    SceneObject& tractorObject = load("prefabs/vehicles/tractor.json", {0.0f, 0.0f, 0.0f});
    SceneObject& trailerObject = load("prefabs/vehicles/trailer.json", {0.0f, 0.0f, -10.0f});
    // Load problems are collected in the world, so each is reported here with its code.
    for (const CaughtError& e : world.caughtErrors()) ADD_FAILURE() << e.code << ": " << e.message;
    VehicleController& tractor = tractorObject.requireComponent<VehicleController>();
    Trailer& trailer = trailerObject.requireComponent<Trailer>();
    EXPECT_FALSE(tractorObject.child(0).activeSelf()) << "child 0: the cab camera, off";

    seconds(2);
    for (int w = 0; w < 4; ++w)
        EXPECT_TRUE(tractor.wheel(static_cast<WheelPosition>(w)).inContact) << w;
    EXPECT_TRUE(trailer.wheel(0).inContact && trailer.wheel(1).inContact);
    EXPECT_FALSE(trailer.enabled()) << "parked as placed";

    hold(PedalKind::Accelerator);
    seconds(3);
    EXPECT_GT(tractor.speedKmh(), 15.0f);
    EXPECT_NEAR(tractorObject.transform().position().x, 0.0f, 0.3f);
    hold(PedalKind::Accelerator, false);
    hold(PedalKind::Brake);
    seconds(3);
    ASSERT_LT(tractor.speedKmh(), 0.5f);
    hold(PedalKind::Brake, false);

    trailer.attach(tractor);
    // More torque and a higher rev limit, set on this tractor only after the plain drive has been
    // checked with the prefab's own values.
    tractor.maxEngineTorque = 10000.0f;
    tractor.maxEngineTorqueAtRPM = 12000.0f;
    tractor.maxEngineRPM = 12000.0f;
    hold(PedalKind::Accelerator);
    float worstGap = 0.0f, turned = 0.0f, heading = 0.0f, worstTilt = 0.0f;
    for (int i = 0; i < 400; ++i) {
        // Straight for 100 ticks, left for 150, then straight for the last 150.
        world.input().setKey("Left", i >= 100 && i < 250);
        tick();
        glm::vec3 tongue = trailerObject.transform().transformPoint(trailer.hitchPoint);
        worstGap = std::max(worstGap, glm::length(tractor.hitchWorldPoint() - tongue));
        float h = headingOf(tractorObject.transform());
        // Wraps the heading change into -180 to 180 so that crossing north does not count as a
        // full turn: from 5 to 355 gives 350 + 540 = 890, modulo 360 is 170, less 180 is -10.
        turned += std::fmod(h - heading + 540.0f, 360.0f) - 180.0f;
        heading = h;
        // One minus the up vector's height is 0 when upright. The limit of 0.05 below is a lean of
        // about 18 degrees.
        worstTilt = std::max({worstTilt, 1.0f - tractorObject.transform().up().y,
                              1.0f - trailerObject.transform().up().y});
    }
    EXPECT_TRUE(trailer.isAttached());
    EXPECT_LT(worstGap, 0.05f);
    EXPECT_GT(trailerObject.transform().up().y, 0.97f);
    EXPECT_GT(tractorObject.transform().up().y, 0.97f);
    EXPECT_LT(turned, -90.0f) << "turned left round the bend";
    EXPECT_LT(worstTilt, 0.05f) << "neither tips, even jack-knifed at full lock";
    for (int w = 0; w < 4; ++w)
        EXPECT_TRUE(tractor.wheel(static_cast<WheelPosition>(w)).inContact) << w;
    EXPECT_TRUE(trailer.wheel(0).inContact && trailer.wheel(1).inContact);
}

}  // namespace
}  // namespace furrow::test
