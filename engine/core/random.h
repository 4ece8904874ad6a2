#pragma once
// The seeded random source. The same seed gives the same draws on every machine (no standard
// library distributions, whose results vary between library versions).

#include <cstdint>

namespace furrow {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);

    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    float rangeFloat(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1].
    float value();
    std::uint64_t next();

private:
    std::uint64_t s_[4];
};

}  // namespace furrow
