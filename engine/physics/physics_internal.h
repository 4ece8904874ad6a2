#pragma once
// Inside engine/physics only: the Bullet side of the physics components and the PhysicsWorld's
// implementation. The module's .cpp files include it; nothing outside the module does.
//
// Every enabled, active physics component has a state here while it is in the simulation:
//   BodyState     one btRigidBody with a compound shape of the body's solid colliders
//   ColliderState the collider's Bullet shape; static colliders and every trigger are also
//                 their own collision object (a trigger on a body follows the body each tick)
//   JointState    the constraint, and the joint frames taken when it connected
// Components point at their state; states point back. Each tick the states are brought in line
// with the components by polling (sizes, flags, owners, transforms): nothing in the scene has to
// notify the physics of a change.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/world.h"
#include "engine/physics/bullet_access.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace furrow::physics_detail {

// The user index of engine-owned collision objects; the user pointer then names the state.
inline constexpr int kBodyTag = 0x46524231;      // BodyState
inline constexpr int kColliderTag = 0x46524332;  // ColliderState

// Contacts closer than this begin touching; a touching pair stays so while Bullet keeps any
// contact point for it (up to its breaking distance), so resting contacts do not flicker.
inline constexpr float kTouchDistance = 0.001f;
inline constexpr float kMinExtent = 0.0005f;  // metres: the smallest half size of a shape
inline constexpr float kMinMass = 0.001f;     // kilograms

struct Impl;
struct BodyState;

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    friend bool operator==(const Pose&, const Pose&) = default;
};

// a then b (b given in a's frame).
inline Pose compose(const Pose& a, const Pose& b) {
    return {a.position + a.rotation * b.position, a.rotation * b.rotation};
}
inline Pose inverse(const Pose& p) {
    glm::quat r = glm::inverse(p.rotation);
    return {-(r * p.position), r};
}
inline btTransform toBullet(const Pose& p) {
    return btTransform(furrow::toBullet(p.rotation), furrow::toBullet(p.position));
}
inline Pose fromBullet(const btTransform& t) {
    return {furrow::fromBullet(t.getOrigin()), furrow::fromBullet(t.getRotation())};
}
// The object's world pose as its transform shows it.
Pose transformPose(const SceneObject& object);

inline bool isFinite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool isFinite(glm::quat q) {
    return isFinite(glm::vec3(q.x, q.y, q.z)) && std::isfinite(q.w);
}
inline bool isFinite(const Pose& p) {
    return isFinite(p.position) && isFinite(p.rotation);
}
// Reports that `what`, given to or held by `who`, is not finite and was ignored.
void reportNotFinite(const Component& who, const std::string& what);

enum class Role { None, StaticSolid, StaticTrigger, BodySolid, BodyTrigger };

// One object on the way from a collider up to the root, with the local values its placement was
// computed from: while none of them changes, neither does the placement.
struct ChainLink {
    const SceneObject* object = nullptr;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

// The scaled size of a collider's Bullet shape. Box: half extents. Sphere: x is the radius.
// Capsule: x the radius, y half the length of the straight part, along axis.
struct ShapeSize {
    ColliderGeometry::Kind kind = ColliderGeometry::Kind::Box;
    glm::vec3 dims{0.0f};
    int axis = 1;
    friend bool operator==(const ShapeSize&, const ShapeSize&) = default;
};

struct ColliderState {
    Impl* impl = nullptr;
    Collider* component = nullptr;
    SceneObject* object = nullptr;
    std::uint64_t id = 0;
    std::size_t slot = 0;  // index in Impl::colliders

    Role role = Role::None;  // what Bullet holds now; None: nothing yet (placed next sync)
    BodyState* owner = nullptr;
    ShapeSize size;
    bool hasShape = false;
    // World pose of the shape (static), or its pose in the owner object's frame (on a body).
    Pose placement;
    // What the placement was computed from (see ChainLink); checked before recomputing.
    std::vector<ChainLink> chain;
    ColliderGeometry geometry;
    bool wantsTrigger = false;
    std::uint64_t bodiesSerial = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> single;  // static colliders and triggers

