// Trailers through the engine: parked on their wheels and jack, hitched by attach() or the way
// the game hitches (joint's connected body, then the component enabled), following the tractor
// round a turn, braking with it, and let go again.
#include "services/vehicle/trailer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/services/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

// Measures how a trailer stands, hitches, tows, brakes and parks, mostly by the distance between
// the tractor's hitch and the trailer's hitch point in world space. Tests build the vehicle and
// trailer with the fixture's helpers, let them settle, then hitch by attach() or by setting the
// joint, body and component directly. Limits on gap and tilt are tested against the worst tick of
// the long turn, and elsewhere against the state at the end of a stage.
float gapAtHitch(VehicleController& v, Trailer& t) {
    return glm::length(v.hitchWorldPoint() - t.transform().transformPoint(t.hitchPoint));
}

// Call it after makeVehicle(), as it overwrites that vehicle's engine settings for the rest of the
// test.
void applyTowingPower(VehicleController& v) {
    v.maxEngineTorque = 10000.0f;
    v.maxEngineTorqueAtRPM = 12000.0f;
    v.maxEngineRPM = 12000.0f;
}

// The smaller angle between two headings, 0 to 180: for 350 and 10 the difference of 340 becomes
// 20.
float headingGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

TEST_F(VehicleTest, ParkedTrailerStandsStillOnItsWheelsAndJack) {
    Trailer& t = makeTrailer();
    seconds(3);
    // The first three seconds let it settle on its suspension and jack. Only drift after that
    // counts.
    glm::vec3 p = t.transform().position();
    seconds(3);
    expectNear(t.transform().position(), p, 0.005f);
    EXPECT_FALSE(t.isAttached());
    EXPECT_EQ(t.towingVehicle(), none);
    ASSERT_EQ(t.wheelCount(), 2);
    EXPECT_TRUE(t.wheel(0).inContact);
    EXPECT_TRUE(t.wheel(1).inContact);
    EXPECT_NEAR(t.transform().right().y, 0.0f, 0.01f) << "level side to side";
    // Forward points below the horizon when the nose is down, so the sign is flipped to make that
    // angle positive.
    float noseDown = glm::degrees(std::asin(-t.transform().forward().y));
    EXPECT_GT(noseDown, 1.0f) << "resting on its jack";
    EXPECT_LT(noseDown, 12.0f);
}

TEST_F(VehicleTest, AttachedTrailerFollowsTheTractorRoundATurn) {
    VehicleController& v = makeVehicle();
    Trailer& t = makeTrailer();
    seconds(1);
    t.attach(v);
    applyTowingPower(v);
    // One tick is enough for the trailer to be on the hitch, wherever it was parked.
    tick();
    EXPECT_TRUE(t.isAttached());
    EXPECT_EQ(t.towingVehicle(), Handle<VehicleController>(&v));
    EXPECT_LT(gapAtHitch(v, t), 0.01f) << "snapped onto the hitch";

    hold(PedalKind::Accelerator);
    float worstGap = 0.0f, worstTilt = 0.0f, tractorTurn = 0.0f, lastHeading = 0.0f;
    for (int i = 0; i < 650; ++i) {
        // 150 ticks straight, 300 to the right, then 200 straight so the trailer can swing back
        // into line before the headings are compared.
        world.input().setKey("Right", i >= 150 && i < 450);
        tick();
        const Transform& tt = t.transform();
        ASSERT_TRUE(std::isfinite(tt.position().x) && std::isfinite(tt.position().y)) << i;
        worstGap = std::max(worstGap, gapAtHitch(v, t));
        worstTilt = std::max(worstTilt, 1.0f - tt.up().y);
        float h = headingOf(v.transform());
        // Sums signed steps, because a plain difference of headings could never show more than
        // half a turn: from 355 to 5 counts as 10, not -350.
        float d = std::fmod(h - lastHeading + 540.0f, 360.0f) - 180.0f;
        tractorTurn += d;
        lastHeading = h;
    }
    EXPECT_GT(tractorTurn, 180.0f) << "the tractor went round";
    EXPECT_LT(worstGap, 0.05f) << "the hitch held";
    EXPECT_LT(worstTilt, 0.03f) << "the trailer stayed upright";
    EXPECT_LT(headingGap(headingOf(t.transform()), headingOf(v.transform())), 3.0f)
        << "lined up behind again after the turn";
    EXPECT_TRUE(t.wheel(0).inContact && t.wheel(1).inContact);
    EXPECT_GT(glm::length(t.transform().position()), 40.0f);
    EXPECT_NE(t.wheel(0).spinDegrees, 0.0f) << "its wheels roll";

    hold(PedalKind::Accelerator, false);
    hold(PedalKind::Brake);
    double stop = secondsUntil([&] { return v.speedKmh() < 0.5f; }, 10.0);
    EXPECT_GT(stop, 0.0) << "tractor and trailer stop together";
    EXPECT_LT(gapAtHitch(v, t), 0.05f);
}

