// The vehicle controller: driver inputs, engine, gearbox, brakes and steering on raycast wheels.
#include "services/vehicle/vehicle_controller.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/errors.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_access.h"
#include "engine/physics/rigidbody.h"
#include "services/vehicle/driving_controls.h"
#include "services/vehicle/vehicle_math.h"
#include "services/vehicle/vehicle_types.h"
#include "services/vehicle/wheel_set.h"

namespace furrow {

// Simulates driver, engine, gearbox, brakes and steering of a four-wheeled vehicle, one physics
// tick at a time. stepWheels() is the spine: it measures speed, reads the input, lets
// updateDirection() split it into drive and brake, updates engine and steering, and hands one
// command per wheel to the wheel set. Later steps read members that earlier ones wrote, such as
// forwardSpeedKmh_, reverse_, gear_ and engineRpm_, so the order matters. Traction control looks
// back instead, at the wheel loads and body offset left by the previous tick.
void VehicleController::bind(TypeBuilder<VehicleController>& type) {
    using V = VehicleController;
    type FURROW_FIELDS(
        V, canControl, maxEngineTorque, maxEngineTorqueAtRPM, maxEngineRPM, minEngineRPM,
        automaticGears, gearRatios, reverseGearRatio, finalDriveRatio, drivetrainEfficiency,
        wheelDrive, biasedFrontShare, tractionControl, maxSpeedKmh, maxReverseSpeedKmh,
        throttleResponse, brakeForce, handbrakeForce, coastDeceleration, idleBrake, steerAngle,
        highSpeedSteerAngle, steerSpeed, frontLeftWheel, frontRightWheel, rearLeftWheel,
        rearRightWheel, frontWheelRadius, rearWheelRadius, suspension, hitchPoint);
    type.range("wheelDrive", WheelDrive::Front, WheelDrive::Biased);
    type.property("direction", [](const V& v) { return v.direction(); })
        .property("engineRPM", [](const V& v) { return v.engineRPM(); })
        .property("throttleInput", [](const V& v) { return v.throttleInput(); })
        .property("brakeInput", [](const V& v) { return v.brakeInput(); })
        .property(
            "handbrakeInput", [](const V& v) { return v.handbrakeInput(); },
            [](V& v, float h) { v.setHandbrakeInput(h); })
        .property("speedKmh", [](const V& v) { return v.speedKmh(); })
        .property("forwardSpeedKmh", [](const V& v) { return v.forwardSpeedKmh(); })
        .property("currentGear", [](const V& v) { return v.currentGear(); })
        .property("steerInput", [](const V& v) { return v.steerInput(); })
        .property("isGrounded", [](const V& v) { return v.isGrounded(); })
        .property("steeringScheme", [](const V&) { return steeringSchemeIndex(); });
    type FURROW_REQUIRED(V, frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel);
    type.needs(
        [](const V& v, Needs& n) { n.component<Rigidbody>(v.object().handle(), "(object)"); });
}

namespace {

constexpr float kMsToKmh = 3.6f;
// Below this speed (km/h) the vehicle counts as at rest: the reverse gear may engage.
constexpr float kRestSpeedKmh = 1.0f;
// Traction control lets a wheel push with at most this share of its load times its grip, which
// leaves the tyre side grip for steering.
constexpr float kTractionMargin = 0.9f;
// Traction control eases off the drive once the leading wheels carry less than this share of
// their load at rest, so that the vehicle never rears up.
constexpr float kLiftShare = 0.5f;
// The share of brakeForce that holds a vehicle at rest with nothing pressed.
constexpr float kRestHold = 0.3f;
// Seconds between two upshifts.
constexpr double kShiftDelay = 0.4;
// How fast the engine speed follows its target, per second.
constexpr float kRpmResponse = 10.0f;

float clamp01(float x) {
    return std::clamp(finiteOr(x, 0.0f), 0.0f, 1.0f);
}
// Zero and negative values take the fallback too, which makes the result fit to divide by as long
// as the fallback is positive.
float positiveOr(float x, float fallback) {
    return std::isfinite(x) && x > 0.0f ? x : fallback;
}

// Moves value towards target by at most step.
float approach(float value, float target, float step) {
    if (value < target) return std::min(target, value + step);
    return std::max(target, value - step);
}

const WheelReadout kNoWheel{};

}  // namespace

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() = default;

// ---- read by the game ----

bool VehicleController::isGrounded() const {
    if (!wheels_) return false;
    for (int i = 0; i < wheels_->count(); ++i)
        if (wheels_->readout(i).inContact) return true;
    return false;
}

const WheelReadout& VehicleController::wheel(WheelPosition position) const {
    int p = static_cast<int>(position);
    // A position outside 0..3 throws, but a valid one whose wheel was left out reads as kNoWheel:
    // no contact, no load.
    if (p < 0 || p >= 4) throwMissingEntry(*this, "wheels", p, 4);
    int index = wheelIndex_[static_cast<std::size_t>(p)];
    return wheels_ && index >= 0 ? wheels_->readout(index) : kNoWheel;
}

// Engine sound, gearbox and torque all take the curve from here, so they agree on idle and limiter
// however the fields are set.
EngineCurve VehicleController::engineCurve() const {
    return sanitized(
        EngineCurve{maxEngineTorque, maxEngineTorqueAtRPM, maxEngineRPM, minEngineRPM});
}

glm::vec3 VehicleController::hitchWorldPoint() const {
    return transform().transformPoint(hitchPoint);
}

// ---- written by the game ----

void VehicleController::setDirection(int direction) {
    // Only -1 selects reverse; 0 and every other value mean forward. The next tick sets direction_
    // again from speed and pedals, while reverse_ stays until a pedal changes it.
    reverse_ = direction == -1;
    direction_ = reverse_ ? -1 : 1;
}

void VehicleController::setEngineRPM(float rpm) {
    engineRpm_ = std::max(0.0f, finiteOr(rpm, 0.0f));
}

void VehicleController::setThrottleInput(float throttle) {
    throttle_ = clamp01(throttle);
}

void VehicleController::setHandbrakeInput(float handbrake) {
    // handbrake_ keeps what was written, even above 1, until the next tick overwrites it; the
    // wheels get the clamped copy.
    handbrake_ = std::max(0.0f, finiteOr(handbrake, 0.0f));
    writtenHandbrake_ = clamp01(handbrake_);
    // Written in frame 10, the value counts while frameCount is 11 or less.
    writtenHandbrakeFrame_ = world().time().frameCount;
}

// ---- lifecycle ----

void VehicleController::awake() {
    world().service<VehicleSystem>().add(*this);
    engineRpm_ = engineCurve().minRpm;
    buildWheels();
    requireComponent<Rigidbody>();
}

void VehicleController::onDestroy() {
    if (auto* system = world().findService<VehicleSystem>()) system->remove(*this);
}

void VehicleController::buildWheels() {
    struct Slot {
        const Handle<SceneObject>* wheel;
        const char* field;
        bool front;
    };
    // wheel() uses a WheelPosition's number as an index into wheelIndex_, so this order must match
    // that enum.
    const std::array<Slot, 4> slots{{{&frontLeftWheel, "frontLeftWheel", true},
                                     {&frontRightWheel, "frontRightWheel", true},
                                     {&rearLeftWheel, "rearLeftWheel", false},
                                     {&rearRightWheel, "rearRightWheel", false}}};
    std::vector<vehicle_detail::WheelDef> defs;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // wheelIndex_ maps a slot to its place in the wheel set, which is packed: with
        // frontRightWheel missing the four entries are 0, -1, 1, 2.
        wheelIndex_[i] = -1;
        SceneObject* w = slots[i].wheel->get();
        if (!w || !w->isDescendantOf(object())) {
            world().reportError(vehicle_errc::kMissingWheel,
                                describe() + ": " + slots[i].field +
                                    (w ? " is not beneath the vehicle" : " is not set"));
            continue;
        }
        float radius = slots[i].front ? frontWheelRadius : rearWheelRadius;
        wheelIndex_[i] = static_cast<int>(defs.size());
        defs.push_back(vehicle_detail::wheelDefOf(object(), *w, radius, slots[i].front));
    }
    wheels_ = std::make_unique<vehicle_detail::WheelSet>(std::move(defs));
}

