#pragma once
// Road traffic: the groups the traffic zones switch (each a loop laid along a road, out in the
// right-hand lane and back in the other, with the vehicles that go round it), the zones "T1" to
// "T5" where the roads meet, and the traffic vehicle prefabs. A vehicle is a kinematic body a
// PathFollower drives, so a tractor bumps into it rather than through it.
#include <string>
#include <vector>

#include "tools/farm/farm_layout.h"
#include "tools/farm/json_text.h"
#include "tools/farm/world.h"

namespace furrow::farm {

inline constexpr const char* kTrafficRoot = "/Traffic";

// "prefabs/driving/traffic_<model>.json".
std::string trafficPrefab(const std::string& model);
// car, van, pickup and truck.
std::vector<PrefabFile> trafficPrefabs();

// The /Traffic object: the zones, then one object per group.
Json trafficObject(const Layout& layout);
// The scene paths of the groups, in the order of the trafficArray.
std::vector<std::string> trafficGroupPaths(const Layout& layout);

// One loop's waypoints on the ground, in the order driven.
std::vector<Vec2> loopPoints(const Layout& layout, const TrafficLoop& loop);

}  // namespace furrow::farm
