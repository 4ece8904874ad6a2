// What the driver's inputs make a vehicle do: a table of pedal presses, drive lever writes (the
// neutral hold: brake pressed, handbrake input 200, direction forward, rpm and throttle 0, every
// frame) and control flags, on flat ground and on slopes, against the motion that must follow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/services/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

// What the driver does for a while.
struct Phase {
    bool gas = false;
    bool brake = false;
    bool reverse = false;
    bool neutral = false;  // the drive lever held at neutral
    double seconds = 1.0;
};

Phase gas(double s) {
    return {.gas = true, .seconds = s};
}
Phase brake(double s) {
    return {.brake = true, .seconds = s};
}
Phase reverse(double s) {
    return {.reverse = true, .seconds = s};
}
Phase neutral(double s) {
    return {.neutral = true, .seconds = s};
}
Phase gasAndBrake(double s) {
    return {.gas = true, .brake = true, .seconds = s};
}
Phase nothing(double s) {
    return {.seconds = s};
}

enum class Gear { Forward, Reverse, Any };

struct MotionCase {
    std::string name;
    std::vector<Phase> phases;
    float slopeDegrees = 0.0f;  // the ground rises ahead of the vehicle's start heading
    float yawOnSlope = 0.0f;    // degrees the vehicle is turned from facing uphill
    bool canControl = true;
    // Over the last phase: forward speed at its end (km/h) and metres travelled along the start
    // heading during it.
    float minForwardKmh = -1e9f, maxForwardKmh = 1e9f;
    float minTravel = -1e9f, maxTravel = 1e9f;
    int direction = 2;  // expected direction(); 2: not checked
    Gear gear = Gear::Any;
    bool idling = false;  // the engine at idle at the end
};

void PrintTo(const MotionCase& c, std::ostream* os) {
    *os << c.name;
}

