#pragma once
// The content of the cargo levels as scene objects: each level root's children in the order the
// level scripts address them (triggers, stage objects, cutscene shots and figures, props, the
// trailer and the broken-down tractor), and the same builders for the cast of the cutscenes and
// the farm hands about the yard.
#include <string>
#include <vector>

#include "tools/farm/farm_layout.h"
#include "tools/farm/json_text.h"
#include "tools/farm/vehicles.h"

namespace furrow::farm {

// The level scripts snap a hitched trailer this far behind the tractor's origin (tractors 1 to
// 3); a hitch point puts the tractor this far ahead of its trailer, so tractor 0, whose trailer
// is not moved, tows it at the same place.
inline constexpr double kHitchLead = 5.25;
// Vehicles and start poses are placed just above the ground and settle.
inline constexpr double kSpawnHeight = 0.3;
// The height of the cutscene cameras' draw order (the chase camera draws at 0).
inline constexpr int kCutsceneCameraDepth = 3;

// A built object's world pose: a ground place and a height.
struct Frame {
    double x = 0, y = 0, z = 0;
    double yaw = 0;  // degrees clockwise from north
};

// The world pose of a child of `siblings` (its place, the pose a snapTo names, or `parent`).
Frame worldPose(const LevelChild& child, const std::vector<LevelChild>& siblings,
                const Frame& parent);

// A child and everything beneath it, beneath an object at `parent` whose scene path is
// `parentPath`; `siblings` are the children of that parent (for snapTo).
Json contentObject(const Layout& layout, const LevelChild& child,
                   const std::vector<LevelChild>& siblings, const Frame& parent,
                   const std::string& parentPath);

// The level root of `level` under /mainLevels: child 0 its start pose, then its children.
Json levelRoot(const Layout& layout, const Level& level);

// A farm hand: a Body of legs and arms on hip and shoulder pivots, a torso, a head and a cap,
// dressed as `outfit` (farmer, mechanic, shepherd, worker). Its Animator is added by the caller.
Json figureRig(const std::string& name, const std::string& outfit);

// Every walk length the figures of the layout use (for their controllers).
std::vector<double> walkLengths(const Layout& layout);

// Finds the scene path of the first object beneath `path` (the object built from `child`) that
// a camera shot made, or "" when there is none.
std::string firstShotCamera(const LevelChild& child, const std::string& path);

}  // namespace furrow::farm
