// The chase camera behind a vehicle: where it rests for each third-person setting, how it follows
// a moving and a turning target, and how it meets a new target.
#include "services/vehicle/chase_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/services/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

class ChaseCameraTest : public VehicleTest {
protected:
    ChaseCamera& makeCamera(VehicleController* target) {
        SceneObject& rig = world.createObject("rcc_Camera");
        ChaseCamera& c = rig.addComponent<ChaseCamera>();
        // The target is set before the rig wakes. The other settings can still be changed on the
        // returned camera before the first frame, as the rest test does.
        c.target = Handle<VehicleController>(target);
        world.wake(rig);
        return c;
    }
    // A vehicle that moves only when the test moves it.
    VehicleController& frozenVehicle(const std::string& name, glm::vec3 at, float yaw = 0.0f) {
        VehicleController& v = makeVehicle(name, at, yaw);
        // A kinematic body is not moved by gravity or forces, so the camera's results depend on
        // the test's own moves alone.
        bodyOf(v).isKinematic = true;
        return v;
    }
    // Frames of the desktop player's length.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 60.0);
    }
};

struct RestCase {
    // Yaw is the vehicle's heading in degrees. The pitch angle, also in degrees, is added to the
    // downward angle at which the camera would look straight at the pivot.
    float distance, height, heightOffset, pitchAngle, yaw;
};

class ChaseCameraRestTest : public ChaseCameraTest,
                            public ::testing::WithParamInterface<RestCase> {};

TEST_P(ChaseCameraRestTest, RestsBehindAndAboveTheTargetLookingAtIt) {
    const RestCase& r = GetParam();
    VehicleController& v = frozenVehicle("Jeep", {10.0f, 0.0f, 5.0f}, r.yaw);
    ChaseCamera& c = makeCamera(&v);
    c.distance = r.distance;
    c.height = r.height;
    c.heightOffset = r.heightOffset;
    c.pitchAngle = r.pitchAngle;
    // Two seconds of frames leave time to settle at rest with the changed settings.
    frames(120);
    const Transform& t = v.transform();
    glm::vec3 pivot = t.position() + glm::vec3(0.0f, r.heightOffset, 0.0f);
    // Only the horizontal part of the heading counts, made unit length again so that the distance
    // is measured along the ground.
    glm::vec3 behind = -glm::normalize(glm::vec3(t.forward().x, 0.0f, t.forward().z));
    // With distance 33, height 12 and yaw 0, a vehicle at (10, 0, 5) puts the camera at (10, 12,
    // -28).
    expectNear(c.transform().position(), pivot + behind * r.distance + glm::vec3(0, r.height, 0),
               0.01f);
    glm::vec3 view = c.transform().forward();
    float down = glm::degrees(std::asin(-view.y));
    // For distance 33 and height 12 the line to the pivot drops by about 20 degrees, and a pitch
    // angle of -4.5 flattens the view to about 15.5.
    EXPECT_NEAR(down, glm::degrees(std::atan2(r.height, r.distance)) + r.pitchAngle, 0.1f);
    EXPECT_NEAR(glm::degrees(std::atan2(view.x, view.z)), r.yaw, 0.1f) << "facing the way it faces";
    EXPECT_NEAR(c.transform().right().y, 0.0f, 1e-3f) << "level";
}

INSTANTIATE_TEST_SUITE_P(Settings, ChaseCameraRestTest,
                         ::testing::Values(RestCase{33.0f, 12.0f, 0.0f, -4.5f, 0.0f},
                                           RestCase{23.0f, 11.5f, 1.0f, -2.6f, 90.0f},
                                           RestCase{18.0f, 8.0f, 2.5f, -2.6f, -135.0f},
                                           RestCase{35.0f, 15.0f, 0.0f, -9.0f, 30.0f}));

