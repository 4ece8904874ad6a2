#pragma once
// PhysicsWorld: the per-world rigid-body simulation. It steps at the World's fixed step, keeps the
// Bullet side in step with the physics components (Rigidbody, colliders, joints), writes moving
// bodies back to their transforms, answers rays and delivers trigger and collision contacts.
//
// One physics tick, after every behaviour's fixedUpdate:
//   1. sync: colliders join, leave or change body; bodies pick up their settings; kinematic
//      bodies and moved transforms are read; joints connect or let go
//   2. one simulation step of the fixed step (0.02 s)
//   3. dynamic bodies write their pose to their transforms (parents before children)
//   4. contacts: pairs that began this tick (trigger enter, collision enter) and trigger pairs
//      that ended (trigger exit) are delivered to both sides
// Rays see the world as of the last tick (or the last syncTransforms() call).

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace furrow {

class Collider;
class Rigidbody;

namespace physics_detail {
struct Impl;
struct Access;
}  // namespace physics_detail

// Layer masks select objects by their layer: bit (1 << layer).
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
// Objects on this layer are skipped by rays cast against the default layers.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr std::uint32_t kDefaultRaycastLayers = kAllLayers & ~(1u << kIgnoreRaycastLayer);
// Rays longer than this (metres) are cut to it; "unlimited" rays use it.
inline constexpr float kMaxRayDistance = 10000.0f;
inline constexpr float kUnlimited = std::numeric_limits<float>::infinity();

// Stable codes of the problems the physics reports through World::reportError.
namespace physics_errc {
inline constexpr const char* kBadShape = "physics.bad-shape";    // negative or non-finite size
inline constexpr const char* kBadMass = "physics.bad-mass";      // mass not above zero
inline constexpr const char* kTwoBodies = "physics.two-bodies";  // two Rigidbodies on one object
inline constexpr const char* kNotFinite = "physics.not-finite";  // a NaN or infinite pose, force...
}  // namespace physics_errc

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // unit surface normal at the point, facing the ray's origin side
    float distance = 0.0f;   // from the ray's origin, metres
    Handle<Collider> collider;
    Handle<SceneObject> object;   // the collider's object
    Handle<Rigidbody> rigidbody;  // the body the collider belongs to, or none for a static one
};

// What a ray looks at. Triggers are hit by default, as in most engines; set queryTriggers to
// false to see through them.
struct RayQuery {
    std::uint32_t layerMask = kDefaultRaycastLayers;
    bool queryTriggers = true;
    const Rigidbody* ignoreBody = nullptr;  // skip every collider of this body (a vehicle's own)
};

// Counts of what the simulation holds, for tests and benchmarks.
struct PhysicsStats {
    int bodies = 0;  // rigid bodies in the simulation
    int staticColliders = 0;
    int bodyColliders = 0;  // solid colliders that are part of a body
    int triggers = 0;
    int joints = 0;         // joints currently holding
    int touchingPairs = 0;  // collider pairs in contact after the last tick
    std::int64_t ticks = 0;
};

class PhysicsWorld final : public WorldSystem {
public:
    // Made by world.service<PhysicsWorld>(); gravity (0, -9.81, 0).
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Metres per second squared; applies to every body with useGravity.
    glm::vec3 gravity() const;
    void setGravity(glm::vec3 gravity);

    // The nearest collider along the ray (direction need not be unit length), within maxDistance
    // metres, on a layer in layerMask. A collider the ray starts inside is not reported.
    std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction,
                                      float maxDistance = kUnlimited,
                                      std::uint32_t layerMask = kDefaultRaycastLayers,
                                      bool queryTriggers = true);
    std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                      const RayQuery& query);
    // Every collider along the ray, nearest first; same rules as raycast.
    std::vector<RaycastHit> raycastAll(glm::vec3 origin, glm::vec3 direction,
                                       float maxDistance = kUnlimited,
                                       std::uint32_t layerMask = kDefaultRaycastLayers,
                                       bool queryTriggers = true);
    std::vector<RaycastHit> raycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                       const RayQuery& query);

    // Moves an object to a world pose at once, with every rigid body at or beneath it (their
    // velocities zeroed). The contacts the move causes arrive on the following ticks. Returns
    // whether the object carries a Rigidbody. A pose that is not finite is refused (reported).
    bool teleport(SceneObject& object, glm::vec3 position, glm::quat rotation);

    // Brings the simulation up to date with the scene now (colliders added or changed, moved
    // transforms) without stepping; rays cast afterwards see it.
    void syncTransforms();

    PhysicsStats stats() const;

    // WorldSystem: one simulation step per physics tick.
    void fixedStep(double dt) override;

private:
    friend struct physics_detail::Access;
    World& world_;
    std::unique_ptr<physics_detail::Impl> impl_;
};

// teleport() of the object's World's physics.
bool teleport(SceneObject& object, glm::vec3 position, glm::quat rotation);

}  // namespace furrow