class DrivingInputTest : public VehicleTest, public ::testing::WithParamInterface<MotionCase> {
protected:
    // A ramp rising along +z by `degrees`, well away from the flat ground, with the vehicle on
    // it turned `yaw` from facing uphill. Flat (0 degrees): the fixture's ground.
    VehicleController& vehicleOn(float degrees, float yaw) {
        if (degrees == 0.0f) return makeVehicle("Tractor", {0.0f, 0.0f, 0.0f}, yaw);
        glm::quat tilt = glm::angleAxis(glm::radians(-degrees), glm::vec3(1, 0, 0));
        glm::vec3 centre{200.0f, 20.0f, 0.0f};
        SceneObject& ramp = world.createObject("Ramp");
        ramp.transform().setPosition(centre);
        ramp.transform().setRotation(tilt);
        ramp.addComponent<BoxCollider>().size = {60.0f, 1.0f, 90.0f};
        world.wake(ramp);
        VehicleController& v = makeVehicle("Tractor", centre + glm::vec3(0, 5, 0), 0.0f);
        glm::vec3 top = centre + tilt * glm::vec3(0.0f, 0.52f, 0.0f);
        teleport(v.object(), top, tilt * glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
        return v;
    }

    void play(VehicleController& v, const Phase& p) {
        hold(PedalKind::Accelerator, p.gas);
        hold(PedalKind::Brake, p.brake || p.neutral);
        hold(PedalKind::Reverse, p.reverse);
        for (int i = 0; i < static_cast<int>(std::lround(p.seconds / kTick)); ++i) {
            if (p.neutral) {
                v.setHandbrakeInput(200.0f);
                v.setDirection(1);
                v.setEngineRPM(0.0f);
                v.setThrottleInput(0.0f);
            }
            tick();
        }
    }
};

TEST_P(DrivingInputTest, InputsGiveTheMotion) {
    const MotionCase& c = GetParam();
    VehicleController& v = vehicleOn(c.slopeDegrees, c.yawOnSlope);
    v.canControl = c.canControl;
    makeControls();
    glm::vec3 heading = v.transform().forward();
    for (std::size_t i = 0; i + 1 < c.phases.size(); ++i) play(v, c.phases[i]);
    glm::vec3 from = v.transform().position();
    play(v, c.phases.back());
    float travel = glm::dot(v.transform().position() - from, heading);

    EXPECT_GE(v.forwardSpeedKmh(), c.minForwardKmh);
    EXPECT_LE(v.forwardSpeedKmh(), c.maxForwardKmh);
    EXPECT_GE(travel, c.minTravel);
    EXPECT_LE(travel, c.maxTravel);
    if (c.direction != 2) EXPECT_EQ(v.direction(), c.direction);
    if (c.gear == Gear::Forward) EXPECT_GE(v.currentGear(), 0);
    if (c.gear == Gear::Reverse) EXPECT_EQ(v.currentGear(), -1);
    if (c.idling) {
        EXPECT_EQ(v.throttleInput(), 0.0f);
        EXPECT_NEAR(v.engineRPM(), v.minEngineRPM, 50.0f);
    }
    EXPECT_GT(v.transform().up().y, 0.85f) << "on its wheels";
}

// Still: under 2 cm in the last phase and no speed to speak of.
MotionCase still(MotionCase c) {
    c.minForwardKmh = -0.2f;
    c.maxForwardKmh = 0.2f;
    c.minTravel = -0.02f;
    c.maxTravel = 0.02f;
    return c;
}

const MotionCase kCases[] = {
    {.name = "AcceleratorDrivesForward",
     .phases = {nothing(0.5), gas(3)},
     .minForwardKmh = 10,
     .maxForwardKmh = 41,
     .minTravel = 5,
     .direction = 1,
     .gear = Gear::Forward},
    still({.name = "BrakeStopsAndHolds", .phases = {gas(4), brake(3), brake(3)}, .direction = 0}),
    {.name = "ReverseAtRestBacksUp",
     .phases = {nothing(0.5), reverse(3)},
     .minForwardKmh = -16,
     .maxForwardKmh = -5,
     .maxTravel = -3,
     .direction = -1,
     .gear = Gear::Reverse},
    {.name = "ReverseWhileRollingBrakesFirst",
     .phases = {gas(3), reverse(0.4)},
     .minForwardKmh = 3,
     .maxTravel = 8,
     .direction = 1,
     .gear = Gear::Forward},
    {.name = "ReverseBacksUpOnceStopped",
     .phases = {gas(3), reverse(6)},
     .maxForwardKmh = -5,
     .direction = -1,
     .gear = Gear::Reverse},
    still({.name = "NeutralStopsAndHoldsARollingVehicle",
           .phases = {gas(4), neutral(4), neutral(3)},
           .gear = Gear::Forward,
           .idling = true}),
    still({.name = "NeutralHoldsFacingUphill",
           .phases = {neutral(2), neutral(6)},
           .slopeDegrees = 15,
           .idling = true}),
    still({.name = "NeutralHoldsFacingDownhill",
           .phases = {neutral(2), neutral(6)},
           .slopeDegrees = 15,
           .yawOnSlope = 180}),
    still({.name = "NeutralHoldsAcrossASlope",
           .phases = {neutral(2), neutral(6)},
           .slopeDegrees = 12,
           .yawOnSlope = 90}),
    still({.name = "NeutralHoldsOnASteepHill",
           .phases = {neutral(2), neutral(6)},
           .slopeDegrees = 25}),
    still({.name = "BrakeHoldsOnAHill", .phases = {brake(2), brake(6)}, .slopeDegrees = 15}),
    {.name = "NothingPressedRollsBackDownASteepHill",
     .phases = {neutral(2), nothing(3)},
     .slopeDegrees = 25,
     .maxTravel = -1},
    {.name = "AcceleratorClimbsFromTheNeutralHold",
     .phases = {neutral(2), gas(4)},
     .slopeDegrees = 10,
     .minForwardKmh = 5,
     .minTravel = 4,
     .direction = 1},
    {.name = "NeutralAfterReversingSelectsForward",
     .phases = {reverse(2), brake(3), neutral(0.1)},
     .gear = Gear::Forward},
    {.name = "StoppedInReverseStaysInReverse",
     .phases = {reverse(2), brake(3)},
     .direction = 0,
     .gear = Gear::Reverse},
    still({.name = "BrakeWinsOverTheAccelerator",
           .phases = {gas(4), gasAndBrake(4), gasAndBrake(1)},
           .idling = true}),
    still({.name = "WithoutControlTheAcceleratorDoesNothing",
           .phases = {gas(3)},
           .canControl = false}),
    still(
        {.name = "WithoutControlReverseDoesNothing", .phases = {reverse(3)}, .canControl = false}),
    still({.name = "WithoutControlAVehicleHoldsOnAHill",
           .phases = {gas(2), gas(4)},
           .slopeDegrees = 8,
           .canControl = false}),
};

INSTANTIATE_TEST_SUITE_P(Table, DrivingInputTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// A drive lever writes the handbrake once a frame; at a low frame rate a frame holds two physics
// ticks, and the write must hold through both.
TEST_F(VehicleTest, AHandbrakeWrittenEachFrameHoldsThroughTheFramesTicks) {
    VehicleController& v = makeVehicle();
    hold(PedalKind::Accelerator);
    for (int frame = 0; frame < 100; ++frame) {
        v.setHandbrakeInput(200.0f);
        world.input().beginFrame();
        world.step(2 * kTick);
    }
    EXPECT_LT(v.speedKmh(), 3.0f);
    EXPECT_LT(v.transform().position().z, 1.0f);
    seconds(2);
    EXPECT_GT(v.forwardSpeedKmh(), 5.0f) << "and lets go once it is no longer written";
}

TEST_F(VehicleTest, AnyHandbrakeWriteIsAUsableInput) {
    VehicleController& v = makeVehicle();
    struct Row {
        float written;
        float shown;  // read back before the tick
        bool holds;   // keeps the rear wheels from driving
    };
    const Row rows[] = {
        {200.0f, 200.0f, true},
        {1.0f, 1.0f, true},
        {std::nanf(""), 0.0f, false},
        {-5.0f, 0.0f, false},
        {std::numeric_limits<float>::infinity(), 0.0f, false},
    };
    hold(PedalKind::Accelerator);
    for (const Row& r : rows) {
        v.setHandbrakeInput(r.written);
        EXPECT_EQ(v.handbrakeInput(), r.shown) << r.written;
        tick();
        EXPECT_EQ(v.wheel(WheelPosition::RearLeft).driveForce == 0.0f, r.holds) << r.written;
        EXPECT_TRUE(std::isfinite(v.handbrakeInput())) << r.written;
    }
}

}  // namespace
}  // namespace furrow::test