// ---- one physics tick ----

void VehicleController::stepWheels(double dt) {
    Rigidbody* body = getComponent<Rigidbody>();
    if (!body || !wheels_ || !(dt > 0.0)) return;
    sinceShift_ += dt;
    // Measured first because direction, gears, steering lock and drive force below all depend on
    // it.
    glm::vec3 velocity = body->velocity();
    speedKmh_ = glm::length(velocity) * kMsToKmh;
    forwardSpeedKmh_ = glm::dot(velocity, transform().forward()) * kMsToKmh;

    bool driving = canControl && isActiveAndEnabled();
    // Without a driver the input is blank and only idleBrake presses the brake; updateDirection()
    // still runs so that direction_ follows a vehicle that is pushed or rolling.
    input_ = driving ? readInput() : DriverInput{};
    float drive = 0.0f, brake = 0.0f;
    updateDirection(input_, drive, brake);
    brake_ = driving ? brake : std::max(brake, clamp01(idleBrake));
    // The throttle opens at this rate and closes twice as fast: response 4 at dt 0.02 moves it up
    // by 0.08 or down by 0.16 a tick.
    float rate = std::max(0.0f, finiteOr(throttleResponse, 4.0f)) * static_cast<float>(dt);
    throttle_ = approach(throttle_, drive, drive > throttle_ ? rate : 2.0f * rate);
    // A handbrake written by the game counts through the ticks of the frame after the write (the
    // game writes in its frame step, after that frame's ticks); then the driver's own takes over.
    float written =
        world().time().frameCount <= writtenHandbrakeFrame_ + 1 ? writtenHandbrake_ : 0.0f;
    float handbrake = std::max(written, input_.handbrake);
    handbrake_ = input_.handbrake;
    updateEngine(throttle_, dt);
    updateSteering(dt);

    auto commands = wheelCommands(handbrake, positiveOr(body->mass, 1.0f));
    bool wake = drive > 0.0f || throttle_ > 0.0f || input_.steer != 0.0f;
    wheels_->step(*body, suspension, commands, dt, wake, true);
    bodyOffset_ = bodyFrameOffset(*body);
}

