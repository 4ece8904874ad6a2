#pragma once
// The drivetrain of a wheeled vehicle, as plain arithmetic: the engine's torque curve, a simple
// automatic gearbox and how the wheel-drive type splits the drive between the axles. No physics
// here, so the numbers can be checked on their own; VehicleController feeds them to the wheels.

#include <vector>

namespace furrow {

// Which wheels the engine drives. The values are what scenes and the game store.
enum class WheelDrive { Front = 0, Rear = 1, All = 2, Biased = 3 };

struct EngineCurve {
    float maxTorque = 300.0f;  // N*m at the peak
    float peakRpm = 1500.0f;   // where the torque peaks
    float maxRpm = 2600.0f;    // the rev limiter: no torque at or above it
    float minRpm = 700.0f;     // idle
};

// An engine curve with every value finite and in order: 0 <= minRpm < maxRpm, peakRpm within
// [minRpm, maxRpm], maxTorque >= 0. Bad values (NaN, negative, out of order) are replaced by the
// nearest sensible ones, so the physics never sees them.
EngineCurve sanitized(const EngineCurve& curve);

// Torque in N*m at full throttle and this rpm: maxTorque at peakRpm, falling off smoothly to half
// at minRpm and to 60 % just below maxRpm; 0 at or above maxRpm (the limiter). Below minRpm the
// engine gives what it gives at minRpm (the clutch slips).
float engineTorqueAt(const EngineCurve& curve, float rpm);

// The rpm an engine runs at with the wheels turning at wheelRpm through overallRatio, with the
// clutch slipping at low speed: never below minRpm, and while the throttle is open never below a
// launch speed between idle and the peak. Clamped to maxRpm.
float engineRpmFor(const EngineCurve& curve, float wheelRpm, float overallRatio, float throttle);

// Forward gear ratios, lowest gear first; an empty or bad list is one gear of ratio 1.
std::vector<float> sanitizedGears(const std::vector<float>& ratios);

// The automatic gearbox: the forward gear (index into ratios) to use next, given the current gear
// and the engine rpm in it. Shifts up past 92 % of maxRpm, and down once the next lower gear would
// turn the engine below 80 % of maxRpm; the gap keeps it from hunting between two gears.
int automaticGear(int gear, float engineRpm, const std::vector<float>& ratios, float maxRpm);

// The share of the drive torque that goes to the front or the rear axle (0..1; the two add to 1).
// biasedFrontShare is the front share of the Biased type.
float axleShare(WheelDrive drive, bool frontAxle, float biasedFrontShare);

}  // namespace furrow
