// VehicleController through the engine: a 3 t vehicle on flat ground, driven with the pedals of
// the on-screen driving controls (and the keyboard) at 50 physics ticks a second.
#include "services/vehicle/vehicle_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/services/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// How upright the body stands: 1 level, 0 on its side.
float uprightness(const Transform& t) {
    // The cosine of the lean, so 0.97 is about 14 degrees and a value below 0 means upside down.
    return t.up().y;
}

TEST_F(VehicleTest, StandsOnItsWheelsWithTheSpringsLoaded) {
    VehicleController& v = makeVehicle();
    seconds(1);
    EXPECT_TRUE(v.isGrounded());
    for (int w = 0; w < 4; ++w) {
        const WheelReadout& r = v.wheel(static_cast<WheelPosition>(w));
        EXPECT_TRUE(r.inContact) << w;
        // 3 t on four springs of 25 N/m per kg sag by g / (4 * 25).
        EXPECT_NEAR(r.compression, 0.098f, 0.01f) << w;
        // A quarter of the weight each, 7357 N: the centre of mass lies midway between the axles
        // at z = 1.4 and -1.4, so front and rear carry the same.
        EXPECT_NEAR(r.suspensionForce, 3000.0f * 9.81f / 4.0f, 500.0f) << w;
    }
    // makeVehicle() puts the wheel centres one radius above the ground with the springs unloaded,
    // so the root sinks by the sag.
    EXPECT_NEAR(v.transform().position().y, -0.098f, 0.01f);
    EXPECT_LT(v.speedKmh(), 0.05f);
    EXPECT_EQ(v.direction(), 0);
    EXPECT_NEAR(v.engineRPM(), v.minEngineRPM, 1.0f) << "idling";
}

TEST_F(VehicleTest, AcceleratesFromRestToAPlausibleSpeedAndDrivesStraight) {
    VehicleController& v = makeVehicle();
    seconds(0.5);
    hold(PedalKind::Accelerator);
    double to20 = secondsUntil([&] { return v.speedKmh() >= 20.0f; }, 10.0);
    EXPECT_GT(to20, 0.8) << "no tractor gets to 20 km/h at once";
    EXPECT_LT(to20, 5.0);
    EXPECT_EQ(v.direction(), 1);
    EXPECT_GT(v.currentGear(), 0) << "the gearbox shifted up";
    seconds(10);
    EXPECT_NEAR(v.speedKmh(), v.maxSpeedKmh, 1.5f) << "held at its top speed";
    EXPECT_GT(v.engineRPM(), v.minEngineRPM);
    EXPECT_LT(v.engineRPM(), v.maxEngineRPM);
    const Transform& t = v.transform();
    EXPECT_GT(t.position().z, 80.0f);
    EXPECT_NEAR(t.position().x, 0.0f, 0.3f) << "straight ahead";
    EXPECT_NEAR(headingOf(t), 0.0f, 1.0f);
    EXPECT_GT(uprightness(t), 0.99f);
}

TEST_F(VehicleTest, BrakePedalStopsItAndHoldsIt) {
    VehicleController& v = makeVehicle();
    hold(PedalKind::Accelerator);
    seconds(6);
    // The braking figures below mean nothing unless it has real speed first, so this one stops the
    // test.
    ASSERT_GT(v.speedKmh(), 35.0f);
    hold(PedalKind::Accelerator, false);
    hold(PedalKind::Brake);
    float z0 = v.transform().position().z;
    double stop = secondsUntil([&] { return v.speedKmh() < 0.5f; }, 10.0);
    EXPECT_GT(stop, 0.5);
    EXPECT_LT(stop, 4.0);
    EXPECT_NEAR(v.brakeInput(), 1.0f, 1e-6f);
    EXPECT_LT(v.transform().position().z - z0, 30.0f);
    // The pedal stays down for these two seconds, so this checks that the brake holds the stopped
    // vehicle and does not push it backward.
    float z1 = v.transform().position().z;
    seconds(2);
    EXPECT_NEAR(v.transform().position().z, z1, 0.05f) << "stays stopped";
    EXPECT_EQ(v.direction(), 0);
}