    bool trigger() const { return role == Role::StaticTrigger || role == Role::BodyTrigger; }
};

struct BodySettings {
    bool kinematic = false;
    float mass = 1.0f;
    bool useGravity = true;
    bool automaticCenterOfMass = true;
    glm::vec3 centerOfMass{0.0f};  // scaled into the object's frame
    friend bool operator==(const BodySettings&, const BodySettings&) = default;
};

struct BodyState {
    Impl* impl = nullptr;
    Rigidbody* component = nullptr;
    SceneObject* object = nullptr;
    std::uint64_t id = 0;
    std::size_t slot = 0;  // index in Impl::bodies

    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderState*> solids;    // the body's solid colliders
    std::vector<ColliderState*> children;  // what the compound holds, in child order
    std::vector<ColliderState*> triggers;

    BodySettings applied;
    float drag = -1.0f, angularDrag = -1.0f;  // as applied; -1 before the first sync
    double dampedFor = 0.0;                   // the tick length the damping was set for
    int constraints = -1;
    glm::vec3 com{0.0f};  // the body frame's origin in the object's frame

    bool inWorld = false;
    bool dirty = true;    // rebuild shape and mass before the next step
    bool placed = false;  // has taken its pose from the transform
    bool moved = false;   // a move ran this tick: write the pose back
    bool wasActive = false;
    Pose lastPose;  // the transform's pose at the last sync or write-back
    std::optional<glm::vec3> movePosition;
    std::optional<glm::quat> moveRotation;
    glm::vec3 preStepVelocity{0.0f};

    bool kinematic() const { return applied.kinematic; }
    // The object's world pose as Bullet holds it.
    Pose objectPose() const;
};

struct JointSettings {
    bool enableCollision = false;
    float breakForce = 0.0f;
    bool useLimits = false;
    float minAngle = 0.0f, maxAngle = 0.0f;
    float swingLimit = 0.0f;
    friend bool operator==(const JointSettings&, const JointSettings&) = default;
};

struct JointState {
    Impl* impl = nullptr;
    Joint* component = nullptr;
    std::size_t slot = 0;

    std::unique_ptr<btTypedConstraint> constraint;
    BodyState* a = nullptr;  // the bodies the constraint holds (b: none for the world)
    BodyState* b = nullptr;
    JointSettings applied;

    // The connection the frames were taken for: body component ids (0: the world).
    bool framed = false;
    std::uint64_t framedA = 0, framedB = 0;
    glm::vec3 framedAnchor{0.0f}, framedAxis{0.0f};
    Pose frameA;  // the joint frame in A's object frame
    Pose frameB;  // in B's object frame, or in the world
};

// One side of a touching pair.
struct ContactSide {
    std::uint64_t collider = 0;
    std::uint64_t object = 0;
    std::uint64_t bodyObject = 0;  // 0: static
    glm::vec3 velocity{0.0f};
};

// A pair of colliders in contact; side 0 has the lower collider id.
struct ContactRecord {
    ContactSide side[2];
    bool trigger = false;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // from side 1 towards side 0
    float distance = 0.0f;

    bool sameKey(const ContactRecord& o) const {
        return side[0].collider == o.side[0].collider && side[1].collider == o.side[1].collider &&
               trigger == o.trigger;
    }
    bool keyBefore(const ContactRecord& o) const {
        if (side[0].collider != o.side[0].collider) return side[0].collider < o.side[0].collider;
        if (side[1].collider != o.side[1].collider) return side[1].collider < o.side[1].collider;
        return trigger < o.trigger;
    }
};

// Keeps pairs out of the broadphase that can never produce contacts: two colliders of one body,
// two static colliders, solids of two non-dynamic sides, bodies a joint keeps apart.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct RayHitRecord {
    ColliderState* collider = nullptr;
    float distance = 0.0f;  // metres from the ray's origin
    glm::vec3 normal{0.0f};
};