void VehicleController::updateSteering(double dt) {
    float step = std::max(0.0f, finiteOr(steerSpeed, 0.0f)) * static_cast<float>(dt);
    // The lock shrinks with speed, so a held key can bring the wheels back towards the centre as
    // the vehicle gains speed.
    steerDegrees_ = approach(steerDegrees_, input_.steer * steerLockDegrees(), step);
    // The share of the full low-speed angle actually reached, not the key pressed: 10 degrees of a
    // 40 degree steerAngle reads as 0.25.
    steer_ = std::clamp(steerDegrees_ / positiveOr(steerAngle, 1.0f), -1.0f, 1.0f);
}

std::vector<vehicle_detail::WheelCommand> VehicleController::wheelCommands(float handbrake,
                                                                           float mass) const {
    std::vector<vehicle_detail::WheelCommand> commands(static_cast<std::size_t>(wheels_->count()));
    std::vector<float> forces = driveForces(throttle_);
    float full = std::max(0.0f, finiteOr(brakeForce, 0.0f));
    float coast = std::max(0.0f, finiteOr(coastDeceleration, 0.0f)) * mass /
                  static_cast<float>(std::max(1, wheels_->count()));
    bool idle = throttle_ < 0.01f;
    bool atRest = std::fabs(forwardSpeedKmh_) < kRestSpeedKmh;
    for (int i = 0; i < wheels_->count(); ++i) {
        auto& c = commands[static_cast<std::size_t>(i)];
        bool front = wheels_->isFront(i);
        float pedal = brake_ * full;
        // The handbrake acts on the rear wheels only, on top of the pedal. With handbrakeForce
        // above 0 it therefore cuts the drive at the rear, while the front may go on pulling.
        if (!front) pedal += handbrake * std::max(0.0f, finiteOr(handbrakeForce, 0.0f));
        // Brakes win over the engine: a braked wheel is not driven.
        c.driveForce = pedal > 0.0f ? 0.0f : forces[static_cast<std::size_t>(i)];
        c.brakeForce = c.driveForce != 0.0f ? 0.0f : pedal;
        // A coasting wheel gets rolling resistance, and below 1 km/h at least 0.3 of brakeForce,
        // so that a stopped vehicle does not creep: brakeForce 3000 holds with 900 N per wheel.
        if (c.driveForce == 0.0f && idle) {
            c.brakeForce += coast;
            if (atRest) c.brakeForce = std::max(c.brakeForce, kRestHold * full);
        }
        c.steerRadians = front ? glm::radians(steerDegrees_) : 0.0f;
    }
    return commands;
}