TEST_F(VehicleTest, ReversePedalAtRestDrivesBackward) {
    VehicleController& v = makeVehicle();
    seconds(0.5);
    hold(PedalKind::Reverse);
    seconds(4);
    EXPECT_EQ(v.direction(), -1);
    EXPECT_EQ(v.currentGear(), -1);
    EXPECT_LT(v.forwardSpeedKmh(), -10.0f);
    EXPECT_NEAR(v.forwardSpeedKmh(), -v.maxReverseSpeedKmh, 1.5f)
        << "reverse has its own top speed";
    EXPECT_LT(v.transform().position().z, -5.0f);
    EXPECT_NEAR(v.transform().position().x, 0.0f, 0.3f);
}

// The pedal opposite to the motion first brakes, then drives once the vehicle has stopped. The
// test goes through this both ways, from forward to reverse and back.
TEST_F(VehicleTest, ChangingDirectionStopsTheVehicleFirst) {
    VehicleController& v = makeVehicle();
    hold(PedalKind::Accelerator);
    seconds(3);
    hold(PedalKind::Accelerator, false);
    hold(PedalKind::Reverse);
    tick();
    EXPECT_GT(v.forwardSpeedKmh(), 10.0f);
    EXPECT_EQ(v.brakeInput(), 1.0f) << "reverse held while rolling forward brakes";
    EXPECT_GE(v.currentGear(), 0);
    // Waits for a negative speed, so it has passed through standstill; 0 would mean it was never
    // rolling forward and -1 that it never reversed, and the assertion rejects both.
    double stop = secondsUntil([&] { return v.forwardSpeedKmh() < 0.0f; }, 8.0);
    ASSERT_GT(stop, 0.0);
    seconds(2);
    EXPECT_LT(v.forwardSpeedKmh(), -5.0f) << "then drives backwards";
    hold(PedalKind::Reverse, false);
    hold(PedalKind::Accelerator);
    tick();
    EXPECT_EQ(v.brakeInput(), 1.0f) << "the accelerator brakes a vehicle rolling backwards";
    seconds(4);
    EXPECT_GT(v.forwardSpeedKmh(), 5.0f);
    EXPECT_EQ(v.direction(), 1);
}

class WithoutControlTest : public VehicleTest, public ::testing::WithParamInterface<PedalKind> {};

TEST_P(WithoutControlTest, PedalsDoNothing) {
    VehicleController& v = makeVehicle();
    v.canControl = false;
    hold(GetParam());
    seconds(3);
    EXPECT_LT(v.speedKmh(), 0.1f);
    // Height is masked out: the springs let the body sink by about 0.1 m, more than the 0.05 m
    // allowed here.
    EXPECT_NEAR(glm::length(v.transform().position() * glm::vec3(1, 0, 1)), 0.0f, 0.05f);
    EXPECT_EQ(v.throttleInput(), 0.0f);
    // The pedal has been down all along, so control takes effect without a fresh press.
    v.canControl = true;
    seconds(2);
    EXPECT_GT(v.speedKmh(), 3.0f) << "the same pedal drives once control is back";
}

INSTANTIATE_TEST_SUITE_P(Pedals, WithoutControlTest,
                         ::testing::Values(PedalKind::Accelerator, PedalKind::Reverse),
                         [](const auto& info) {
                             // Anything but the accelerator is named Reverse, so a third pedal in
                             // the list needs its own name here: GoogleTest rejects duplicates.
                             return info.param == PedalKind::Accelerator ? "Accelerator"
                                                                         : "Reverse";
                         });

TEST_F(VehicleTest, LosingControlWhileMovingRollsToAStop) {
    VehicleController& v = makeVehicle();
    hold(PedalKind::Accelerator);
    seconds(5);
    ASSERT_GT(v.speedKmh(), 30.0f);
    // The accelerator stays pressed, so the slowing that follows comes from losing control and not
    // from a lifted pedal.
    v.canControl = false;
    tick();
    EXPECT_GT(v.speedKmh(), 25.0f) << "no sudden stop";
    double stop = secondsUntil([&] { return v.speedKmh() < 0.5f; }, 15.0);
    EXPECT_GT(stop, 1.5);
    EXPECT_LT(stop, 12.0);
    EXPECT_NEAR(headingOf(v.transform()), 0.0f, 1.0f);
}

TEST_F(VehicleTest, FrozenKinematicBodyDoesNotMove) {
    VehicleController& v = makeVehicle();
    seconds(1);
    Rigidbody& body = bodyOf(v);
    // Set straight on the body while the controller keeps running with a pedal and a key down, so
    // the controller has to cope with a body that forces cannot move.
    body.isKinematic = true;
    glm::vec3 p = v.transform().position();
    glm::quat q = v.transform().rotation();
    hold(PedalKind::Accelerator);
    world.input().setKey("Right", true);
    seconds(3);
    expectNear(v.transform().position(), p, 1e-4f);
    // q and -q are the same rotation, hence the absolute value; 1 means no turn at all.
    EXPECT_NEAR(std::fabs(glm::dot(v.transform().rotation(), q)), 1.0f, 1e-5f);
    EXPECT_LT(v.speedKmh(), 0.01f);
    body.isKinematic = false;
    seconds(2);
    EXPECT_GT(v.speedKmh(), 3.0f) << "released, it drives off";
}

