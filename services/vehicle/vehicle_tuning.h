#pragma once
// The recommended VehicleController settings of the game's vehicles: the four garage tractors
// (garage order) and the jeep. A tractor is heavy and sure-footed: a low centre of mass, stiff
// springs, grippy tyres, a slow-opening throttle and a wide steering lock that narrows with speed;
// the four differ as their garage bars say (speed: top speed; horsepower: torque and how well
// they pull a loaded trailer; handling: steering lock and how quickly the wheels turn). The jeep is
// light and quick, with a high-revving engine, all-wheel drive, softer springs and less grip. The
// farm trailer rides on springs with room to spare under its load, on a hitch that swings.
//
// Scenes and the tools that write them take the values from here (field names are the scene
// fields of VehicleController, its VehicleSuspension and the Rigidbody); applyTuning() sets them on
// a vehicle built in code. The wheel radii belong to the garage models (tyre diameters halved).

#include <array>

#include <glm/vec3.hpp>

#include "services/vehicle/drivetrain.h"
#include "services/vehicle/suspension.h"

namespace furrow {

class Trailer;
class VehicleController;

struct VehicleTuning {
    const char* name;  // the garage's name for it (the jeep: "Jeep")
    // Rigidbody.
    float massKg;
    glm::vec3 centerOfMass;  // local, with automaticCenterOfMass off
    float angularDrag;
    // Engine and drivetrain.
    float maxEngineTorque;  // N*m
    float maxEngineTorqueAtRPM;
    float maxEngineRPM;
    float minEngineRPM;
    std::array<float, 5> gearRatios;
    float reverseGearRatio;
    float finalDriveRatio;
    WheelDrive wheelDrive;
    float maxSpeedKmh;
    float maxReverseSpeedKmh;
    float throttleResponse;
    // Brakes, newtons per wheel; coasting, m/s^2.
    float brakeForce;
    float handbrakeForce;
    float coastDeceleration;
    // Steering, degrees and degrees per second.
    float steerAngle;
    float highSpeedSteerAngle;
    float steerSpeed;
    // Wheels and springs.
    float frontWheelRadius;
    float rearWheelRadius;
    VehicleSuspension suspension;
    // EngineSound over the engine loop clip.
    float minPitch;
    float maxPitch;
};

// The farm trailer (and a towed tractor's hitch): its body, wheels and hitch.
struct TrailerTuning {
    float massKg;
    glm::vec3 centerOfMass;
    float angularDrag;
    float wheelRadius;
    VehicleSuspension suspension;
    float brakeForce;         // newtons per wheel
    float coastDeceleration;  // m/s^2
    // HingeJoint.swingLimit of the hitch: the trailer pitches and rolls on its own wheels.
    float hitchSwingLimit;
};

// The garage tractors in garage order (0 Red Rooster, 1 Green Meadow, 2 Blue Harvester,
// 3 Orange Thunder).
inline constexpr int kGarageTractorCount = 4;
const std::array<VehicleTuning, kGarageTractorCount>& garageTractorTunings();
// Index 0..3 as above; any other index gives the first tractor.
const VehicleTuning& garageTractorTuning(int index);
const VehicleTuning& jeepTuning();
const TrailerTuning& farmTrailerTuning();

// Sets the controller's fields (and its Rigidbody's mass, centre of mass and angular drag, when it
// has one) to the tuning; wheel objects and the hitch point are left as they are. The wheel radii
// are read when the vehicle wakes: apply the tuning before that.
void applyTuning(VehicleController& vehicle, const VehicleTuning& tuning);
// The same for a trailer: its fields, its Rigidbody, and the swing of its HingeJoint if it has one.
void applyTuning(Trailer& trailer, const TrailerTuning& tuning);

}  // namespace furrow
