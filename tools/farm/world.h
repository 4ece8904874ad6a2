#pragma once
// The farm itself: ground, roads, fields, pond, fences, hills, and the prefabs it places
// (buildings, trees, street lamps, small props), all static and built from primitives.
#include <string>
#include <vector>

#include "tools/farm/farm_layout.h"
#include "tools/farm/json_text.h"

namespace furrow::farm {

struct PrefabFile {
    std::string path;  // under assets/
    Json doc;
};

// "prefabs/driving/<kind>.json" for a building, tree or prop kind, and the lamp.
std::string buildingPrefab(const std::string& kind);
std::string treePrefab(const std::string& kind);
std::string propPrefab(const std::string& kind);
inline constexpr const char* kLampPrefab = "prefabs/driving/street_lamp.json";

// Every static prefab the farm places: buildings, trees, props and the lamp.
std::vector<PrefabFile> farmPrefabs();
// Throws std::runtime_error naming a building, tree or prop kind that has no prefab.
void checkKinds(const Layout& layout);

// The "Farm" root object: every static part of the map.
Json farmObject(const Layout& layout);

// Small deterministic random numbers (the same on every platform and compiler).
class Lcg {
public:
    explicit Lcg(unsigned seed) : state_(seed * 2654435761u + 1u) {}
    double next();  // 0 <= x < 1
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    unsigned state_;
};

}  // namespace furrow::farm
