// The tuned values of the game's vehicles.
#include "services/vehicle/vehicle_tuning.h"

#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "services/vehicle/trailer.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

namespace {

// The tractors' five-speed box and their tyres: every tractor shares them.
constexpr std::array<float, 5> kTractorGears{3.2f, 2.1f, 1.45f, 1.05f, 0.8f};

// A row's position is the index garageTractorTuning() takes, so moving rows hands callers a
// different tractor. A new row needs kGarageTractorCount raised with it: too many rows do not
// compile, while a missing one compiles as a null name and zero mass. Bullet scales spring force
// by chassis mass, so stiffness sets the ride height whatever massKg is: on level ground, with
// 9.81 m/s^2 of gravity shared evenly by four wheels, the first tractor sinks 9.81 / (4 * 32) =
// 0.077 m, about half its travel. Keep travel within restLength, since sanitized() clamps it
// there.
const std::array<VehicleTuning, kGarageTractorCount> kTractors{{
    // Speed 7, handling 8, horsepower 6: the all-rounder.
    {.name = "Red Rooster",
     .massKg = 3400.0f,
     .centerOfMass = {0.0f, 0.75f, -0.2f},
     .angularDrag = 0.1f,
     .maxEngineTorque = 300.0f,
     .maxEngineTorqueAtRPM = 1400.0f,
     .maxEngineRPM = 2600.0f,
     .minEngineRPM = 700.0f,
     .gearRatios = kTractorGears,
     .reverseGearRatio = 3.2f,
     .finalDriveRatio = 9.0f,
     .wheelDrive = WheelDrive::Rear,
     .maxSpeedKmh = 36.0f,
     .maxReverseSpeedKmh = 14.0f,
     .throttleResponse = 1.6f,
     .brakeForce = 4200.0f,
     .handbrakeForce = 9000.0f,
     .coastDeceleration = 0.6f,
     .steerAngle = 42.0f,
     .highSpeedSteerAngle = 16.0f,
     .steerSpeed = 120.0f,
     .frontWheelRadius = 0.45f,
     .rearWheelRadius = 0.8f,
     .suspension = {.restLength = 0.25f,
                    .travel = 0.15f,
                    .stiffness = 32.0f,
                    .compressionDamping = 3.0f,
                    .relaxationDamping = 4.0f,
                    .frictionSlip = 1.8f,
                    .rollInfluence = 0.05f},
     .minPitch = 0.9f,
     .maxPitch = 2.0f},
    // Speed 6, handling 5, horsepower 7: the tall-cabbed worker, slow to turn.
    {.name = "Green Meadow",
     .massKg = 3900.0f,
     .centerOfMass = {0.0f, 0.85f, -0.2f},
     .angularDrag = 0.1f,
     .maxEngineTorque = 350.0f,
     .maxEngineTorqueAtRPM = 1400.0f,
     .maxEngineRPM = 2600.0f,
     .minEngineRPM = 700.0f,
     .gearRatios = kTractorGears,
     .reverseGearRatio = 3.2f,
     .finalDriveRatio = 9.0f,
     .wheelDrive = WheelDrive::Rear,
     .maxSpeedKmh = 32.0f,
     .maxReverseSpeedKmh = 13.0f,
     .throttleResponse = 1.4f,
     .brakeForce = 4800.0f,
     .handbrakeForce = 10000.0f,
     .coastDeceleration = 0.6f,
     .steerAngle = 34.0f,
     .highSpeedSteerAngle = 11.0f,
     .steerSpeed = 95.0f,
     .frontWheelRadius = 0.45f,
     .rearWheelRadius = 0.8f,
     .suspension = {.restLength = 0.25f,
                    .travel = 0.15f,
                    .stiffness = 32.0f,
                    .compressionDamping = 3.0f,
                    .relaxationDamping = 4.0f,
                    .frictionSlip = 1.75f,
                    .rollInfluence = 0.05f},
     .minPitch = 0.85f,
     .maxPitch = 1.9f},
    // Speed 6, handling 7, horsepower 8: the big-wheeled puller, all four wheels driven.
    {.name = "Blue Harvester",
     .massKg = 4500.0f,
     .centerOfMass = {0.0f, 0.8f, -0.25f},
     .angularDrag = 0.1f,
     .maxEngineTorque = 470.0f,
     .maxEngineTorqueAtRPM = 1300.0f,
     .maxEngineRPM = 2500.0f,
     .minEngineRPM = 650.0f,
     .gearRatios = kTractorGears,
     .reverseGearRatio = 3.2f,
     .finalDriveRatio = 9.0f,
     .wheelDrive = WheelDrive::All,
     .maxSpeedKmh = 31.0f,
     .maxReverseSpeedKmh = 13.0f,
     .throttleResponse = 1.4f,
     .brakeForce = 5500.0f,
     .handbrakeForce = 12000.0f,
     .coastDeceleration = 0.6f,
     .steerAngle = 38.0f,
     .highSpeedSteerAngle = 14.0f,
     .steerSpeed = 110.0f,
     .frontWheelRadius = 0.5f,
     .rearWheelRadius = 0.9f,
     .suspension = {.restLength = 0.25f,
                    .travel = 0.15f,
                    .stiffness = 34.0f,
                    .compressionDamping = 3.2f,
                    .relaxationDamping = 4.2f,
                    .frictionSlip = 1.9f,
                    .rollInfluence = 0.05f},
     .minPitch = 0.8f,
     .maxPitch = 1.8f},
    // Speed 8, handling 6, horsepower 4: the light, fast road tractor that struggles with a load.
    {.name = "Orange Thunder",
     .massKg = 3000.0f,
     .centerOfMass = {0.0f, 0.7f, -0.2f},
     .angularDrag = 0.1f,
     .maxEngineTorque = 230.0f,
     .maxEngineTorqueAtRPM = 1600.0f,
     .maxEngineRPM = 2800.0f,
     .minEngineRPM = 750.0f,
     .gearRatios = kTractorGears,
     .reverseGearRatio = 3.2f,
     .finalDriveRatio = 9.0f,
     .wheelDrive = WheelDrive::Rear,
     .maxSpeedKmh = 40.0f,
     .maxReverseSpeedKmh = 15.0f,
     .throttleResponse = 1.8f,
     .brakeForce = 3800.0f,
     .handbrakeForce = 8500.0f,
     .coastDeceleration = 0.55f,
     .steerAngle = 36.0f,
     .highSpeedSteerAngle = 12.0f,
     .steerSpeed = 105.0f,
     .frontWheelRadius = 0.45f,
     .rearWheelRadius = 0.75f,
     .suspension = {.restLength = 0.25f,
                    .travel = 0.15f,
                    .stiffness = 30.0f,
                    .compressionDamping = 2.8f,
                    .relaxationDamping = 3.8f,
                    .frictionSlip = 1.7f,
                    .rollInfluence = 0.05f},
     .minPitch = 0.95f,
     .maxPitch = 2.2f},
}};

// The jeep is geared much taller than the tractors: first gear gives 3.6 * 4.3 = 15.5 engine turns
// per wheel turn against their 3.2 * 9 = 28.8. At 5500 rpm on 0.4 m wheels that is about 54 km/h,
// short of the 75 km/h top speed, while second gear would reach about 88, so the top speed depends
// on shifting up. With a quarter of the weight on each wheel a tyre grips about 1.2 * 4170 = 5000
// N: more than the 3000 N brake, less than the 6000 N handbrake.
const VehicleTuning kJeep{.name = "Jeep",
                          .massKg = 1700.0f,
                          .centerOfMass = {0.0f, 0.4f, 0.0f},
                          .angularDrag = 0.1f,
                          .maxEngineTorque = 330.0f,
                          .maxEngineTorqueAtRPM = 2800.0f,
                          .maxEngineRPM = 5500.0f,
                          .minEngineRPM = 800.0f,
                          .gearRatios = {3.6f, 2.2f, 1.5f, 1.1f, 0.85f},
                          .reverseGearRatio = 3.6f,
                          .finalDriveRatio = 4.3f,
                          .wheelDrive = WheelDrive::All,
                          .maxSpeedKmh = 75.0f,
                          .maxReverseSpeedKmh = 25.0f,
                          .throttleResponse = 6.0f,
                          .brakeForce = 3000.0f,
                          .handbrakeForce = 6000.0f,
                          .coastDeceleration = 0.4f,
                          .steerAngle = 34.0f,
                          .highSpeedSteerAngle = 6.0f,
                          .steerSpeed = 180.0f,
                          .frontWheelRadius = 0.4f,
                          .rearWheelRadius = 0.4f,
                          .suspension = {.restLength = 0.3f,
                                         .travel = 0.2f,
                                         .stiffness = 28.0f,
                                         .compressionDamping = 2.2f,
                                         .relaxationDamping = 3.0f,
                                         .frictionSlip = 1.2f,
                                         .rollInfluence = 0.05f},
                          .minPitch = 0.8f,
                          .maxPitch = 2.6f};

// The springs are stiffer per kilogram than any vehicle's here (45 against 28 to 34). Bullet
// multiplies stiffness by the chassis mass alone, so cargo resting on the trailer as a separate
// body adds weight without adding spring force, and the extra stiffness has to carry it. Changing
// massKg scales the springs along with the weight, but not brakeForce, which is in newtons.
const TrailerTuning kFarmTrailer{.massKg = 1500.0f,
                                 .centerOfMass = {0.0f, 0.8f, 0.4f},
                                 .angularDrag = 0.1f,
                                 .wheelRadius = 0.5f,
                                 .suspension = {.restLength = 0.3f,
                                                .travel = 0.2f,
                                                .stiffness = 45.0f,
                                                .compressionDamping = 3.0f,
                                                .relaxationDamping = 4.0f,
                                                .frictionSlip = 1.5f,
                                                .rollInfluence = 0.1f},
                                 .brakeForce = 4000.0f,
                                 .coastDeceleration = 0.2f,
                                 .hitchSwingLimit = 25.0f};

}  // namespace

