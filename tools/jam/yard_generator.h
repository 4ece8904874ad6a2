#pragma once
// The 50 jam yards in rising difficulty, built from a fixed seed so every run writes the same.
#include <cstdint>
#include <vector>

#include "tools/jam/yard_model.h"
#include "tools/jam/yard_solver.h"

namespace furrow::jam {

inline constexpr std::uint64_t kYardSeed = 0x46'55'52'52'4F'57'4A'4Dull;
inline constexpr int kYardCount = 50;

// What a level asks for: vehicles (so the fewest swipes), ordering depth, obstacles.
struct LevelTarget {
    int level = 1;
    int vehicles = 2;
    int depth = 1;
    int obstacles = 0;
};

// Rises from 2 vehicles side by side with nothing in the way (level 1) to a crowded yard with
// deep blocking and several obstacles (level 50). Level is 1-based.
LevelTarget levelTarget(int level);

struct GeneratedLevel {
    int level = 1;
    Yard yard;
    ExitPlan plan;           // exit-only, one swipe per vehicle
    int minimalSwipes = 0;   // the solver's count; equals plan.swipes.size()
    int blockedAtStart = 0;  // vehicles with no clear way out before the first swipe
};

// One level: layouts are drawn from the seed until one meets the target exactly, clears by
// exit-only swipes, and the solver agrees the plan is minimal. Throws std::runtime_error when
// no layout is found (a target that cannot fit the yard).
GeneratedLevel generateLevel(int level, std::uint64_t seed = kYardSeed);
// Levels 1..count.
std::vector<GeneratedLevel> generateYards(int count = kYardCount, std::uint64_t seed = kYardSeed);

}  // namespace furrow::jam
