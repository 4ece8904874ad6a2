// The drivetrain arithmetic: torque curve, clutch, automatic gearbox, axle split.
#include "services/vehicle/drivetrain.h"

#include <algorithm>
#include <cmath>

#include "services/vehicle/vehicle_math.h"

namespace furrow {

// These functions turn wheel speed and throttle into engine rpm, rpm into torque and a gear
// choice, and split torque between axles, keeping no state between calls. Both engine functions
// pass their curve through sanitized first, which repairs minRpm before maxRpm and peakRpm because
// each later value is bounded by the earlier ones. automaticGear divides by a ratio without
// checking it, so give it a list from sanitizedGears.
EngineCurve sanitized(const EngineCurve& in) {
    EngineCurve c;
    c.maxTorque = std::max(0.0f, finiteOr(in.maxTorque, 0.0f));
    c.minRpm = std::max(0.0f, finiteOr(in.minRpm, 0.0f));
    c.maxRpm = finiteOr(in.maxRpm, c.minRpm + 1.0f);
    if (c.maxRpm <= c.minRpm) c.maxRpm = c.minRpm + 1.0f;
    c.peakRpm = std::clamp(finiteOr(in.peakRpm, c.maxRpm), c.minRpm, c.maxRpm);
    return c;
}

float engineTorqueAt(const EngineCurve& raw, float rpm) {
    EngineCurve c = sanitized(raw);
    rpm = finiteOr(rpm, c.minRpm);
    if (rpm >= c.maxRpm) return 0.0f;
    rpm = std::max(rpm, c.minRpm);
    float falloff = 0.0f;
    if (rpm < c.peakRpm) {
        // rpm is at least minRpm here, so peakRpm lies above minRpm and the divisor is positive.
        // With the default curve, 1100 rpm gives t = 400 / 800 = 0.5, a falloff of 0.125 and 262.5
        // N*m.
        float t = (c.peakRpm - rpm) / (c.peakRpm - c.minRpm);
        falloff = 0.5f * t * t;
    } else if (rpm > c.peakRpm) {
        float t = (rpm - c.peakRpm) / (c.maxRpm - c.peakRpm);
        falloff = 0.4f * t * t;
    }
    return c.maxTorque * (1.0f - falloff);
}

float engineRpmFor(const EngineCurve& raw, float wheelRpm, float overallRatio, float throttle) {
    EngineCurve c = sanitized(raw);
    float fromWheels = std::fabs(finiteOr(wheelRpm, 0.0f) * finiteOr(overallRatio, 0.0f));
    // With the default curve, full throttle from standstill gives 700 + 0.8 * 800 = 1340 rpm.
    float launch =
        c.minRpm + std::clamp(finiteOr(throttle, 0.0f), 0.0f, 1.0f) * 0.8f * (c.peakRpm - c.minRpm);
    return std::clamp(std::max(fromWheels, launch), c.minRpm, c.maxRpm);
}

std::vector<float> sanitizedGears(const std::vector<float>& ratios) {
    std::vector<float> out;
    for (float r : ratios)
        if (std::isfinite(r) && r > 0.0f) out.push_back(r);
    if (out.empty()) out.push_back(1.0f);
    return out;
}

int automaticGear(int gear, float engineRpm, const std::vector<float>& ratios, float maxRpm) {
    int count = static_cast<int>(ratios.size());
    if (count == 0) return 0;
    gear = std::clamp(gear, 0, count - 1);
    // Without usable rpm values the current gear is held, after clamping it into the list.
    if (!std::isfinite(engineRpm) || !std::isfinite(maxRpm) || maxRpm <= 0.0f) return gear;
    if (engineRpm > 0.92f * maxRpm && gear + 1 < count) return gear + 1;
    if (gear > 0) {
        // At the same wheel speed rpm scales with the ratio: 1000 rpm in a gear of 2 would be 2000
        // in a gear of 4, below 0.8 * 2600 = 2080, so it shifts down.
        float lowerRpm = engineRpm * ratios[gear - 1] / ratios[gear];
        if (lowerRpm < 0.8f * maxRpm) return gear - 1;
    }
    return gear;
}

float axleShare(WheelDrive drive, bool frontAxle, float biasedFrontShare) {
    float front = 0.0f;
    switch (drive) {
        case WheelDrive::Front:
            front = 1.0f;
            break;
        case WheelDrive::Rear:
            front = 0.0f;
            break;
        case WheelDrive::All:
            front = 0.5f;
            break;
        case WheelDrive::Biased:
            front = std::clamp(finiteOr(biasedFrontShare, 0.3f), 0.0f, 1.0f);
            break;
        default:
            front = 0.0f;
            break;  // an unknown stored value drives the rear, like a tractor
    }
    return frontAxle ? front : 1.0f - front;
}

}  // namespace furrow
