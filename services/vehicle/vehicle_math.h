#pragma once
// Small arithmetic the vehicle package shares: scene values taken with a fallback when they are
// not finite (a NaN from bad data never reaches Bullet), and angle differences.

#include <cmath>

namespace furrow {

// x, or fallback when x is NaN or infinite.
inline float finiteOr(float x, float fallback) {
    return std::isfinite(x) ? x : fallback;
}

// An angle difference in degrees folded into -180..180.
inline float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

}  // namespace furrow