// Hands out the table itself, not a copy: the reference stays valid for the whole run, and an
// entry must be copied before a caller can alter it.
const std::array<VehicleTuning, kGarageTractorCount>& garageTractorTunings() {
    return kTractors;
}

const VehicleTuning& garageTractorTuning(int index) {
    // The check runs on the signed index, before the cast: -1 turned into std::size_t would be a
    // huge subscript. Both -1 and 4 give entry 0, so a caller cannot tell a bad index from a real
    // request for the first tractor.
    if (index < 0 || index >= kGarageTractorCount) index = 0;
    return kTractors[static_cast<std::size_t>(index)];
}

const VehicleTuning& jeepTuning() {
    return kJeep;
}

const TrailerTuning& farmTrailerTuning() {
    return kFarmTrailer;
}

// Copies values as they are, without range checks. The tuning's name, minPitch and maxPitch are
// not applied here, so whoever sets up the engine sound must take the pitches from the tuning.
// Controller fields with no counterpart in VehicleTuning, such as automaticGears, tractionControl
// and idleBrake, keep what they had.
void applyTuning(VehicleController& v, const VehicleTuning& t) {
    v.maxEngineTorque = t.maxEngineTorque;
    v.maxEngineTorqueAtRPM = t.maxEngineTorqueAtRPM;
    v.maxEngineRPM = t.maxEngineRPM;
    v.minEngineRPM = t.minEngineRPM;
    // Replaces the whole list, so a vehicle that had more gears ends up with exactly five;
    // assign() bridges the fixed array and the controller's vector.
    v.gearRatios.assign(t.gearRatios.begin(), t.gearRatios.end());
    v.reverseGearRatio = t.reverseGearRatio;
    v.finalDriveRatio = t.finalDriveRatio;
    v.wheelDrive = t.wheelDrive;
    v.maxSpeedKmh = t.maxSpeedKmh;
    v.maxReverseSpeedKmh = t.maxReverseSpeedKmh;
    v.throttleResponse = t.throttleResponse;
    // Brake forces are newtons per wheel, so they only suit the mass set below: four wheels at
    // 4200 N slow the 3400 kg first tractor by about 4.9 m/s^2, and would slow a body of half that
    // mass twice as hard. Retune them together.
    v.brakeForce = t.brakeForce;
    v.handbrakeForce = t.handbrakeForce;
    v.coastDeceleration = t.coastDeceleration;
    v.steerAngle = t.steerAngle;
    v.highSpeedSteerAngle = t.highSpeedSteerAngle;
    v.steerSpeed = t.steerSpeed;
    v.frontWheelRadius = t.frontWheelRadius;
    v.rearWheelRadius = t.rearWheelRadius;
    v.suspension = t.suspension;
    // Without a Rigidbody on the same object this part is skipped silently and the controller's
    // fields are still set, so code that builds a vehicle must add the body before calling this.
    if (Rigidbody* body = v.getComponent<Rigidbody>()) {
        body->mass = t.massKg;
        // The tuned centre of mass is meant for a body with the automatic one switched off; the
        // two settings belong together, here and in the trailer's version.
        body->automaticCenterOfMass = false;
        body->centerOfMass = t.centerOfMass;
        body->angularDrag = t.angularDrag;
    }
}

void applyTuning(Trailer& trailer, const TrailerTuning& t) {
    trailer.wheelRadius = t.wheelRadius;
    trailer.suspension = t.suspension;
    trailer.brakeForce = t.brakeForce;
    trailer.coastDeceleration = t.coastDeceleration;
    if (Rigidbody* body = trailer.getComponent<Rigidbody>()) {
        body->mass = t.massKg;
        body->automaticCenterOfMass = false;
        body->centerOfMass = t.centerOfMass;
        body->angularDrag = t.angularDrag;
    }
    // Only the swing limit is written; the rest of the joint stays as its creator set it. A
    // trailer with no hinge at this moment gets no limit, so a joint added later needs the tuning
    // applied again or its swingLimit set directly.
    if (auto* hinge = trailer.getComponent<HingeJoint>()) hinge->swingLimit = t.hitchSwingLimit;
}

}  // namespace furrow
