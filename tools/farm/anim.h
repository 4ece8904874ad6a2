#pragma once
// The animator controllers of the level cutscenes, written under assets/anim/farm/: a farm hand
// waving, one who walks up and then waves, the shepherd who herds until told to stand ("idle"),
// the sheep of a flock trotting, and bales tipped off a trailer. The figures they move are built
// by figureRig(): a Body with legs and arms on hip and shoulder pivots.
#include <string>
#include <vector>

#include "tools/farm/json_text.h"
#include "tools/farm/world.h"

namespace furrow::farm {

inline constexpr const char* kWaveController = "anim/farm/wave.json";
inline constexpr const char* kShepherdController = "anim/farm/shepherd.json";
inline constexpr const char* kFlockController = "anim/farm/flock.json";
inline constexpr const char* kTipController = "anim/farm/bales_tip.json";
// The figures of the farm's scenes that only stand by.
inline constexpr const char* kIdleController = "anim/figure.json";

// Walks for `walkSeconds` (its figure is carried by a path tween of the same length), then waves.
std::string walkThenWaveController(double walkSeconds);

// Every controller file: the fixed ones and one walk-then-wave per length in `walkLengths`.
std::vector<PrefabFile> animFiles(const std::vector<double>& walkLengths);

// Seconds the sheep of a flock take to cross, and how far they go along the flock's +x.
inline constexpr double kFlockSeconds = 5.5;
inline constexpr double kFlockDistance = 16;
// How many bales the tip controller moves ("Bale1".."Bale3" under its object).
inline constexpr int kTippedBales = 3;

}  // namespace furrow::farm
