// Keeping Bullet in line with the physics components: who is in the simulation, which body each
// collider belongs to, shapes, mass, settings, poses read from transforms, and joints.
#include "engine/physics/physics_internal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

namespace furrow::physics_detail {

namespace {

// Bodies and single collider objects are all added with this same pair, so Bullet's group filter
// alone does not keep them apart.
constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kMask = btBroadphaseProxy::AllFilter;
constexpr float kMaxBoxMargin = 0.04f;

// Removes in constant time by moving the last state into the gap, so list order is not kept.
// Taking slot 1 out of four moves the state at 3 to 1 and rewrites its slot, which must equal its
// index. The removed state is destroyed here, so references to it end with this call.
template <class State>
void removeSlot(std::vector<std::unique_ptr<State>>& list, std::size_t slot) {
    if (slot + 1 != list.size()) {
        std::swap(list[slot], list.back());
        list[slot]->slot = slot;
    }
    list.pop_back();
}

// Unlike removeSlot, this keeps the order of the rest and destroys nothing: these lists hold plain
// pointers to states owned elsewhere.
template <class T>
void eraseValue(std::vector<T*>& list, T* value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Infinite and NaN values become the minimum too, so bad data still gives a shape of finite size.
float extent(float x) {
    return std::isfinite(x) ? std::max(x, kMinExtent) : kMinExtent;
}

glm::mat4 localMatrix(const Transform& t) {
    return glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
           glm::scale(glm::mat4(1.0f), t.localScale());
}

// Lengths carry no sign, so a mirrored object gets the same size as its unmirrored twin.
glm::vec3 columnScale(const glm::mat4& m) {
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
            glm::length(glm::vec3(m[2]))};
}

// The collider object's frame in the body object's unscaled frame: the body's scale, then the
// local transforms from the body down to the collider. Built from local values only, so it stays
// bit for bit the same while the body moves.
void relativeFrame(const SceneObject& object, const SceneObject& bodyObject, glm::mat4& m,
                   glm::quat& q) {
    // The matrix carries scale and places the centre; the quaternion gathers the rotations alone,
    // so no scale has to be divided out to get the orientation.
    m = glm::mat4(1.0f);
    q = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // Walks upward, putting each parent in front of what is gathered so far. For a collider on the
    // body object itself the loop does not run, and just the body's scale remains.
    for (const SceneObject* o = &object; o && o != &bodyObject; o = o->parent()) {
        m = localMatrix(o->transform()) * m;
        q = o->transform().localRotation() * q;
    }
    m = glm::scale(glm::mat4(1.0f), bodyObject.transform().lossyScale()) * m;
}

// The Bullet size of a collider under a scale. `problem` tells what was wrong with the data.
ShapeSize scaledSize(const ColliderGeometry& g, glm::vec3 scale, std::string& problem) {
    using Kind = ColliderGeometry::Kind;
    // A negative scale mirrors, which leaves the size of a box, sphere or capsule as it is.
    scale = glm::abs(scale);
    if (!isFinite(scale)) {
        problem = "its object's scale is not finite";
        scale = glm::vec3(1.0f);
    }
    ShapeSize s;
    s.kind = g.kind;
    switch (g.kind) {
        case Kind::Box: {
            if (!isFinite(g.size) || g.size.x < 0 || g.size.y < 0 || g.size.z < 0)
                problem = "size must be finite and not negative";
            // Bullet wants half extents: size (2,1,1) under scale (1,3,1) gives (1, 1.5, 0.5). A
            // size reported as bad still goes through extent, so a usable box comes out.
            glm::vec3 half = 0.5f * glm::abs(g.size) * scale;
            s.dims = {extent(half.x), extent(half.y), extent(half.z)};
            break;
        }
        case Kind::Sphere: {
            if (!std::isfinite(g.radius) || g.radius < 0)
                problem = "radius must be finite and not negative";
            // A sphere cannot become an ellipsoid, so the largest axis scale is used: radius 0.5
            // under (1,2,3) becomes 1.5.
            s.dims.x = extent(std::fabs(g.radius) * std::max({scale.x, scale.y, scale.z}));
            break;
        }
        case Kind::Capsule: {
            int axis = g.axis;
            if (axis < 0 || axis > 2) {
                problem = "direction must be 0 (x), 1 (y) or 2 (z)";
                axis = 1;
            }
            if (!std::isfinite(g.radius) || g.radius < 0 || !std::isfinite(g.height) ||
                g.height < 0)
                problem = "radius and height must be finite and not negative";
            // The two axes across the capsule: for axis 1 these are z and x. The larger one scales
            // the radius, as with a sphere.
            float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            float radius = extent(std::fabs(g.radius) * across);
            float halfLength = 0.5f * std::fabs(g.height) * scale[axis];
            // Makes a height that is not finite fall back to a plain ball of the radius.
            if (!std::isfinite(halfLength)) halfLength = radius;
            // The height includes both caps, so the radius comes off the half length: height 2 and
            // radius 0.5 leave a straight half of 0.5. A height below the diameter gives 0, which
            // is a sphere.
            s.dims = {radius, std::max(halfLength, radius) - radius, 0.0f};
            s.axis = axis;
            break;
        }
    }
    return s;
}

std::unique_ptr<btCollisionShape> makeShape(const ShapeSize& s) {
    using Kind = ColliderGeometry::Kind;
    switch (s.kind) {
        case Kind::Box: {
            auto box = std::make_unique<btBoxShape>(furrow::toBullet(s.dims));
            // Keep the rounded margin well inside thin boxes.
            float smallest = std::min({s.dims.x, s.dims.y, s.dims.z});
            // The margin lies within the half extents, so the outer size stays. A box with a
            // smallest half extent of 0.02 gets 0.01; from 0.08 upward the cap of 0.04 applies.
            box->setMargin(std::min(kMaxBoxMargin, 0.5f * smallest));
            return box;
        }
        case Kind::Sphere:
            return std::make_unique<btSphereShape>(s.dims.x);
        case Kind::Capsule: {
            // Bullet's capsule height is the distance between the cap centres, which is twice the
            // straight half kept in dims.y.
            float straight = 2.0f * s.dims.y;
            if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.dims.x, straight);
            if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.dims.x, straight);
            return std::make_unique<btCapsuleShape>(s.dims.x, straight);
        }
    }
    return nullptr;
}