struct Impl {
    explicit Impl(World& world);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    World& world;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    PairFilter filter;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};

    std::vector<std::unique_ptr<BodyState>> bodies;
    std::unordered_map<const SceneObject*, BodyState*> bodyByObject;
    std::vector<std::unique_ptr<ColliderState>> colliders;
    std::vector<std::unique_ptr<JointState>> joints;
    std::vector<ContactRecord> touching;  // after the last tick, in key order
    std::uint64_t bodiesSerial = 1;       // changes whenever a body joins or leaves
    std::int64_t ticks = 0;
    double stepSeconds = 0.02;

    // ---- membership (physics_sync.cpp) ----
    void attach(Rigidbody& component);
    // handOver: let a second Rigidbody waiting on the object take over (not while it is torn
    // down).
    void detach(BodyState& body, bool handOver = true);
    void attach(Collider& component);
    void detach(ColliderState& collider);
    void attach(Joint& component);
    void detach(JointState& joint);

    // ---- sync (physics_sync.cpp) ----
    void sync();
    void syncColliders();
    void syncBodies();
    void syncPoses();
    void syncJoints();
    BodyState* ownerOf(const SceneObject& object) const;
    void place(ColliderState& c, Role role, BodyState* owner);
    void unplace(ColliderState& c);
    void removeSolid(BodyState& body, ColliderState& c);
    void rebuild(BodyState& body);
    void setBodyPose(BodyState& body, const Pose& pose, bool zeroVelocity);
    void placeTriggers(BodyState& body);
    void captureFrames(JointState& joint, BodyState& a, BodyState* b);
    void connect(JointState& joint, BodyState& a, BodyState* b, const JointSettings& settings);
    void release(JointState& joint);
    void releaseJointsOf(const BodyState& body);
    void forgetFramesOf(const BodyState& body);

    // ---- a tick (physics_world.cpp) ----
    void tick(double dt);
    void breakJoints();
    void writeBack();
    void teleport(SceneObject& object);

    // ---- contacts (physics_contacts.cpp) ----
    void updateContacts();
    // Sends one pair's contact to both sides; false when it reached no one.
    bool deliver(const ContactRecord& record, bool enter, bool exit);

    // ---- rays (physics_query.cpp) ----
    // Hits along origin + direction * [0, length] (direction unit); only the nearest unless all.
    std::vector<RayHitRecord> castRay(glm::vec3 origin, glm::vec3 direction, float length,
                                      const RayQuery& query, bool all);
};

// Friend access of the module's code to the components' private links.
struct Access {
    static Impl& impl(PhysicsWorld& physics) { return *physics.impl_; }
    static const Impl& impl(const PhysicsWorld& physics) { return *physics.impl_; }
    static BodyState*& state(Rigidbody& r) { return r.state_; }
    static BodyState* state(const Rigidbody& r) { return r.state_; }
    static ColliderState*& state(Collider& c) { return c.state_; }
    static ColliderState* state(const Collider& c) { return c.state_; }
    static JointState*& state(Joint& j) { return j.state_; }
    static JointState* state(const Joint& j) { return j.state_; }
    static glm::vec3& pendingVelocity(Rigidbody& r) { return r.pendingVelocity_; }
    static glm::vec3& pendingAngularVelocity(Rigidbody& r) { return r.pendingAngularVelocity_; }
    static void markBroken(Joint& j) { j.broken_ = true; }
};

// The World's physics implementation (made on first use).
Impl& implOf(World& world);

// The shape's world transform as Bullet holds it.
btTransform worldTransformOf(const ColliderState& c);
// The collider behind a Bullet collision object (and compound child), or nullptr for objects the
// engine does not own.
ColliderState* colliderOf(const btCollisionObject* object, int childIndex);

}  // namespace furrow::physics_detail
