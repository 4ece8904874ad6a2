// The physics service: the Bullet world, the order of a tick, teleports, the pair filter and the
// Bullet access that services building on Bullet use.
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_access.h"
#include "engine/physics/physics_internal.h"

namespace furrow {

namespace physics_detail {

// ---- the pair filter ----

namespace {

// What the pair filter knows of one object. With ours set and body null it is a static collider;
// with ours false the other fields mean nothing.
struct Side {
    bool ours = false;
    const BodyState* body = nullptr;
    bool trigger = false;
    bool dynamic = false;
};

// The user index says which type the user pointer holds, so both must be set together on an object
// or the cast is wrong. An object with neither tag keeps ours false.
Side sideOf(const btCollisionObject* o) {
    Side s;
    if (o->getUserIndex() == kBodyTag) {
        const auto* b = static_cast<const BodyState*>(o->getUserPointer());
        s = {true, b, false, !b->kinematic()};
    } else if (o->getUserIndex() == kColliderTag) {
        const auto* c = static_cast<const ColliderState*>(o->getUserPointer());
        // dynamic stays false here even when the owner is a dynamic body, so the filter has to
        // look at trigger before it looks at dynamic.
        s = {true, c->owner, c->trigger(), false};
    }
    return s;
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    Side a = sideOf(o0), b = sideOf(o1);
    if (!a.ours || !b.ours) {
        // Objects other modules add themselves follow Bullet's own group and mask rule.
        return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
               (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
    }
    // Placed ahead of the trigger test, so a static trigger and a static solid form no pair
    // either.
    if (!a.body && !b.body) return false;  // two static colliders never touch
    if (a.body == b.body) return false;    // nor do the parts of one body
    // A trigger owned by a dynamic body meeting a static collider has dynamic false on both sides;
    // the next test would drop it if it ran first.
    if (a.trigger || b.trigger) return true;
    if (!a.dynamic && !b.dynamic) return false;
    // Honours Bullet's per-object ignore list, which constraints that disable collisions between
    // their linked bodies fill in.
    if (a.body && b.body && !a.body->body->checkCollideWith(b.body->body.get())) return false;
    return true;
}

// ---- the implementation ----

Impl::Impl(World& w) : world(w) {
    dynamics.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    // Static shapes sleep and are moved by hand; only what moves gets new bounds each step.
    dynamics.setForceUpdateAllAabbs(false);
}

// Constraints go first because removing one touches the bodies it links. All states are still
// alive here, as members are destroyed only after this body has run.
Impl::~Impl() {
    // Components let go of their states before the World drops its services; whatever is left is
    // taken out of Bullet here without touching a component.
    for (auto& j : joints)
        if (j->constraint) dynamics.removeConstraint(j->constraint.get());
    for (auto& c : colliders)
        if (c->single) dynamics.removeCollisionObject(c->single.get());
    for (auto& b : bodies)
        if (b->inWorld) dynamics.removeRigidBody(b->body.get());
}

void Impl::tick(double dt) {
    stepSeconds = dt;
    sync();
    for (auto& b : bodies) {
        if (!b->inWorld) continue;
        // Read after sync and before the step, since the solver overwrites the velocity and may
        // put the body to sleep.
        b->preStepVelocity = furrow::fromBullet(b->body->getLinearVelocity());
        b->wasActive = b->body->isActive();
    }
    // Zero substeps makes Bullet take one step of exactly dt, with no accumulator. Its default
    // arguments would turn 0.02 s into one step of 1/60 s and carry about 0.0033 s over.
    dynamics.stepSimulation(static_cast<btScalar>(dt), 0);
    ++ticks;
    breakJoints();
    writeBack();
    updateContacts();
}

// Bullet disables a constraint whose impulse passed its breaking threshold, and that is the sign
// read here. Components are destroyed in a second loop so that none goes away while joints is
// being walked.
void Impl::breakJoints() {
    std::vector<Joint*> broken;
    for (auto& js : joints) {
        if (!js->constraint || js->constraint->isEnabled()) continue;
        release(*js);
        broken.push_back(js->component);
    }
    for (Joint* j : broken) {
        Access::markBroken(*j);
        world.destroy(*j);
    }
}

// Poses are read from the transforms, so the root's transform must already be moved when this is
// called.
void Impl::teleport(SceneObject& root) {
    for (auto& owned : bodies) {
        BodyState& b = *owned;
        if (b.object != &root && !b.object->isDescendantOf(root)) continue;
        Pose now = transformPose(*b.object);
        // Targets left from before the teleport are dropped, or they could pull the body away from
        // its new pose.
        b.movePosition.reset();
        b.moveRotation.reset();
        if (b.placed) {
            setBodyPose(b, now, true);
            placeTriggers(b);
        } else {
            b.body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            b.body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        }
        b.lastPose = now;
    }
}

Impl& implOf(World& world) {
    return Access::impl(world.service<PhysicsWorld>());
}

// Only reports; the caller must return without using the value. The text in what carries its own
// article, as in "a velocity".
void reportNotFinite(const Component& who, const std::string& what) {
    who.world().reportError(physics_errc::kNotFinite,
                            who.describe() + ": " + what + " is not finite; ignored");
}

}  // namespace physics_detail

using physics_detail::Access;

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(World& world)
    : world_(world), impl_(std::make_unique<physics_detail::Impl>(world)) {
    world_.addSystem(this);
}

PhysicsWorld::~PhysicsWorld() {
    // Unregistered before impl_ is destroyed, so no step can reach a service that is half gone.
    world_.removeSystem(this);
}

glm::vec3 PhysicsWorld::gravity() const {
    return fromBullet(impl_->dynamics.getGravity());
}

void PhysicsWorld::setGravity(glm::vec3 gravity) {
    if (!physics_detail::isFinite(gravity)) {
        world_.reportError(physics_errc::kNotFinite, "physics: gravity is not finite; ignored");
        return;
    }
    impl_->dynamics.setGravity(toBullet(gravity));
    // Bullet's world setter passes gravity on to active bodies only, so each body is set here,
    // sleeping ones included.
    for (auto& b : impl_->bodies) {
        if (!b->inWorld || !b->applied.useGravity) continue;
        b->body->setGravity(toBullet(gravity));
        // A sleeping body would stay at rest under the new gravity, for instance hang still after
        // it is turned sideways.
        if (!b->kinematic()) b->body->activate(true);
    }
}

// The transform moves even when the result is false: an object whose child alone carries a
// Rigidbody takes that body along and still returns false.
bool PhysicsWorld::teleport(SceneObject& object, glm::vec3 position, glm::quat rotation) {
    if (!physics_detail::isFinite(position) || !physics_detail::isFinite(rotation)) {
        world_.reportError(physics_errc::kNotFinite,
                           object.path() + ": a teleport to a pose that is not finite; ignored");
        return false;
    }
    object.transform().setPositionAndRotation(position, rotation);
    impl_->teleport(object);
    return object.getComponent<Rigidbody>() != nullptr;
}

void PhysicsWorld::syncTransforms() {
    impl_->sync();
}

// Bodies outside the simulation and joints without a constraint are held in the lists but not
// counted.
PhysicsStats PhysicsWorld::stats() const {
    using physics_detail::Role;
    PhysicsStats s;
    for (const auto& b : impl_->bodies) s.bodies += b->inWorld ? 1 : 0;
    for (const auto& c : impl_->colliders) {
        if (c->role == Role::StaticSolid) ++s.staticColliders;
        if (c->role == Role::BodySolid) ++s.bodyColliders;
        if (c->trigger()) ++s.triggers;
    }
    for (const auto& j : impl_->joints) s.joints += j->constraint ? 1 : 0;
    s.touchingPairs = static_cast<int>(impl_->touching.size());
    s.ticks = impl_->ticks;
    return s;
}

void PhysicsWorld::fixedStep(double dt) {
    impl_->tick(dt);
}

bool teleport(SceneObject& object, glm::vec3 position, glm::quat rotation) {
    return object.world().service<PhysicsWorld>().teleport(object, position, rotation);
}

// ---- Bullet access ----

btDiscreteDynamicsWorld& bulletWorld(PhysicsWorld& physics) {
    return Access::impl(physics).dynamics;
}

// Null while the body has no state or is out of the simulation, so callers must check.
btRigidBody* bulletBody(Rigidbody& body) {
    physics_detail::BodyState* s = Access::state(body);
    return s && s->inWorld ? s->body.get() : nullptr;
}

glm::vec3 bodyFrameOffset(const Rigidbody& body) {
    const physics_detail::BodyState* s = Access::state(body);
    return s ? s->com : glm::vec3(0.0f);
}

// Gives callers a body to react against in every case. A static hit, or one whose Rigidbody is
// gone or not simulated, yields Bullet's fixed body of zero mass, which is shared and must not be
// changed.
btRigidBody& bulletGroundBody(const RaycastHit& hit) {
    if (Rigidbody* r = hit.rigidbody.get())
        if (btRigidBody* b = bulletBody(*r)) return *b;
    return btTypedConstraint::getFixedBody();
}

}  // namespace furrow