// Works on the scaled half sizes, so a unit cube with halves of 0.5 gives 8 * 0.125 = 1. The
// capsule is its cylinder plus one whole ball from the two caps.
float volumeOf(const ShapeSize& s) {
    constexpr float pi = std::numbers::pi_v<float>;
    using Kind = ColliderGeometry::Kind;
    float r = s.dims.x;
    switch (s.kind) {
        case Kind::Box:
            return 8.0f * s.dims.x * s.dims.y * s.dims.z;
        case Kind::Sphere:
            return 4.0f / 3.0f * pi * r * r * r;
        case Kind::Capsule:
            return pi * r * r * 2.0f * s.dims.y + 4.0f / 3.0f * pi * r * r * r;
    }
    return 0.0f;
}

// The centre of mass is in the body object's frame, scale already applied; the inertia is taken
// about that centre along the same axes.
struct MassProps {
    glm::vec3 com{0.0f};
    btVector3 inertia{1.0f, 1.0f, 1.0f};
};

// Centre of mass and principal inertia of the body's solids, mass shared by volume. Products of
// inertia are dropped: the body frame keeps the object's axes.
MassProps massProps(const BodyState& b, const BodySettings& s) {
    MassProps mp;
    float total = 0.0f;
    glm::vec3 centroid(0.0f);
    for (const ColliderState* c : b.solids) {
        float v = volumeOf(c->size);
        total += v;
        // A centroid weighted by volume: volume 1 at x = 0 and volume 3 at x = 4 give 12 / 4 = 3.
        centroid += v * c->placement.position;
    }
    if (b.solids.empty() || total <= 0.0f) {
        mp.com = s.automaticCenterOfMass ? glm::vec3(0.0f) : s.centerOfMass;
        float i = 0.1f * s.mass;  // a half-metre ball of the body's mass
        mp.inertia = btVector3(i, i, i);
        return mp;
    }
    // A centre set by hand replaces the centroid, and the tensor below is then taken about that
    // point.
    mp.com = s.automaticCenterOfMass ? centroid / total : s.centerOfMass;
    glm::mat3 tensor(0.0f);
    for (const ColliderState* c : b.solids) {
        float share = s.mass * volumeOf(c->size) / total;
        btVector3 local;
        c->shape->calculateLocalInertia(share, local);
        glm::mat3 r = glm::mat3_cast(c->placement.rotation);
        glm::mat3 diagonal(0.0f);
        diagonal[0][0] = local.x();
        diagonal[1][1] = local.y();
        diagonal[2][2] = local.z();
        glm::vec3 d = c->placement.position - mp.com;
        // Turns the shape's own inertia into body axes and adds the parallel axis term for its
        // distance from the centre of mass. A share of 2 kg at d = (3,0,0) adds 2 * 9 = 18 about y
        // and z and nothing about x.
        tensor += r * diagonal * glm::transpose(r) +
                  share * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
    }
    // Bullet reads a zero inertia as an axis that cannot turn, so each value is kept above zero.
    constexpr float kMinInertia = 1e-6f;
    mp.inertia = btVector3(std::max(tensor[0][0], kMinInertia), std::max(tensor[1][1], kMinInertia),
                           std::max(tensor[2][2], kMinInertia));
    return mp;
}

// Bullet damps by (1 - d)^dt per step; drag here means v / (1 + drag * dt) per tick.
float bulletDamping(float drag, double dt) {
    // The negated test sends a NaN drag to zero as well, and a zero tick would divide by zero
    // below.
    if (!(drag > 0.0f) || dt <= 0.0) return 0.0f;
    // Solves (1 - d)^dt = 1 / (1 + drag * dt) for d. With drag 1 and dt 0.02 one tick keeps 0.9804
    // of the speed; raised to the 50th that is about 0.37, so d is about 0.63.
    double perTick = 1.0 / (1.0 + dt * drag);
    return static_cast<float>(std::clamp(1.0 - std::pow(perTick, 1.0 / dt), 0.0, 1.0));
}

// A set bit locks its axis with factor 0. With firstBit 1, constraints of 4 has bit 2 set, which
// is axis 1, so the result is (1, 0, 1).
btVector3 freeAxes(int constraints, int firstBit) {
    auto freeAxis = [&](int axis) {
        return (constraints & (1 << (firstBit + axis))) ? 0.0f : 1.0f;
    };
    return {freeAxis(0), freeAxis(1), freeAxis(2)};
}

int depthOf(const SceneObject& o) {
    int depth = 0;
    for (const SceneObject* p = o.parent(); p; p = p->parent()) ++depth;
    return depth;
}

}  // namespace

Pose transformPose(const SceneObject& object) {
    const Transform& t = object.transform();
    return {t.position(), t.rotation()};
}

// Bullet keeps a body's origin at its centre of mass, so the turned offset is taken off to get
// back to the object's origin. This is the reverse of setBodyPose, and both rely on b.com being
// the one the current compound was built with.
Pose BodyState::objectPose() const {
    const btTransform& t = body->getWorldTransform();
    glm::quat r = furrow::fromBullet(t.getRotation());
    return {furrow::fromBullet(t.getOrigin()) - r * com, r};
}