TEST_F(VehicleTest, TowingPowerPullsHarder) {
    // Each run removes its vehicle before the next is made, as both would otherwise answer to the
    // same pedal. The towing one also starts 20 m to the side.
    auto timeTo25 = [this](bool towing) {
        VehicleController& v =
            makeVehicle(towing ? "Towing" : "Stock", {towing ? 20.0f : 0.0f, 0, 0});
        if (towing) {
            v.maxEngineTorque = 10000.0f;
            v.maxEngineTorqueAtRPM = 12000.0f;
            v.maxEngineRPM = 12000.0f;
        }
        seconds(0.5);
        hold(PedalKind::Accelerator);
        double t = secondsUntil([&] { return v.speedKmh() >= 25.0f; }, 15.0);
        hold(PedalKind::Accelerator, false);
        EXPECT_GT(uprightness(v.transform()), 0.98f);
        EXPECT_NEAR(headingOf(v.transform()), 0.0f, 2.0f);
        world.destroy(v.object());
        tick();
        return t;
    };
    double stock = timeTo25(false);
    double towing = timeTo25(true);
    ASSERT_GT(stock, 0.0);
    ASSERT_GT(towing, 0.0);
    EXPECT_LT(towing, stock * 0.8) << "stock " << stock << " s, towing " << towing << " s";
    EXPECT_GT(towing, 0.5) << "traction control keeps the tyres from spinning it away";
}

TEST_F(VehicleTest, TractionControlKeepsATopHeavyVehicleFromRearingUp) {
    VehicleController& v = makeVehicle();
    // This puts the centre 0.8 m ahead of the rear axle at z = -1.4 and 1.4 m up, so thrust at the
    // ground starts to lift the front once acceleration passes about 9.81 * 0.8 / 1.4 = 5.6 m/s2.
    bodyOf(v).centerOfMass = {0.0f, 1.4f, -0.6f};  // high and over the rear axle
    v.maxEngineTorque = 10000.0f;
    v.maxEngineTorqueAtRPM = 12000.0f;
    v.maxEngineRPM = 12000.0f;
    seconds(1);
    hold(PedalKind::Accelerator);
    float worstPitch = 0.0f;
    for (int i = 0; i < 150; ++i) {
        tick();
        // forward().y is the sine of the pitch, positive with the nose up, so a dip of the nose
        // never counts.
        worstPitch = std::max(worstPitch, glm::degrees(std::asin(v.transform().forward().y)));
    }
    EXPECT_LT(worstPitch, 8.0f) << "nose up, degrees";
    // Cutting the power altogether would also keep the nose down, so it must have gained speed
    // too.
    EXPECT_GT(v.speedKmh(), 30.0f);
}

struct DriveCase {
    WheelDrive drive;
    bool frontPushes;
    bool rearPushes;
};

std::string driveName(const ::testing::TestParamInfo<DriveCase>& info) {
    static const char* const names[] = {"Front", "Rear", "All", "Biased"};
    // Indexed by the enum's value, so the names must keep the order of WheelDrive; a new drive
    // type without a name would read past the end.
    return names[static_cast<int>(info.param.drive)];
}

