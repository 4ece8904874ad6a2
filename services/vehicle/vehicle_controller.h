#pragma once
// VehicleController: drives a vehicle on four raycast wheels. It sits on the vehicle's root, which
// carries a Rigidbody (and the colliders of the body beneath it); the wheels are child objects it
// turns and spins. Each physics tick it reads the driver's inputs (the active on-screen driving
// controls, keyboard and gamepad), runs the engine, the automatic gearbox, the brakes and the
// steering, and pushes the wheels.
//
// Pedals: the accelerator drives in the selected direction; the reverse pedal brakes a vehicle
// rolling forward and, once it is at rest, drives it backwards; the accelerator does the same the
// other way round. The brake pedal brakes all four wheels and closes the throttle, the handbrake
// locks the rear ones. Braked wheels at rest hold the vehicle on a slope as far as the brakes and
// tyres can. With canControl false no input reaches the vehicle: it rolls, brakes and comes to a
// stop. A kinematic body (frozen) does not move at all.
//
// The game may write direction, engineRPM, throttleInput and handbrakeInput (a drive lever does):
// a written value is what the next physics tick starts from, and what is read back until then;
// that tick then replaces it with the vehicle's own result (the engine never below idle). A
// written handbrake acts through every tick of the frame after the write, so a game that writes it
// each frame holds the vehicle whatever the frame rate.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "services/vehicle/drivetrain.h"
#include "services/vehicle/suspension.h"
#include "services/vehicle/vehicle_system.h"

namespace furrow {

class Rigidbody;

namespace vehicle_detail {
class WheelSet;
struct WheelCommand;
}  // namespace vehicle_detail

// Stable codes of the vehicle's own problems (reported through World::reportError).
namespace vehicle_errc {
inline constexpr const char* kMissingWheel = "vehicle.missing-wheel";
inline constexpr const char* kMissingJoint = "vehicle.missing-joint";
}  // namespace vehicle_errc

// The wheels in the order readouts use.
enum class WheelPosition { FrontLeft = 0, FrontRight = 1, RearLeft = 2, RearRight = 3 };

// What the driver asks for during one tick (0..1 each; steer -1 left .. 1 right).
struct DriverInput {
    float accelerator = 0.0f;
    float brake = 0.0f;
    float reverse = 0.0f;
    float handbrake = 0.0f;
    float steer = 0.0f;
};

class VehicleController final : public Behaviour, public WheeledBody {
public:
    VehicleController();
    ~VehicleController() override;

    // ---- scene fields ----
    bool canControl = true;  // false: no input reaches the vehicle

    // Engine (torque in N*m, speeds in rpm).
    float maxEngineTorque = 300.0f;
    float maxEngineTorqueAtRPM = 1500.0f;  // where the torque curve peaks
    float maxEngineRPM = 2600.0f;          // the rev limiter
    float minEngineRPM = 700.0f;           // idle
    // Gearbox: forward ratios lowest first; with automaticGears off the first gear only.
    bool automaticGears = true;
    std::vector<float> gearRatios{3.2f, 2.1f, 1.45f, 1.05f, 0.8f};
    float reverseGearRatio = 3.2f;
    float finalDriveRatio = 12.0f;
    float drivetrainEfficiency = 0.9f;
    WheelDrive wheelDrive = WheelDrive::Rear;
    float biasedFrontShare = 0.3f;  // the front axle's share of the drive with WheelDrive::Biased
    bool tractionControl = true;    // holds the drive below what the tyres can take

    float maxSpeedKmh = 40.0f;
    float maxReverseSpeedKmh = 15.0f;
    float throttleResponse = 4.0f;  // full throttle travels per second opening (twice that closing)

    // Brakes, newtons per wheel.
    float brakeForce = 5000.0f;       // all four wheels at full brake
    float handbrakeForce = 12000.0f;  // rear wheels at full handbrake
    float coastDeceleration = 0.5f;  // m/s^2 of rolling resistance and engine braking, off throttle
    float idleBrake = 0.3f;          // brake (0..1) held while canControl is false