// Finds the pose by how the collider lives in Bullet. One with its own object has it there; a
// body's solid is the body transform times the same child offset that rebuild uses; otherwise the
// placement is taken as it stands.
btTransform worldTransformOf(const ColliderState& c) {
    if (c.single) return c.single->getWorldTransform();
    if (c.role == Role::BodySolid && c.owner) {
        Pose child{c.placement.position - c.owner->com, c.placement.rotation};
        return c.owner->body->getWorldTransform() * toBullet(child);
    }
    return toBullet(c.placement);
}

// Turns a Bullet object and child index into a collider. The user index must be checked before the
// cast, since it alone tells which state type the user pointer holds.
ColliderState* colliderOf(const btCollisionObject* object, int childIndex) {
    if (object->getUserIndex() == kColliderTag)
        return static_cast<ColliderState*>(object->getUserPointer());
    if (object->getUserIndex() != kBodyTag) return nullptr;
    auto* body = static_cast<BodyState*>(object->getUserPointer());
    // The children list mirrors the compound's child order, so the index Bullet reports picks the
    // collider. A negative or too large index gives null.
    if (childIndex < 0 || static_cast<std::size_t>(childIndex) >= body->children.size())
        return nullptr;
    return body->children[static_cast<std::size_t>(childIndex)];
}

// ---- membership ----

void Impl::attach(Rigidbody& r) {
    if (Access::state(r)) return;
    // Reserves the map entry first: one body per object, and the first to come keeps it. A
    // component turned away has no state, so a later attach can try again.
    auto [slot, fresh] = bodyByObject.try_emplace(&r.object(), nullptr);
    if (!fresh) {
        world.reportError(
            physics_errc::kTwoBodies,
            r.describe() + ": the object already has a Rigidbody; this one waits until it goes");
        return;
    }
    // Makes each collider look changed to the next syncColliders, so that those at or below this
    // object find their new owner.
    ++bodiesSerial;
    auto b = std::make_unique<BodyState>();
    b->impl = this;
    b->component = &r;
    b->object = &r.object();
    b->id = r.id();
    b->slot = bodies.size();
    // The empty compound and unit mass are placeholders. The body is not added to the simulation
    // here; syncBodies rebuilds it with real values first.
    b->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b->compound.get(),
                                                  btVector3(1.0f, 1.0f, 1.0f));
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserIndex(kBodyTag);
    b->body->setUserPointer(b.get());
    // A body must be slower than 0.1 m/s and 0.1 rad/s before Bullet may let it fall asleep.
    b->body->setSleepingThresholds(0.1f, 0.1f);
    // Velocities set while the component had no body start the new one, and are then zeroed so
    // that a later attach does not apply them again.
    b->body->setLinearVelocity(furrow::toBullet(Access::pendingVelocity(r)));
    b->body->setAngularVelocity(furrow::toBullet(Access::pendingAngularVelocity(r)));
    Access::pendingVelocity(r) = glm::vec3(0.0f);
    Access::pendingAngularVelocity(r) = glm::vec3(0.0f);
    slot->second = b.get();
    Access::state(r) = b.get();
    // Raw pointers to the state were handed out above; they stay good because the move changes the
    // owner, not the heap address.
    bodies.push_back(std::move(b));
}

void Impl::detach(BodyState& b, bool handOver) {
    // Constraints point at the Bullet body, so they go first. The stored joint frames are
    // forgotten too, since they describe poses against this body.
    releaseJointsOf(b);
    forgetFramesOf(b);
    if (b.inWorld) dynamics.removeRigidBody(b.body.get());
    // The solids just lose their owner and keep their shapes. With role None they count as
    // changed, so the next syncColliders gives them a new place.
    for (ColliderState* c : b.solids) {
        c->role = Role::None;
        c->owner = nullptr;
    }
    // The work of unplace is repeated here because unplace erases from b.triggers, the very list
    // this loop walks.
    for (ColliderState* c : b.triggers) {
        dynamics.removeCollisionObject(c->single.get());
        c->single.reset();
        c->role = Role::None;
        c->owner = nullptr;
    }
    // Must come before the hand-over below, or attach would find the object still taken and turn
    // the waiting component away.
    bodyByObject.erase(b.object);
    ++bodiesSerial;
    // These references are taken now because removeSlot destroys b, and the hand-over still needs
    // the component and its object.
    Rigidbody& leaving = *b.component;
    SceneObject& object = *b.object;
    Access::state(leaving) = nullptr;
    removeSlot(bodies, b.slot);
    if (!handOver) return;
    // A second Rigidbody that waited on this object takes over.
    for (Rigidbody* other : object.getComponents<Rigidbody>()) {
        if (other == &leaving || Access::state(*other) || !other->isActiveAndEnabled()) continue;
        attach(*other);
        break;
    }
}

// Registers the component and nothing more; its shape, role and Bullet object come with the next
// syncColliders.
void Impl::attach(Collider& component) {
    if (Access::state(component)) return;
    auto c = std::make_unique<ColliderState>();
    c->impl = this;
    c->component = &component;
    c->object = &component.object();
    c->id = component.id();
    c->slot = colliders.size();
    Access::state(component) = c.get();
    colliders.push_back(std::move(c));
}

void Impl::detach(ColliderState& c) {
    // Takes the collider out of its body or the world while its state still exists; removeSlot
    // then frees the shape along with the state.
    unplace(c);
    Access::state(*c.component) = nullptr;
    removeSlot(colliders, c.slot);
}