// Merges on-screen pedals, keys and axes, with the strongest request winning per control. Down and
// S ask for reverse rather than brake; updateDirection() turns that into braking while the vehicle
// still rolls forward.
DriverInput VehicleController::readInput() const {
    DriverInput in;
    auto* hub = world().findService<DrivingControlsHub>();
    DrivingControls* controls = hub ? hub->active() : nullptr;
    float touchSteer = 0.0f;
    if (controls) {
        in.accelerator = controls->pedalPressed(PedalKind::Accelerator) ? 1.0f : 0.0f;
        in.brake = controls->pedalPressed(PedalKind::Brake) ? 1.0f : 0.0f;
        in.reverse = controls->pedalPressed(PedalKind::Reverse) ? 1.0f : 0.0f;
        in.handbrake = controls->pedalPressed(PedalKind::Handbrake) ? 1.0f : 0.0f;
        touchSteer = controls->touchSteer();
    }
    const Input& keys = input();
    if (keys.keyHeld("Up") || keys.keyHeld("W")) in.accelerator = 1.0f;
    if (keys.keyHeld("Down") || keys.keyHeld("S")) in.reverse = 1.0f;
    if (keys.keyHeld("Space")) in.handbrake = 1.0f;
    float vertical = finiteOr(keys.axis("Vertical"), 0.0f);
    if (vertical > 0.1f) in.accelerator = std::max(in.accelerator, std::min(vertical, 1.0f));
    if (vertical < -0.1f) in.reverse = std::max(in.reverse, std::min(-vertical, 1.0f));

    float keySteer = (keys.keyHeld("Right") || keys.keyHeld("D") ? 1.0f : 0.0f) -
                     (keys.keyHeld("Left") || keys.keyHeld("A") ? 1.0f : 0.0f);
    float padSteer = std::clamp(finiteOr(keys.axis("Horizontal"), 0.0f), -1.0f, 1.0f);
    // Whichever source asks for the most wins, so a resting one never cancels another.
    for (float s : {touchSteer, keySteer, padSteer})
        if (std::fabs(s) > std::fabs(in.steer)) in.steer = std::clamp(s, -1.0f, 1.0f);
    return in;
}

// drive and brake come in as 0 and are only set where a pedal asks for them. reverse_ is the gear
// selected, direction_ the motion reported. At 20 km/h forward with reverse fully pressed, brake
// is 1 and the gear stays forward until the speed falls to 1 km/h; then reverse_ turns true and
// drive is 1.
void VehicleController::updateDirection(const DriverInput& in, float& drive, float& brake) {
    float v = forwardSpeedKmh_;
    if (in.accelerator > 0.0f && in.accelerator >= in.reverse) {
        if (reverse_ && v < -kRestSpeedKmh) {
            brake = in.accelerator;  // still rolling backwards: stop first
        } else {
            reverse_ = false;
            drive = in.accelerator;
        }
    } else if (in.reverse > 0.0f) {
        if (!reverse_ && v > kRestSpeedKmh) {
            brake = in.reverse;  // still rolling forwards: stop first
        } else {
            reverse_ = true;
            drive = in.reverse;
        }
    }
    brake = std::max(brake, in.brake);
    // The brake pedal closes the throttle: a drive lever gliding back to neutral brakes with the
    // accelerator still pressed, and the engine falls back to idle.
    if (in.brake > 0.0f) drive = 0.0f;
    if (v > kRestSpeedKmh)
        direction_ = 1;
    else if (v < -kRestSpeedKmh)
        direction_ = -1;
    else
        direction_ = drive > 0.0f ? (reverse_ ? -1 : 1) : 0;
}