TEST_F(ChaseCameraTest, FollowsAMovingTargetSmoothlyAndCatchesUp) {
    VehicleController& v = frozenVehicle("Tractor", {0.0f, 0.0f, 0.0f});
    ChaseCamera& c = makeCamera(&v);
    // The first frame brings the camera to its target, and is run before measuring so that this
    // jump does not count as a step.
    frames(1);
    glm::vec3 last = c.transform().position();
    float worstStep = 0.0f;
    for (int i = 0; i < 120; ++i) {
        v.transform().translate({0.0f, 0.0f, 0.3f}, true);  // 18 m/s
        frames(1);
        glm::vec3 now = c.transform().position();
        // The target advances 0.3 per frame, so the limit of 0.35 lets the camera catch up only
        // slightly faster than the target moves.
        worstStep = std::max(worstStep, glm::length(now - last));
        last = now;
    }
    float behind = v.transform().position().z - c.transform().position().z;
    EXPECT_GT(behind, c.distance + 0.5f) << "trails behind a moving target";
    EXPECT_LT(behind, c.distance + 6.0f);
    EXPECT_LT(worstStep, 0.35f) << "never jumps";
    // The target now stands still for 4 s, so the lag built up while moving has to fade away.
    frames(240);
    expectNear(c.transform().position(), c.restingPosition(), 0.02f);
}

TEST_F(ChaseCameraTest, SwingsRoundBehindATurningTarget) {
    VehicleController& v = frozenVehicle("Tractor", {0.0f, 0.0f, 0.0f});
    ChaseCamera& c = makeCamera(&v);
    frames(10);
    // The turn moves the resting place from behind along -z to behind along -x at once, while the
    // camera should need many frames to get there.
    v.transform().setEulerAngles({0.0f, 90.0f, 0.0f});
    frames(1);
    EXPECT_GT(glm::length(c.transform().position() - c.restingPosition()), 5.0f)
        << "does not jump round at once";
    frames(180);
    expectNear(c.transform().position(), c.restingPosition(), 0.05f);
    EXPECT_LT(c.transform().position().x, -c.distance + 0.1f) << "now behind, along -x";
}

TEST_F(ChaseCameraTest, NewTargetIsMetAtOnce) {
    VehicleController& a = frozenVehicle("A", {0.0f, 0.0f, 0.0f});
    // B is turned by 180 degrees and faces -z, so its resting place lies on the +z side, at z
    // equal to the distance.
    VehicleController& b = frozenVehicle("B", {30.0f, 0.0f, 0.0f}, 180.0f);
    ChaseCamera& c = makeCamera(&a);
    frames(30);
    // The field is written directly, without setTarget, so the camera has to notice the change by
    // itself on its next frame.
    c.target = Handle<VehicleController>(&b);  // as the driving scene's set-up assigns it
    frames(1);
    expectNear(c.transform().position(), c.restingPosition(), 1e-3f);
    EXPECT_NEAR(c.transform().position().x, 30.0f, 1e-3f) << "behind B, which faces -z";
    EXPECT_NEAR(c.transform().position().z, c.distance, 1e-3f);
    // Through setTarget the camera is already in place when the call returns; no frame is run
    // before the check.
    c.setTarget(&a);
    expectNear(c.transform().position(), c.restingPosition(), 1e-3f);
}

TEST_F(ChaseCameraTest, TargetMovedFarIsMetAtOnceAndNoTargetLeavesItAlone) {
    VehicleController& v = frozenVehicle("Tractor", {0.0f, 0.0f, 0.0f});
    ChaseCamera& c = makeCamera(&v);
    frames(30);
    // A jump of about 224 units is treated like a new target and met within a frame, not chased
    // smoothly.
    v.transform().setPosition({200.0f, 0.0f, 100.0f});
    frames(1);
    expectNear(c.transform().position(), c.restingPosition(), 1e-3f);
    glm::vec3 p = c.transform().position();
    // The camera's handle now refers to a vehicle that is gone; it must stay where it was instead
    // of moving to some default place.
    world.destroy(v.object());
    frames(30);
    expectNear(c.transform().position(), p, 1e-5f);
}

}  // namespace
}  // namespace furrow::test