class WheelDriveTest : public VehicleTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(WheelDriveTest, ChoosesTheWheelsThatPush) {
    VehicleController& v = makeVehicle();
    v.wheelDrive = GetParam().drive;
    seconds(0.5);
    hold(PedalKind::Accelerator);
    seconds(1);
    const WheelReadout& fl = v.wheel(WheelPosition::FrontLeft);
    const WheelReadout& fr = v.wheel(WheelPosition::FrontRight);
    const WheelReadout& rl = v.wheel(WheelPosition::RearLeft);
    const WheelReadout& rr = v.wheel(WheelPosition::RearRight);
    // Compares two truths, so an axle that should not push fails the test as much as one that
    // should and does not.
    EXPECT_EQ(fl.driveForce > 0.0f, GetParam().frontPushes);
    EXPECT_EQ(fr.driveForce > 0.0f, GetParam().frontPushes);
    EXPECT_EQ(rl.driveForce > 0.0f, GetParam().rearPushes);
    EXPECT_EQ(rr.driveForce > 0.0f, GetParam().rearPushes);
    // Driving straight, left and right must match, or the force itself would turn the vehicle.
    EXPECT_FLOAT_EQ(fl.driveForce, fr.driveForce);
    EXPECT_FLOAT_EQ(rl.driveForce, rr.driveForce);
    if (GetParam().drive == WheelDrive::Biased) {
        EXPECT_LT(fl.driveForce, rl.driveForce);
    }
    EXPECT_GT(v.forwardSpeedKmh(), 5.0f);
    EXPECT_NEAR(v.transform().position().x, 0.0f, 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Types, WheelDriveTest,
                         ::testing::Values(DriveCase{WheelDrive::Front, true, false},
                                           DriveCase{WheelDrive::Rear, false, true},
                                           DriveCase{WheelDrive::All, true, true},
                                           DriveCase{WheelDrive::Biased, true, true}),
                         driveName);

class KeyboardSteeringTest : public VehicleTest,
                             public ::testing::WithParamInterface<SteeringScheme> {};

TEST_P(KeyboardSteeringTest, ArrowsSteerInEveryScheme) {
    // The scheme is global and not part of the world; the fixture sets the default back before and
    // after each test.
    setSteeringScheme(GetParam());
    VehicleController& v = makeVehicle();
    makeControls();
    hold(PedalKind::Accelerator);
    seconds(2);
    world.input().setKey("Right", true);
    seconds(1);
    EXPECT_GT(v.steerInput(), 0.3f);
    EXPECT_GT(v.wheel(WheelPosition::FrontLeft).steerDegrees, 5.0f);
    EXPECT_EQ(v.wheel(WheelPosition::RearLeft).steerDegrees, 0.0f) << "only the front steers";
    seconds(1);
    EXPECT_GT(headingOf(v.transform()), 30.0f) << "turned right, towards +x";
    EXPECT_GT(v.transform().position().x, 1.0f);
    world.input().setKey("Right", false);
    // Right is released first, since both keys down would be opposing input. Three seconds let the
    // steering come back through centre and over to the left.
    world.input().setKey("A", true);
    seconds(3);
    EXPECT_LT(v.steerInput(), -0.3f) << "A steers left";
    EXPECT_GT(uprightness(v.transform()), 0.97f);
}

std::string schemeName(const ::testing::TestParamInfo<SteeringScheme>& info) {
    static const char* const names[] = {"Wheel", "Buttons", "Tilt"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Schemes, KeyboardSteeringTest,
                         ::testing::Values(SteeringScheme::Wheel, SteeringScheme::Buttons,
                                           SteeringScheme::Tilt),
                         schemeName);

// Each scheme steers with its own on-screen control and ignores the others'.
TEST_F(VehicleTest, TouchSteeringFollowsTheScheme) {
    VehicleController& v = makeVehicle();
    DrivingControls& controls = makeControls();
    SceneObject& wheelObject = world.createObject("Wheel", &controls.object());
    SteeringWheel& wheel = wheelObject.addComponent<SteeringWheel>();
    world.wake(wheelObject);
    controls.steeringWheel = Handle<SteeringWheel>(&wheel);

    // Rows go in pairs: the first moves the scheme's own control, the second moves others and
    // leaves its own at rest, so the answer must be 0. The wheel at 135 gives half steer and the
    // button full.
    struct Row {
        SteeringScheme scheme;
        float wheelAngle;
        bool rightButton;
        float tilt;
        float expected;
    };
    const Row rows[] = {
        {SteeringScheme::Wheel, 135.0f, false, 0.0f, 0.5f},
        {SteeringScheme::Wheel, 0.0f, true, 0.8f, 0.0f},
        {SteeringScheme::Buttons, 0.0f, true, 0.0f, 1.0f},
        {SteeringScheme::Buttons, 135.0f, false, 0.8f, 0.0f},
        {SteeringScheme::Tilt, 0.0f, false, -0.3f, -0.5263f},
        {SteeringScheme::Tilt, 135.0f, true, 0.0f, 0.0f},
    };
    for (const Row& r : rows) {
        setSteeringScheme(r.scheme);
        // Without a return speed the wheel keeps the angle just set until the tick reads it.
        wheel.returnSpeed = 0.0f;
        wheel.setAngle(r.wheelAngle);
        hold(PedalKind::SteerRight, r.rightButton);
        world.input().setTilt(r.tilt);
        tick();
        EXPECT_NEAR(v.lastInput().steer, r.expected, 1e-3f)
            << "scheme " << static_cast<int>(r.scheme) << " wheel " << r.wheelAngle << " button "
            << r.rightButton << " tilt " << r.tilt;
    }
}

TEST_F(VehicleTest, HiddenControlsGiveNoInput) {
    VehicleController& v = makeVehicle();
    DrivingControls& controls = makeControls();
    hold(PedalKind::Accelerator);
    // The pedal is pressed once, before the hiding, and not touched again: showing the canvas is
    // enough to make it count once more.
    controls.object().setActive(false);
    seconds(2);
    EXPECT_LT(v.speedKmh(), 0.1f) << "a hidden canvas drives nothing";
    controls.object().setActive(true);
    seconds(2);
    EXPECT_GT(v.speedKmh(), 3.0f);
}

TEST_F(VehicleTest, ValuesWrittenByTheGameLastUntilTheNextTick) {
    VehicleController& v = makeVehicle();
    // Reversing and then braking leaves it at rest with reverse still in, which is what lets the
    // write of direction 1 below be seen to change the gear.
    hold(PedalKind::Reverse);
    seconds(1);
    hold(PedalKind::Reverse, false);
    hold(PedalKind::Brake);
    seconds(2);
    ASSERT_EQ(v.currentGear(), -1);

    // What a drive lever at neutral writes every frame.
    v.setHandbrakeInput(200.0f);
    v.setDirection(1);
    v.setEngineRPM(0.0f);
    v.setThrottleInput(0.0f);
    // Writes read back at once and unclamped, 200 included, before a tick has run.
    EXPECT_EQ(v.handbrakeInput(), 200.0f);
    EXPECT_EQ(v.direction(), 1);
    EXPECT_EQ(v.engineRPM(), 0.0f);
    EXPECT_GE(v.currentGear(), 0) << "forward is selected";
    tick();
    EXPECT_EQ(v.handbrakeInput(), 0.0f) << "the vehicle's own handbrake input after the tick";
    EXPECT_EQ(v.direction(), 0);
    EXPECT_GT(v.engineRPM(), 0.0f);

    hold(PedalKind::Brake, false);
    hold(PedalKind::Accelerator);
    // A write lasts until the next tick, so holding the handbrake takes one before each of the 100
    // ticks.
    for (int i = 0; i < 100; ++i) {
        v.setHandbrakeInput(200.0f);
        tick();
    }
    EXPECT_LT(v.speedKmh(), 3.0f) << "a handbrake written every frame holds the rear wheels";
    seconds(2);
    EXPECT_GT(v.forwardSpeedKmh(), 5.0f) << "and lets go once it is no longer written";
}

TEST_F(VehicleTest, WheelVisualsSitOnTheSpringsTurnAndSpin) {
    VehicleController& v = makeVehicle();
    SceneObject& fl = *v.frontLeftWheel;
    seconds(1);
    const Transform& root = v.transform();
    glm::vec3 local = glm::inverse(root.rotation()) * (fl.transform().position() - root.position());
    // A loaded spring lifts the wheel towards the body: 0.5 + 0.098 is about 0.6 above the root.
    expectNear(local, {-0.9f, 0.5f + v.wheel(WheelPosition::FrontLeft).compression, 1.4f}, 1e-3f);

    hold(PedalKind::Accelerator);
    world.input().setKey("Right", true);
    seconds(0.5);
    glm::vec3 axle = glm::inverse(root.rotation()) * fl.transform().right();
    float steer = v.wheel(WheelPosition::FrontLeft).steerDegrees;
    EXPECT_GT(steer, 5.0f);
    // A wheel turned right by s has its axle at (cos s, 0, -sin s) in the body's frame, so
    // atan2(-z, x) gives s back, positive to the right like steerDegrees.
    EXPECT_NEAR(glm::degrees(std::atan2(-axle.z, axle.x)), steer, 1.0f) << "turned with the wheel";
    float spin = v.wheel(WheelPosition::RearLeft).spinDegrees;
    tick();
    EXPECT_NE(v.wheel(WheelPosition::RearLeft).spinDegrees, spin) << "rolling";
    // A rear wheel does not steer, so however far it has spun its up vector stays in the plane x =
    // 0; a sideways part would mean a wobble.
    glm::vec3 rlUp = glm::inverse(root.rotation()) * v.rearLeftWheel->transform().up();
    EXPECT_NEAR(rlUp.x, 0.0f, 1e-3f) << "spins about the axle only";
}

TEST_F(VehicleTest, MissingWheelsAndBodyAreReported) {
    VehicleController& v = makeVehicle();
    SceneObject& root = world.createObject("NoWheels");
    root.transform().setPosition({20.0f, 1.0f, 0.0f});
    root.addComponent<Rigidbody>().mass = 1000.0f;
    root.addComponent<BoxCollider>();
    VehicleController& broken = root.addComponent<VehicleController>();
    broken.frontLeftWheel = v.frontLeftWheel;  // another vehicle's wheel
    world.wake(root);
    // Three wheels are unset and the fourth hangs under another root, and all count as missing
    // when it wakes. The validator below sees just the unset ones, hence 3 there and 4 here.
    EXPECT_EQ(errorsWithCode(vehicle_errc::kMissingWheel), 4);
    Needs needs;
    for (const auto& check : registry().find("VehicleController")->needs) check(broken, needs);
    EXPECT_EQ(needs.issues.size(), 3u) << "the validator names the three unset wheels";
    SceneObject& bare = world.createObject("NoBody");
    bare.transform().setPosition({-20.0f, 1.0f, 0.0f});
    bare.addComponent<VehicleController>();
    world.wake(bare);
    EXPECT_EQ(errorsWithCode(errc::kMissingComponent), 1);
    hold(PedalKind::Accelerator);
    seconds(1);
    // The faults must stay with the broken vehicles, as all of them share one world and one set of
    // pedals.
    EXPECT_GT(v.speedKmh(), 3.0f) << "the good vehicle drives on";
    EXPECT_EQ(broken.wheel(WheelPosition::FrontLeft).inContact, false);
}

TEST_F(VehicleTest, BadSettingsNeverBreakThePhysics) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    VehicleController& v = makeVehicle();
    // NaN, infinity, negative, zero and empty values all at once, written after wake(), so the
    // controller meets them while ticking. A single NaN force would spread to the position and
    // stay there.
    v.maxEngineTorque = nan;
    v.maxEngineRPM = -5.0f;
    v.gearRatios = {};
    v.finalDriveRatio = inf;
    v.steerAngle = inf;
    v.steerSpeed = nan;
    v.brakeForce = nan;
    v.suspension.stiffness = -3.0f;
    v.suspension.restLength = nan;
    v.frontWheelRadius = 0.0f;
    hold(PedalKind::Accelerator);
    world.input().setKey("Left", true);
    seconds(3);
    // The accelerator is not lifted, so the bad brake force is used with both pedals down.
    hold(PedalKind::Brake);
    seconds(1);
    EXPECT_TRUE(finite(v.transform().position()));
    EXPECT_TRUE(std::isfinite(v.speedKmh()));
    EXPECT_TRUE(std::isfinite(v.engineRPM()));
    EXPECT_GT(uprightness(v.transform()), 0.9f);
}

TEST_F(VehicleTest, RegisteredPropertiesReadWhatTheVehicleDoes) {
    VehicleController& v = makeVehicle();
    hold(PedalKind::Accelerator);
    seconds(2);
    // Flags and whole numbers are compared exactly; floats pass through number() and get a
    // tolerance.
    EXPECT_EQ(readMember(v, "canControl"), Value(true));
    EXPECT_EQ(readMember(v, "direction"), Value(1));
    EXPECT_NEAR(readMember(v, "speedKmh").number(), v.speedKmh(), 1e-4);
    EXPECT_NEAR(readMember(v, "engineRPM").number(), v.engineRPM(), 1e-3);
    EXPECT_NEAR(readMember(v, "throttleInput").number(), 1.0, 1e-6);
    EXPECT_EQ(readMember(pedal(PedalKind::Accelerator), "pressed"), Value(true));
    writeMember(v, "handbrakeInput", Value(200));
    EXPECT_EQ(v.handbrakeInput(), 200.0f);
    writeMember(v, "canControl", Value(false));
    EXPECT_FALSE(v.canControl);
    // Enums travel as their number, and 2 is WheelDrive::All.
    writeMember(v, "wheelDrive", Value(2));
    EXPECT_EQ(v.wheelDrive, WheelDrive::All);
    writeMember(pedal(PedalKind::Brake), "pressed", Value(true));
    EXPECT_TRUE(pedal(PedalKind::Brake).pressed);
}

}  // namespace
}  // namespace furrow::test