float VehicleController::currentRatio() const {
    // front() needs at least one gear, which sanitizedGears() must provide. Gearbox and final
    // drive multiply: 3.0 in gear and 4.0 final make 12 engine turns per wheel turn.
    std::vector<float> gears = sanitizedGears(gearRatios);
    float ratio = reverse_ ? positiveOr(reverseGearRatio, gears.front())
                           : gears[static_cast<std::size_t>(
                                 std::clamp(gear_, 0, static_cast<int>(gears.size()) - 1))];
    return ratio * positiveOr(finalDriveRatio, 1.0f);
}

// Works from ground speed, not from wheel spin, so slipping wheels do not raise the engine speed.
// At 36 km/h a driven wheel of radius 0.5 m turns 10 / 3.14 * 60, about 191 times a minute.
float VehicleController::drivenWheelRpm() const {
    float speed = std::fabs(forwardSpeedKmh_) / kMsToKmh;
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < wheels_->count(); ++i) {
        if (axleShare(wheelDrive, wheels_->isFront(i), biasedFrontShare) <= 0.0f) continue;
        sum += speed / (glm::two_pi<float>() * wheels_->radius(i)) * 60.0f;
        ++count;
    }
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

void VehicleController::updateEngine(float throttle, double dt) {
    EngineCurve curve = engineCurve();
    std::vector<float> gears = sanitizedGears(gearRatios);
    int last = static_cast<int>(gears.size()) - 1;
    // Without automatic gears the vehicle stays in first.
    gear_ = automaticGears ? std::clamp(gear_, 0, last) : 0;
    float wheelRpm = drivenWheelRpm();
    if (automaticGears && !reverse_) {
        float rpmInGear = wheelRpm * currentRatio();
        int next = automaticGear(gear_, rpmInGear, gears, curve.maxRpm);
        // Downshifts act at once; an upshift waits until 0.4 s after the previous upshift, which
        // keeps the gearbox from racing through the gears.
        if (next < gear_ || (next > gear_ && sinceShift_ >= kShiftDelay)) {
            sinceShift_ = next > gear_ ? 0.0 : sinceShift_;
            gear_ = next;
        }
    }
    // currentRatio() is read again here because the gear may just have changed.
    float target = engineRpmFor(curve, wheelRpm, currentRatio(), throttle);
    // At dt 0.02 k is 0.2, so from 1000 rpm towards 2000 the next value is 1200. The cap at 1
    // stops a long tick from overshooting.
    float k = std::min(1.0f, kRpmResponse * static_cast<float>(dt));
    // A running engine never turns below idle, whatever rpm the game wrote.
    engineRpm_ = std::clamp(finiteOr(engineRpm_ + (target - engineRpm_) * k, curve.minRpm),
                            curve.minRpm, curve.maxRpm);
}

float VehicleController::steerLockDegrees() const {
    float low = std::clamp(finiteOr(steerAngle, 0.0f), 0.0f, 80.0f);
    // Capped at low, so the lock never widens with speed. With 40 and 10 degrees at half of
    // maxSpeedKmh, t is 0.5 and the lock 25.
    float high = std::clamp(finiteOr(highSpeedSteerAngle, low), 0.0f, low);
    float t = std::clamp(speedKmh_ / positiveOr(maxSpeedKmh, 1.0f), 0.0f, 1.0f);
    return low + (high - low) * t;
}

