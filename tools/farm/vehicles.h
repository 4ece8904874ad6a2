#pragma once
// The driving scene's vehicles: the four garage tractors (each its garage look,
// its stats turned into VehicleController values, and exactly the number of own children the
// level scripts count on) and the jeep, as scene objects; the farm trailer and the broken-down
// tractor of the rescue as prefab files.
#include <string>

#include "tools/farm/farm_layout.h"
#include "tools/farm/json_text.h"

namespace furrow::farm {

inline constexpr const char* kTrailerPrefab = "prefabs/driving/farm_trailer.json";
inline constexpr const char* kBrokenTractorPrefab = "prefabs/driving/broken_tractor.json";
// The level scripts snap a hitched trailer 0.5 m below the tractor's origin, which rests about
// 0.1 m under the ground: the trailer's root rests this far under the ground, its parts above.
inline constexpr double kTrailerRootY = -0.6;

// Top speed, steering lock and torque from the garage bars (0..10).
double topSpeedKmh(const VehicleSpec& spec);
double steerAngleDegrees(const VehicleSpec& spec);
double engineTorque(const VehicleSpec& spec);

// One vehicle as a scene object under the object at parentPath. The tractors carry Player with
// playerFields (its scene references); the jeep has none. The vehicles live in the scene file
// itself, where those references resolve.
Json vehicleObject(const VehicleSpec& spec, const std::string& parentPath,
                   const Json& playerFields);
Json trailerPrefab();
Json brokenTractorPrefab();

}  // namespace furrow::farm