    // Steering: degrees at full lock standing still, and at maxSpeedKmh (in between, blended).
    float steerAngle = 35.0f;
    float highSpeedSteerAngle = 12.0f;
    float steerSpeed = 120.0f;  // degrees per second the front wheels turn

    // Wheels: child objects placed at their centres (see suspension.h).
    Handle<SceneObject> frontLeftWheel;
    Handle<SceneObject> frontRightWheel;
    Handle<SceneObject> rearLeftWheel;
    Handle<SceneObject> rearRightWheel;
    float frontWheelRadius = 0.5f;
    float rearWheelRadius = 0.5f;
    VehicleSuspension suspension;

    // Where a trailer's tongue meets this vehicle, in the root's local coordinates.
    glm::vec3 hitchPoint{0.0f, 0.6f, -2.5f};

    // ---- what it does now ----
    // Travel direction: 1 forward, -1 reverse, 0 at rest with no drive.
    int direction() const { return direction_; }
    float engineRPM() const { return engineRpm_; }
    float throttleInput() const { return throttle_; }
    float brakeInput() const { return brake_; }
    // The driver's handbrake in the last tick, 0..1; a value written by code shows (and acts) until
    // the next tick.
    float handbrakeInput() const { return handbrake_; }
    // Speed over the ground, km/h (always >= 0); signed along the vehicle's forward axis.
    float speedKmh() const { return speedKmh_; }
    float forwardSpeedKmh() const { return forwardSpeedKmh_; }
    // Forward gear index (0 = first) or -1 in reverse.
    int currentGear() const { return reverse_ ? -1 : gear_; }
    // Steering now, -1..1 of the lock.
    float steerInput() const { return steer_; }
    // Whether any wheel touches the ground.
    bool isGrounded() const;
    // A wheel as it was in the last tick; throws SceneError (scene.missing-entry) past the wheels.
    const WheelReadout& wheel(WheelPosition position) const;
    // The inputs read in the last tick.
    const DriverInput& lastInput() const { return input_; }

    // ---- written by the game ----
    // 1 selects forward, -1 reverse (any other value: forward).
    void setDirection(int direction);
    void setEngineRPM(float rpm);
    void setThrottleInput(float throttle);
    // 0..1 brakes the rear wheels through the next frame's ticks; 1 or more (200, say) is the
    // full handbrake, NaN or below 0 none.
    void setHandbrakeInput(float handbrake);

    // The torque curve with this vehicle's settings.
    EngineCurve engineCurve() const;
    // The hitch point in world coordinates.
    glm::vec3 hitchWorldPoint() const;

    void awake() override;
    void onDestroy() override;
    void stepWheels(double dt) override;
    void placeWheelVisuals() override;

    static void bind(TypeBuilder<VehicleController>& type);

private:
    void buildWheels();
    DriverInput readInput() const;
    void updateDirection(const DriverInput& in, float& drive, float& brake);
    void updateEngine(float drive, double dt);
    void updateSteering(double dt);
    std::vector<vehicle_detail::WheelCommand> wheelCommands(float handbrake, float mass) const;
    std::vector<float> driveForces(float drive) const;
    float currentRatio() const;
    float drivenWheelRpm() const;
    float steerLockDegrees() const;
    float sanitizedGrip() const;
    float liftFactor() const;

    std::unique_ptr<vehicle_detail::WheelSet> wheels_;
    std::array<int, 4> wheelIndex_{-1, -1, -1, -1};  // by WheelPosition, into wheels_
    DriverInput input_;
    int direction_ = 0;
    bool reverse_ = false;  // the reverse gear is engaged
    int gear_ = 0;
    float engineRpm_ = 0.0f;
    float throttle_ = 0.0f;
    float brake_ = 0.0f;
    float handbrake_ = 0.0f;
    float writtenHandbrake_ = 0.0f;            // the game's last write, 0..1
    std::int64_t writtenHandbrakeFrame_ = -2;  // the frame it was written in
    float steer_ = 0.0f;
    float steerDegrees_ = 0.0f;
    glm::vec3 bodyOffset_{0.0f};  // the centre of mass in the root's frame
    float speedKmh_ = 0.0f;
    float forwardSpeedKmh_ = 0.0f;
    double sinceShift_ = 0.0;
};

}  // namespace furrow