std::vector<float> VehicleController::driveForces(float throttle) const {
    std::vector<float> forces(static_cast<std::size_t>(wheels_->count()), 0.0f);
    // A limit that is not a positive number becomes 0, which makes speedFactor 0 and switches the
    // drive off in that direction.
    float limit = reverse_ ? positiveOr(maxReverseSpeedKmh, 0.0f) : positiveOr(maxSpeedKmh, 0.0f);
    // Fades the drive out over the last 2 km/h below the top speed.
    float speedFactor = std::clamp((limit - std::fabs(forwardSpeedKmh_)) / 2.0f, 0.0f, 1.0f);
    float wheelTorque = engineTorqueAt(engineCurve(), engineRpm_) * throttle * currentRatio() *
                        clamp01(drivetrainEfficiency) * speedFactor;
    if (wheelTorque <= 0.0f) return forces;
    int onAxle[2] = {0, 0};  // rear, front
    for (int i = 0; i < wheels_->count(); ++i) ++onAxle[wheels_->isFront(i) ? 1 : 0];
    float sign = reverse_ ? -1.0f : 1.0f;
    float grip = sanitizedGrip();
    if (tractionControl) wheelTorque *= liftFactor();
    for (int i = 0; i < wheels_->count(); ++i) {
        bool front = wheels_->isFront(i);
        float share = axleShare(wheelDrive, front, biasedFrontShare) /
                      static_cast<float>(onAxle[front ? 1 : 0]);
        // Torque over radius is force at the ground: 1200 Nm, all on a rear axle with two wheels
        // of radius 0.4 m, gives 1200 * 0.5 / 0.4 = 1500 N each.
        float force = wheelTorque * share / wheels_->radius(i);
        if (tractionControl) {
            const WheelReadout& r = wheels_->readout(i);
            // suspensionForce is from the previous tick; a wheel that carried no load gets no
            // drive. At 4000 N and grip 1.5 the cap is 5400 N.
            force = std::min(force, r.suspensionForce * grip * kTractionMargin);
        }
        forces[static_cast<std::size_t>(i)] = sign * force;
    }
    return forces;
}

// Scales the total drive by how much load is left on the leading wheels. With equal arms restShare
// is 0.5, so easing starts once they carry less than 0.25 of the load; at 0.2 the factor is 0.8.
float VehicleController::liftFactor() const {
    // The end that lifts under drive is the leading one: the front going forward.
    bool leadingFront = !reverse_;
    float comZ = bodyOffset_.z;
    float loadAll = 0.0f, loadLeading = 0.0f, leadArm = 0.0f, trailArm = 0.0f;
    int leading = 0, trailing = 0;
    for (int i = 0; i < wheels_->count(); ++i) {
        float load = wheels_->readout(i).suspensionForce;
        float arm = std::fabs(wheels_->restOffset(i).z - comZ);
        loadAll += load;
        if (wheels_->isFront(i) == leadingFront) {
            loadLeading += load;
            leadArm += arm;
            ++leading;
        } else {
            trailArm += arm;
            ++trailing;
        }
    }
    // With no load on the wheels, or wheels at one end only, there is no balance to judge, so the
    // drive is left whole.
    if (loadAll <= 0.0f || leading == 0 || trailing == 0) return 1.0f;
    leadArm /= static_cast<float>(leading);
    trailArm /= static_cast<float>(trailing);
    // At rest the leading wheels carry the body's weight in the ratio of the other axle's arm.
    float restShare = trailArm / std::max(1e-3f, leadArm + trailArm);
    float share = loadLeading / loadAll;
    return std::clamp(share / std::max(1e-3f, kLiftShare * restShare), 0.0f, 1.0f);
}

float VehicleController::sanitizedGrip() const {
    return std::clamp(finiteOr(suspension.frictionSlip, 1.5f), 0.0f, 100.0f);
}

void VehicleController::placeWheelVisuals() {
    if (wheels_) wheels_->placeVisuals(transform());
}

}  // namespace furrow