TEST_F(VehicleTest, HitchingTheWayTheGameDoes) {
    VehicleController& v = makeVehicle();
    Trailer& t = makeTrailer("Trailer", {0.0f, -0.1f, -4.8f});
    Rigidbody& body = bodyOf(t);
    body.isKinematic = true;  // parked as placed in the level
    HingeJoint& hinge = t.requireComponent<HingeJoint>();
    hinge.anchor = t.hitchPoint;  // scene data, as the prefab sets it
    seconds(1);
    EXPECT_FALSE(t.isAttached());
    EXPECT_FALSE(hinge.enabled()) << "parked with its joint off";

    // The joint gets its body before the trailer is enabled, and the trailer's body stays
    // kinematic until the hitching is set up, so it cannot roll away in between.
    hinge.connectedBody = Handle<Rigidbody>(&bodyOf(v));
    t.setEnabled(true);
    t.object().setParent(&v.object());
    body.isKinematic = false;
    applyTowingPower(v);
    tick();
    EXPECT_TRUE(hinge.enabled()) << "the trailer switched its joint on";
    EXPECT_TRUE(t.isAttached());
    hold(PedalKind::Accelerator);
    world.input().setKey("Left", true);
    seconds(4);
    EXPECT_GT(v.speedKmh(), 15.0f);
    EXPECT_LT(gapAtHitch(v, t), 0.05f);
    EXPECT_GT(t.transform().up().y, 0.97f);
    // Proof that the trailer really travelled and was not left where it was placed.
    EXPECT_GT(glm::length(t.transform().position() - glm::vec3(0.0f, -0.1f, -4.8f)), 10.0f);
}

TEST_F(VehicleTest, TrailerBrakesWithItsTractorUnlessToldNotTo) {
    VehicleController& v = makeVehicle();
    Trailer& t = makeTrailer();
    seconds(1);
    t.attach(v);
    hold(PedalKind::Accelerator);
    seconds(3);
    EXPECT_LT(t.wheel(0).brakeForce, 500.0f) << "rolls freely while towed";
    hold(PedalKind::Accelerator, false);
    hold(PedalKind::Brake);
    // A single tick: the trailer's brakes must follow the tractor's pedal without delay.
    tick();
    EXPECT_GT(t.wheel(0).brakeForce, t.brakeForce);
    // Changed while the pedal is still down, so the flag has to be read again on every tick.
    t.followBrakes = false;
    tick();
    EXPECT_LT(t.wheel(0).brakeForce, 500.0f);
}

TEST_F(VehicleTest, DetachedTrailerParksWhileTheTractorDrivesOn) {
    VehicleController& v = makeVehicle();
    Trailer& t = makeTrailer();
    seconds(1);
    t.attach(v);
    hold(PedalKind::Accelerator);
    seconds(3);
    t.detach();
    // Checked before any tick, since detach() itself switches the component off.
    EXPECT_FALSE(t.enabled());
    // The accelerator is still held, so the tractor pulls away while the trailer stops.
    seconds(4);
    EXPECT_FALSE(t.isAttached());
    EXPECT_GT(gapAtHitch(v, t), 10.0f) << "left behind";
    glm::vec3 p = t.transform().position();
    seconds(1);
    EXPECT_LT(glm::length(t.transform().position() - p), 0.05f) << "held by its parking brake";
    EXPECT_GT(t.transform().up().y, 0.97f);
}

TEST_F(VehicleTest, AttachingNeedsAJoint) {
    VehicleController& v = makeVehicle();
    Trailer& t = makeTrailer();
    world.destroy(t.requireComponent<HingeJoint>());
    // The tick lets the destroyed joint go before attach() looks for it.
    tick();
    // A try block instead of EXPECT_THROW, so that the error's code can be checked as well as its
    // type.
    try {
        t.attach(v);
        FAIL() << "attached without a joint";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.code(), errc::kMissingComponent);
    }
    // A failed attach must leave the trailer parked, not enabled and half hitched.
    EXPECT_FALSE(t.enabled());
}

}  // namespace
}  // namespace furrow::test