// The constraint is not made here: syncJoints does that once the bodies are in the simulation.
void Impl::attach(Joint& component) {
    if (Access::state(component)) return;
    auto j = std::make_unique<JointState>();
    j->impl = this;
    j->component = &component;
    j->slot = joints.size();
    Access::state(component) = j.get();
    joints.push_back(std::move(j));
}

void Impl::detach(JointState& j) {
    release(j);
    Access::state(*j.component) = nullptr;
    removeSlot(joints, j.slot);
}

// ---- colliders ----

BodyState* Impl::ownerOf(const SceneObject& object) const {
    // The search starts at the object itself, so a body on the same object wins over one further
    // up. Null means no body above, which makes the collider static.
    for (const SceneObject* o = &object; o; o = o->parent()) {
        auto it = bodyByObject.find(o);
        if (it != bodyByObject.end()) return it->second;
    }
    return nullptr;
}

namespace {

// What a collider should be according to its component and hierarchy, worked out afresh so that
// syncColliders can compare it with what Bullet holds.
struct Desired {
    Role role = Role::None;
    BodyState* owner = nullptr;
    ShapeSize size;
    Pose placement;
};

Desired desire(const Impl& impl, const ColliderState& c) {
    const Collider& component = *c.component;
    Desired d;
    d.owner = impl.ownerOf(*c.object);
    bool trigger = component.isTrigger;
    if (d.owner)
        d.role = trigger ? Role::BodyTrigger : Role::BodySolid;
    else
        d.role = trigger ? Role::StaticTrigger : Role::StaticSolid;
    ColliderGeometry g = component.geometry();
    glm::mat4 m;
    glm::quat q;
    // With an owner the placement is in the body's frame; without one it is in world space. The
    // users of placement tell the two apart by role.
    if (d.owner) {
        relativeFrame(*c.object, *d.owner->object, m, q);
    } else {
        m = c.object->transform().localToWorld();
        q = c.object->transform().rotation();
    }
    std::string problem;
    d.size = scaledSize(g, columnScale(m), problem);
    // The error is reported but the collider goes on with the repaired size from scaledSize.
    if (!problem.empty())
        impl.world.reportError(physics_errc::kBadShape, component.describe() + ": " + problem);
    // The centre goes through the full matrix, so scale moves it as well: a centre 1 m out under
    // scale 2 lands 2 m out.
    d.placement = {glm::vec3(m * glm::vec4(g.center, 1.0f)), glm::normalize(q)};
    return d;
}

// Whether nothing the collider's placement was computed from has changed: its geometry and flag,
// the bodies in the simulation, and the local values of its object and ancestors. Above its
// body only the scales count: the body's own motion does not move it within the body.
bool unchanged(const ColliderState& c, std::uint64_t bodiesSerial) {
    // A different serial means bodies came or went, so the owner may be another one even if the
    // transforms stand still.
    if (c.role == Role::None || c.bodiesSerial != bodiesSerial) return false;
    if (c.wantsTrigger != c.component->isTrigger || !(c.geometry == c.component->geometry()))
        return false;
    const SceneObject* ownerObject = c.owner ? c.owner->object : nullptr;
    bool aboveOwner = false;
    std::size_t i = 0;
    for (const SceneObject* o = c.object; o; o = o->parent(), ++i) {
        // Comparing the objects as well as their values catches a collider whose object or
        // ancestor was given another parent.
        if (i >= c.chain.size() || c.chain[i].object != o) return false;
        const Transform& t = o->transform();
        // Becomes true at the body's own object, so the body's own position and rotation are left
        // out too. Without an owner it stays false and the whole chain counts.
        aboveOwner = aboveOwner || o == ownerObject;
        if (t.localScale() != c.chain[i].scale) return false;
        if (!aboveOwner &&
            (t.localPosition() != c.chain[i].position || t.localRotation() != c.chain[i].rotation))
            return false;
    }
    // A current chain shorter than the remembered one means an ancestor was removed.
    return i == c.chain.size();
}

// Stores just what unchanged compares, from the collider's object up to the root. Something new
// that feeds into desire must be added to both, or edits to it go unnoticed.
void remember(ColliderState& c, std::uint64_t bodiesSerial) {
    c.bodiesSerial = bodiesSerial;
    c.wantsTrigger = c.component->isTrigger;
    c.geometry = c.component->geometry();
    c.chain.clear();
    for (const SceneObject* o = c.object; o; o = o->parent()) {
        const Transform& t = o->transform();
        c.chain.push_back({o, t.localPosition(), t.localRotation(), t.localScale()});
    }
}

}  // namespace

void Impl::syncColliders() {
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        ColliderState& c = *colliders[i];
        if (unchanged(c, bodiesSerial)) continue;
        Desired d = desire(*this, c);
        // Taken out of the simulation without being remembered: role None makes the next sync look
        // at it again, so it returns once the pose is finite.
        if (!isFinite(d.placement)) {
            reportNotFinite(*c.component, "its object's pose");
            unplace(c);
            continue;
        }
        bool reshape = !c.hasShape || !(d.size == c.size);
        if (reshape || d.role != c.role || d.owner != c.owner) {
            // The old place must be undone before the shape is replaced, since the Bullet object
            // or the compound still points at the old shape.
            unplace(c);
            if (reshape) {
                c.shape = makeShape(d.size);
                // removeSolid reads this pointer to find the collider behind each child of a
                // compound.
                c.shape->setUserPointer(&c);
                c.size = d.size;
                c.hasShape = true;
            }
            // Must be set before place, which reads it to pose the new object.
            c.placement = d.placement;
            place(c, d.role, d.owner);
        } else if (!(d.placement == c.placement)) {
            c.placement = d.placement;
            if (c.role == Role::BodySolid) {
                // The offset is built into the compound and the mass properties, so the body has
                // to be rebuilt.
                c.owner->dirty = true;
            } else if (c.role != Role::BodyTrigger) {
                // A static object does not move with the step, so its transform and its broadphase
                // box are updated by hand. Body triggers are left out here because syncPoses
                // places them after their body.
                c.single->setWorldTransform(toBullet(c.placement));
                dynamics.updateSingleAabb(c.single.get());
            }
        }
        remember(c, bodiesSerial);
    }
}

// The collider must be unplaced and already have a shape and placement. A solid just joins its
// body's list and enters Bullet with the next rebuild; the other roles get a collision object of
// their own.
void Impl::place(ColliderState& c, Role role, BodyState* owner) {
    c.role = role;
    c.owner = owner;
    if (role == Role::BodySolid) {
        owner->solids.push_back(&c);
        owner->dirty = true;
        return;
    }
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(c.shape.get());
    object->setUserIndex(kColliderTag);
    object->setUserPointer(&c);
    // A body's trigger is kinematic because placeTriggers moves it along with the body.
    int flags = role == Role::BodyTrigger ? btCollisionObject::CF_KINEMATIC_OBJECT
                                          : btCollisionObject::CF_STATIC_OBJECT;
    if (c.trigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    Pose pose = c.placement;
    if (role == Role::BodyTrigger) {
        // A body not yet placed has no meaningful Bullet pose, so the object's transform stands in
        // for it.
        Pose base = owner->placed ? owner->objectPose() : transformPose(*owner->object);
        pose = compose(base, c.placement);
        owner->triggers.push_back(&c);
    }
    object->setWorldTransform(toBullet(pose));
    dynamics.addCollisionObject(object.get(), kGroup, kMask);
    // Static shapes never move by themselves: asleep, they cost nothing per step.
    object->forceActivationState(role == Role::BodyTrigger ? DISABLE_DEACTIVATION
                                                           : ISLAND_SLEEPING);
    c.single = std::move(object);
}

// Undoes place and may be called twice, since role None returns at once. The shape stays with the
// collider, so a change of role or owner can use it again.
void Impl::unplace(ColliderState& c) {
    switch (c.role) {
        case Role::None:
            return;
        case Role::BodySolid:
            removeSolid(*c.owner, c);
            break;
        case Role::BodyTrigger:
            eraseValue(c.owner->triggers, &c);
            [[fallthrough]];
        case Role::StaticSolid:
        case Role::StaticTrigger:
            dynamics.removeCollisionObject(c.single.get());
            c.single.reset();
            break;
    }
    c.role = Role::None;
    c.owner = nullptr;
}

void Impl::removeSolid(BodyState& b, ColliderState& c) {
    eraseValue(b.solids, &c);
    b.dirty = true;
    // A solid added since the last rebuild is not in the compound yet, so leaving the list was
    // enough.
    if (std::find(b.children.begin(), b.children.end(), &c) == b.children.end()) return;
    // Take the shape out now so the compound never holds a shape that is gone; the child order
    // changes, so read it back for contacts and rays until the body is rebuilt.
    b.compound->removeChildShape(c.shape.get());
    b.children.clear();
    for (int i = 0; i < b.compound->getNumChildShapes(); ++i)
        b.children.push_back(
            static_cast<ColliderState*>(b.compound->getChildShape(i)->getUserPointer()));
}

// ---- bodies ----

namespace {

// Reads the component into plain values that can be compared with those last applied. A small
// positive mass is raised to the minimum silently; zero, negative and non-finite ones are reported
// as well.
BodySettings settingsOf(const Impl& impl, const BodyState& b) {
    const Rigidbody& r = *b.component;
    BodySettings s;
    s.kinematic = r.isKinematic;
    s.useGravity = r.useGravity;
    s.automaticCenterOfMass = r.automaticCenterOfMass;
    s.mass = std::max(r.mass, kMinMass);
    if (!std::isfinite(r.mass) || r.mass <= 0.0f) {
        impl.world.reportError(physics_errc::kBadMass,
                               r.describe() + ": mass must be above zero, got " +
                                   std::to_string(r.mass) + "; using " + std::to_string(kMinMass));
        s.mass = kMinMass;
    }
    // Scaled to match the collider placements, which carry the body's scale. In automatic mode the
    // field is not copied, so editing an unused centre causes no rebuild.
    if (!s.automaticCenterOfMass)
        s.centerOfMass = r.centerOfMass * b.object->transform().lossyScale();
    return s;
}

}  // namespace

void Impl::syncBodies() {
    for (auto& owned : bodies) {
        BodyState& b = *owned;
        BodySettings s = settingsOf(*this, b);
        // Catches changed settings and new bodies. Collider changes have already set dirty in
        // syncColliders, which must therefore run first.
        if (!(s == b.applied) || !b.inWorld) b.dirty = true;
        // Just a body's first placement reads the transform; afterwards rebuild takes the pose
        // from Bullet, so a bad transform does not stop it.
        if (!b.placed && !isFinite(transformPose(*b.object))) {
            reportNotFinite(*b.component, "its object's pose");
            continue;
        }
        if (b.dirty) rebuild(b);
        const Rigidbody& r = *b.component;
        // The converted damping depends on the tick length, so a new stepSeconds means converting
        // again even if the drags are the same.
        if (r.drag != b.drag || r.angularDrag != b.angularDrag || stepSeconds != b.dampedFor) {
            b.drag = r.drag;
            b.angularDrag = r.angularDrag;
            b.dampedFor = stepSeconds;
            b.body->setDamping(bulletDamping(r.drag, stepSeconds),
                               bulletDamping(r.angularDrag, stepSeconds));
        }
        if (r.constraints != b.constraints) {
            b.constraints = r.constraints;
            // Bits 1 to 3 lock movement along x, y and z; bits 4 to 6 lock turning about them.
            b.body->setLinearFactor(freeAxes(r.constraints, 1));
            b.body->setAngularFactor(freeAxes(r.constraints, 4));
        }
    }
}

void Impl::rebuild(BodyState& b) {
    // Runs while the body is still in the world, because release needs the broadphase handles.
    // syncJoints connects the joints again later from their stored frames.
    releaseJointsOf(b);
    if (b.inWorld) {
        dynamics.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    // Must be read before b.com is replaced below: objectPose undoes the old centre of mass, and
    // mixing in the new one would shift the object.
    Pose pose = b.placed ? b.objectPose() : transformPose(*b.object);
    BodySettings s = settingsOf(*this, b);
    MassProps mp = massProps(b, s);

    auto compound = std::make_unique<btCompoundShape>();
    for (ColliderState* c : b.solids) {
        // Shifts each child so that the centre of mass lies at the compound's origin: with the
        // centre at x = 1, a collider at x = 3 becomes a child at x = 2.
        Pose child{c->placement.position - mp.com, c->placement.rotation};
        compound->addChildShape(toBullet(child), c->shape.get());
    }
    // The body is pointed at the new compound before the old one is destroyed by the move below.
    b.body->setCollisionShape(compound.get());
    b.compound = std::move(compound);
    // The same order as the addChildShape calls, which lets a child index from Bullet pick the
    // right collider.
    b.children = b.solids;

    btRigidBody& body = *b.body;
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (s.kinematic) {
        body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        body.setMassProps(s.mass, mp.inertia);
    }
    // setMassProps marks a massless body static; a kinematic one is not.
    body.setCollisionFlags(flags);
    body.updateInertiaTensor();
    // Adding a body to the world would otherwise give it the world's gravity, even with useGravity
    // off.
    body.setFlags(s.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    b.applied = s;
    b.com = mp.com;
    // Called with inWorld still false, so it sets the transforms and leaves the broadphase to
    // addRigidBody. The velocity is kept, so a moving body goes on moving through a rebuild.
    setBodyPose(b, pose, false);
    dynamics.addRigidBody(&body, kGroup, kMask);
    body.setGravity(s.useGravity ? dynamics.getGravity() : btVector3(0.0f, 0.0f, 0.0f));
    if (s.kinematic) {
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // Forced, because the plain setter does not leave DISABLE_DEACTIVATION, which a body that
        // was kinematic before still carries.
        body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    b.inWorld = true;
    b.dirty = false;
    if (!b.placed) {
        b.placed = true;
        // Without this the first syncPoses would compare against an unset pose and take the start
        // for a teleport.
        b.lastPose = pose;
    }
}

void Impl::setBodyPose(BodyState& b, const Pose& pose, bool zeroVelocity) {
    btRigidBody& body = *b.body;
    // Takes the object's pose and gives Bullet the centre of mass: with com (0,1,0) and no
    // rotation, an object at the origin puts the body at (0,1,0).
    btTransform t = toBullet(Pose{pose.position + pose.rotation * b.com, pose.rotation});
    body.setWorldTransform(t);
    // Moving the interpolation transform as well makes this a jump: Bullet derives a kinematic
    // body's velocity from the gap between the two.
    body.setInterpolationWorldTransform(t);
    if (zeroVelocity) {
        body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body.clearForces();
    }
    body.setInterpolationLinearVelocity(body.getLinearVelocity());
    body.setInterpolationAngularVelocity(body.getAngularVelocity());
    if (!b.inWorld) return;
    if (!b.kinematic()) body.activate(true);
    dynamics.updateSingleAabb(&body);
}

// Solids travel inside the compound, but triggers are separate objects, so they must be moved
// again whenever the body's pose has changed.
void Impl::placeTriggers(BodyState& b) {
    if (b.triggers.empty()) return;
    Pose base = b.objectPose();
    for (ColliderState* c : b.triggers) {
        c->single->setWorldTransform(toBullet(compose(base, c->placement)));
        dynamics.updateSingleAabb(c->single.get());
    }
}

void Impl::syncPoses() {
    for (auto& owned : bodies) {
        BodyState& b = *owned;
        if (!b.inWorld) continue;
        // A transform set by the game is a teleport; a kinematic body has no velocity from it.
        Pose now = transformPose(*b.object);
        if (!isFinite(now)) {
            reportNotFinite(*b.component, "its object's pose");
        } else if (!(now == b.lastPose)) {
            // A kinematic body also loses its velocity here, while a dynamic one keeps it through
            // the jump.
            setBodyPose(b, now, b.kinematic());
            b.lastPose = now;
        }
        // Handled after a teleport, so a request for just a position keeps the rotation the
        // teleport has set, and the other way round.
        if (b.movePosition || b.moveRotation) {
            Pose current = b.objectPose();
            Pose target{b.movePosition.value_or(current.position),
                        b.moveRotation.value_or(current.rotation)};
            // Each request counts once; left in place it would pull the body back on the next
            // sync.
            b.movePosition.reset();
            b.moveRotation.reset();
            if (b.kinematic()) {
                // The world transform alone: the step derives the velocity of the move.
                b.body->setWorldTransform(
                    toBullet(Pose{target.position + target.rotation * b.com, target.rotation}));
                dynamics.updateSingleAabb(b.body.get());
            } else {
                setBodyPose(b, target, false);
            }
            // Makes writeBack copy the pose to the transform even if the body is kinematic or
            // asleep.
            b.moved = true;
        }
        // Bullet's factors hold back forces and impulses but not a velocity set directly, so the
        // locked parts are zeroed here before the step.
        if (b.constraints > 0 && !b.kinematic()) {
            b.body->setLinearVelocity(b.body->getLinearVelocity() * b.body->getLinearFactor());
            b.body->setAngularVelocity(b.body->getAngularVelocity() * b.body->getAngularFactor());
        }
        placeTriggers(b);
    }
}

void Impl::writeBack() {
    std::vector<std::pair<int, BodyState*>> order;
    for (auto& owned : bodies) {
        BodyState& b = *owned;
        if (!b.inWorld) continue;
        // wasActive keeps in a body that is no longer active, so its last movement still reaches
        // the transform. Kinematic bodies are written just when a requested move was applied.
        bool moving = !b.kinematic() && (b.wasActive || b.body->isActive());
        if (moving || b.moved) order.emplace_back(depthOf(*b.object), &b);
    }
    // Parents first: a child's local pose is taken against its parent's new pose.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [depth, b] : order) {
        Pose pose = b->objectPose();
        b->object->transform().setPositionAndRotation(pose.position, pose.rotation);
        // Read back from the transform instead of copied from pose: the trip through local values
        // can round, and syncPoses would take the difference for a teleport.
        b->lastPose = transformPose(*b->object);
        b->moved = false;
        placeTriggers(*b);
    }
}

// ---- joints ----

namespace {

JointSettings settingsOf(const Joint& j) {
    JointSettings s;
    s.enableCollision = j.enableCollision;
    s.breakForce = j.breakForce;
    // Other joints keep the default limits, so these fields do not differ between two reads of a
    // fixed joint and cause no reconnect.
    if (const auto* hinge = dynamic_cast<const HingeJoint*>(&j)) {
        s.useLimits = hinge->useLimits;
        s.minAngle = hinge->minAngle;
        s.maxAngle = hinge->maxAngle;
        // A swing that is not finite becomes 0, which makes connect choose the plain hinge. The
        // cap of 80 degrees stays short of the 90 at which the middle Euler angle locks.
        float swing = std::isfinite(hinge->swingLimit) ? hinge->swingLimit : 0.0f;
        s.swingLimit = std::clamp(swing, 0.0f, 80.0f);
    }
    return s;
}

glm::vec3 hingeAxis(const Joint& j) {
    const auto* hinge = dynamic_cast<const HingeJoint*>(&j);
    // For a joint without an axis, z makes the rotation in captureFrames the identity, so the
    // joint frame is simply turned like the body.
    if (!hinge) return glm::vec3(0.0f, 0.0f, 1.0f);
    glm::vec3 axis = hinge->axis;
    float length = glm::length(axis);
    return std::isfinite(length) && length > 1e-6f ? axis / length : glm::vec3(1.0f, 0.0f, 0.0f);
}

}  // namespace

void Impl::syncJoints() {
    for (std::size_t i = 0; i < joints.size(); ++i) {
        JointState& js = *joints[i];
        Joint& j = *js.component;
        // A broken joint stays in the list but is not connected again.
        if (j.isBroken()) continue;
        auto own = bodyByObject.find(&j.object());
        // Just a body already in the simulation can be held, which is why syncBodies runs before
        // this.
        BodyState* a = own != bodyByObject.end() && own->second->inWorld ? own->second : nullptr;
        // A connected body that was destroyed leaves the joint holding nothing; none (never
        // set) holds to the world.
        std::uint64_t idB = j.connectedBody.id();
        Rigidbody* connected = j.connectedBody.get();
        BodyState* b = connected ? Access::state(*connected) : nullptr;
        if (b && !b->inWorld) b = nullptr;
        // A non-zero id without a live body is a connection that was lost or is not ready, and
        // must not turn into a hold on the world. A body cannot be joined to itself.
        bool ready = a && (idB == 0 || b) && a != b;
        // Between two bodies that never move by themselves there is nothing to hold.
        bool holds = ready && (!a->kinematic() || (b && !b->kinematic()));
        glm::vec3 axis = hingeAxis(j);
        // The frames fix the relative pose the joint will hold, so they are taken once and kept
        // until a body, the anchor or the axis changes. Taking them at each connect would make any
        // drift permanent.
        if (ready && (!js.framed || js.framedA != a->id || js.framedB != idB ||
                      js.framedAnchor != j.anchor || js.framedAxis != axis)) {
            release(js);
            captureFrames(js, *a, b);
        }
        JointSettings s = settingsOf(j);
        // Any difference from the live constraint drops it, and the next line builds a new one in
        // the same pass if there is still something to hold.
        if (js.constraint && (!holds || js.a != a || js.b != b || !(s == js.applied))) release(js);
        if (holds && !js.constraint) connect(js, *a, b, s);
    }
}

void Impl::captureFrames(JointState& js, BodyState& a, BodyState* b) {
    const Joint& j = *js.component;
    glm::vec3 axis = hingeAxis(j);
    Pose pa = a.objectPose();
    // Goes through the object's transform so that its scale counts, which the pose of the body
    // does not carry.
    glm::vec3 anchorWorld = a.object->transform().transformPoint(j.anchor);
    // The joint frame's z axis is the hinge axis.
    Pose frame{anchorWorld, pa.rotation * glm::rotation(glm::vec3(0.0f, 0.0f, 1.0f), axis)};
    // Stored against the object's origin and not the centre of mass, so a rebuild that moves the
    // centre leaves the frames valid. connect takes the current com off.
    js.frameA = compose(inverse(pa), frame);
    // Without a second body the frame stays in world space, which is where Bullet's fixed body
    // puts it.
    js.frameB = b ? compose(inverse(b->objectPose()), frame) : frame;
    js.framed = true;
    js.framedA = a.id;
    js.framedB = b ? b->id : 0;
    js.framedAnchor = j.anchor;
    js.framedAxis = axis;
}

void Impl::connect(JointState& js, BodyState& a, BodyState* b, const JointSettings& s) {
    btTransform frameA = toBullet(Pose{js.frameA.position - a.com, js.frameA.rotation});
    btTransform frameB =
        b ? toBullet(Pose{js.frameB.position - b->com, js.frameB.rotation}) : toBullet(js.frameB);
    // Bullet constraints take two bodies; its shared fixed body stands for the world.
    btRigidBody& other = b ? *b->body : btTypedConstraint::getFixedBody();
    std::unique_ptr<btTypedConstraint> c;
    if (dynamic_cast<const HingeJoint*>(js.component) && s.swingLimit > 0.0f) {
        // The frame's z is the hinge axis: x and y tip within the swing, z turns (free when its
        // lower limit is above its upper one). z comes last in the order, so a wide turn never
        // meets the Euler angles' lock.
        auto swinging = std::make_unique<btGeneric6DofSpring2Constraint>(*a.body, other, frameA,
                                                                         frameB, RO_XYZ);
        // Equal lower and upper limits of zero lock all three linear axes, so the anchors stay
        // together.
        swinging->setLinearLowerLimit(btVector3(0, 0, 0));
        swinging->setLinearUpperLimit(btVector3(0, 0, 0));
        btScalar tip = glm::radians(s.swingLimit);
        // A lower limit of 1 above an upper one of -1 is how this constraint marks an axis as
        // free.
        btScalar lo = s.useLimits ? glm::radians(s.minAngle) : btScalar(1);
        btScalar hi = s.useLimits ? glm::radians(s.maxAngle) : btScalar(-1);
        swinging->setAngularLowerLimit(btVector3(-tip, -tip, lo));
        swinging->setAngularUpperLimit(btVector3(tip, tip, hi));
        c = std::move(swinging);
    } else if (dynamic_cast<const HingeJoint*>(js.component)) {
        auto hinge = std::make_unique<btHingeConstraint>(*a.body, other, frameA, frameB);
        // Left without limits, the hinge turns freely.
        if (s.useLimits) hinge->setLimit(glm::radians(s.minAngle), glm::radians(s.maxAngle));
        c = std::move(hinge);
    } else {
        c = std::make_unique<btFixedConstraint>(*a.body, other, frameA, frameB);
    }
    // Bullet compares impulses, which are force times tick: 600 N at 0.02 s gives a threshold of
    // 12. An infinite or NaN force keeps Bullet's default, which does not break, and a negative
    // one counts as 0.
    if (std::isfinite(s.breakForce))
        c->setBreakingImpulseThreshold(
            static_cast<btScalar>(std::max(0.0f, s.breakForce) * stepSeconds));
    dynamics.addConstraint(c.get(), !s.enableCollision);
    // The two may already be a pair from before the joint; removing it drops their old contacts at
    // once. A joint to the world has no second body to pair with.
    if (!s.enableCollision && b) {
        btBroadphaseProxy* pa = a.body->getBroadphaseHandle();
        btBroadphaseProxy* pb = b->body->getBroadphaseHandle();
        if (pa && pb) dynamics.getPairCache()->removeOverlappingPair(pa, pb, &dispatcher);
    }
    js.constraint = std::move(c);
    js.a = &a;
    js.b = b;
    // Kept so that syncJoints can see changed settings, and so that release knows whether this
    // joint had switched collision off.
    js.applied = s;
}

void Impl::release(JointState& js) {
    if (js.constraint) {
        // Removed from the world before it is destroyed, since the world keeps a plain pointer to
        // it.
        dynamics.removeConstraint(js.constraint.get());
        js.constraint.reset();
        // Bodies the joint kept apart may touch again: let the broadphase see them.
        if (!js.applied.enableCollision && js.a && js.b && js.a->inWorld && js.b->inWorld) {
            btBroadphaseProxy* pa = js.a->body->getBroadphaseHandle();
            btBroadphaseProxy* pb = js.b->body->getBroadphaseHandle();
            // The pair is put back just when the boxes overlap now; otherwise the broadphase adds
            // it when the bodies meet.
            if (pa && pb &&
                TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax))
                dynamics.getPairCache()->addOverlappingPair(pa, pb);
        }
    }
    // Cleared even without a constraint, so a released joint does not point at a body that may
    // soon be destroyed. The frames are left alone and can be used for the next connect.
    js.a = nullptr;
    js.b = nullptr;
}

// Goes through all joints because a body keeps no list of its own, and checks both ends since it
// may be either one.
void Impl::releaseJointsOf(const BodyState& b) {
    for (auto& js : joints)
        if (js->a == &b || js->b == &b) release(*js);
}

// Marks the frames as not captured, so a later connection starts from the poses the bodies have
// then. It compares ids, which still work after release has cleared the pointers.
void Impl::forgetFramesOf(const BodyState& b) {
    for (auto& js : joints)
        if (js->framed && (js->framedA == b.id || js->framedB == b.id)) js->framed = false;
}

// ---- all of it ----

void Impl::sync() {
    // The order matters: colliders fill the bodies' lists and mark them dirty, bodies then get
    // their compound and centre of mass, poses put them in place, and joints take their frames
    // from bodies that are complete and placed.
    syncColliders();
    syncBodies();
    syncPoses();
    syncJoints();
}

}  // namespace furrow::physics_detail
