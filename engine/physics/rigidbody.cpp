// Rigidbody: the component side of a rigid body; its Bullet body lives in the physics service.
#include "engine/physics/rigidbody.h"

#include "engine/core/registry.h"
#include "engine/physics/physics_internal.h"

namespace furrow {

// Velocities are bound through their setters, so values written by name get the same finite check
// and pending storage as calls from code. Properties given no setter can only be read.
void Rigidbody::bind(TypeBuilder<Rigidbody>& type) {
    type FURROW_FIELDS(Rigidbody, mass, drag, angularDrag, useGravity, isKinematic,
                       automaticCenterOfMass, centerOfMass, constraints);
    type.property(
            "velocity", [](const Rigidbody& r) { return r.velocity(); },
            [](Rigidbody& r, glm::vec3 v) { r.setVelocity(v); })
        .property(
            "angularVelocity", [](const Rigidbody& r) { return r.angularVelocity(); },
            [](Rigidbody& r, glm::vec3 v) { r.setAngularVelocity(v); })
        .property("isSleeping", [](const Rigidbody& r) { return r.isSleeping(); })
        .property("inSimulation", [](const Rigidbody& r) { return r.inSimulation(); })
        .property("worldCenterOfMass", [](const Rigidbody& r) { return r.worldCenterOfMass(); })
        .op("Sleep", &Rigidbody::sleep)
        .op("WakeUp", &Rigidbody::wakeUp);
}

using physics_detail::Access;
using physics_detail::BodyState;

namespace {

// Null for a kinematic body as well as for a missing state, which turns forces, torques, sleep and
// wakeUp into no-ops for both.
btRigidBody* dynamicBody(BodyState* s) {
    return s && !s->kinematic() ? s->body.get() : nullptr;
}

// The floor keeps a zero or negative mass field from cancelling or reversing a force scaled by it.
float massOf(const Rigidbody& r) {
    return std::max(r.mass, physics_detail::kMinMass);
}

// The body's inertia tensor in world axes.
btMatrix3x3 worldInertia(const btRigidBody& body) {
    // Bullet keeps the inverse inertia along the body's own axes, with zero for an axis that
    // cannot turn. Zero stays zero instead of being divided by: (0.5, 0, 0.25) becomes (2, 0, 4).
    const btVector3& inv = body.getInvInertiaDiagLocal();
    auto invert = [](btScalar x) { return x > 0 ? 1 / x : btScalar(0); };
    btMatrix3x3 diagonal(invert(inv.x()), 0, 0, 0, invert(inv.y()), 0, 0, 0, invert(inv.z()));
    const btMatrix3x3& r = body.getWorldTransform().getBasis();
    // Turns the tensor from body axes to world axes. Inertia (1, 2, 3) on a body rotated 90
    // degrees about z becomes (2, 1, 3).
    return r * diagonal * r.transpose();
}

}  // namespace

// The state belongs to the physics service and could outlast the component, so one still attached
// is detached here.
Rigidbody::~Rigidbody() {
    if (state_) state_->impl->detach(*state_, false);
}

void Rigidbody::onEnable() {
    physics_detail::implOf(world()).attach(*this);
}

void Rigidbody::onDisable() {
    if (state_) state_->impl->detach(*state_);
}

glm::vec3 Rigidbody::velocity() const {
    return state_ ? fromBullet(state_->body->getLinearVelocity()) : pendingVelocity_;
}

// Without a state the value waits in pendingVelocity_, where velocity() also reads it.
void Rigidbody::setVelocity(glm::vec3 v) {
    if (!physics_detail::isFinite(v)) return physics_detail::reportNotFinite(*this, "a velocity");
    if (!state_) {
        pendingVelocity_ = v;
        return;
    }
    state_->body->setLinearVelocity(toBullet(v));
    // Bullet does not wake a body when its velocity is set, and a sleeping one would not move.
    if (!state_->kinematic()) state_->body->activate(true);
}

glm::vec3 Rigidbody::angularVelocity() const {
    return state_ ? fromBullet(state_->body->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::setAngularVelocity(glm::vec3 v) {
    if (!physics_detail::isFinite(v))
        return physics_detail::reportNotFinite(*this, "an angular velocity");
    if (!state_) {
        pendingAngularVelocity_ = v;
        return;
    }
    state_->body->setAngularVelocity(toBullet(v));
    if (!state_->kinematic()) state_->body->activate(true);
}

// Linear velocity plus spin times the lever from the centre of mass. Spin (0, 2, 0) at a point 3 m
// along x adds (0, 0, -6). Without a state the pending spin is left out.
glm::vec3 Rigidbody::pointVelocity(glm::vec3 worldPoint) const {
    if (!state_) return pendingVelocity_;
    const btRigidBody& b = *state_->body;
    return fromBullet(
        b.getVelocityInLocalPoint(toBullet(worldPoint) - b.getCenterOfMassPosition()));
}

// Force and Acceleration gather until the next step; Impulse and VelocityChange act at once. For
// mass 2 and a value of 10, one 0.02 s step gains 0.1 or 0.2 m/s, while the other two gain 5 or 10
// m/s. Without a dynamic body the call is dropped, not queued.
void Rigidbody::addForce(glm::vec3 force, ForceMode mode) {
    if (!physics_detail::isFinite(force)) return physics_detail::reportNotFinite(*this, "a force");
    btRigidBody* b = dynamicBody(state_);
    if (!b) return;
    b->activate(true);
    btVector3 f = toBullet(force);
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides by mass when it integrates; multiplying first cancels that.
            b->applyCentralForce(f * massOf(*this));
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            // setLinearVelocity ignores the linear factor, so it is applied here to keep locked
            // axes still. The impulse calls apply it themselves.
            b->setLinearVelocity(b->getLinearVelocity() + f * b->getLinearFactor());
            break;
    }
}

void Rigidbody::addForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, ForceMode mode) {
    if (!physics_detail::isFinite(force) || !physics_detail::isFinite(worldPoint))
        return physics_detail::reportNotFinite(*this, "a force or its point");
    btRigidBody* b = dynamicBody(state_);
    if (!b) return;
    b->activate(true);
    btVector3 f = toBullet(force);
    // Bullet wants the lever from the centre of mass, not a world point. A force of 10 at right
    // angles to a 2 m lever also gives a torque of 20.
    btVector3 at = toBullet(worldPoint) - b->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            b->applyForce(f, at);
            break;
        case ForceMode::Acceleration:
            b->applyForce(f * massOf(*this), at);
            break;
        case ForceMode::Impulse:
            b->applyImpulse(f, at);
            break;
        case ForceMode::VelocityChange:
            // Scaled by mass, so the centre of mass gains f whatever the mass, while the spin
            // gained still depends on the inertia.
            b->applyImpulse(f * massOf(*this), at);
            break;
    }
}

void Rigidbody::addTorque(glm::vec3 torque, ForceMode mode) {
    if (!physics_detail::isFinite(torque))
        return physics_detail::reportNotFinite(*this, "a torque");
    btRigidBody* b = dynamicBody(state_);
    if (!b) return;
    b->activate(true);
    btVector3 t = toBullet(torque);
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // The world inertia cancels the inverse inertia Bullet applies, leaving t as the
            // angular acceleration. An axis that cannot turn gets no torque.
            b->applyTorque(worldInertia(*b) * t);
            break;
        case ForceMode::Impulse:
            b->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor());
            break;
    }
}

// With a state only a target is stored: a later call replaces it and a teleport clears it. Without
// one the transform moves at once.
void Rigidbody::movePosition(glm::vec3 worldPosition) {
    if (!physics_detail::isFinite(worldPosition))
        return physics_detail::reportNotFinite(*this, "a move target");
    if (state_)
        state_->movePosition = worldPosition;
    else
        transform().setPosition(worldPosition);
}

void Rigidbody::moveRotation(glm::quat worldRotation) {
    if (!physics_detail::isFinite(worldRotation))
        return physics_detail::reportNotFinite(*this, "a move rotation");
    if (state_)
        state_->moveRotation = glm::normalize(worldRotation);
    else
        transform().setRotation(worldRotation);
}

// While simulated this is the simulation's pose, so a stored move target does not show until it
// has been applied.
glm::vec3 Rigidbody::position() const {
    return state_ && state_->inWorld ? state_->objectPose().position : transform().position();
}

glm::quat Rigidbody::rotation() const {
    return state_ && state_->inWorld ? state_->objectPose().rotation : transform().rotation();
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
    if (state_ && state_->inWorld) return fromBullet(state_->body->getCenterOfMassPosition());
    // Out of the simulation no automatic centre is at hand, so the object's origin stands in for
    // it.
    return transform().transformPoint(automaticCenterOfMass ? glm::vec3(0.0f) : centerOfMass);
}

void Rigidbody::sleep() {
    btRigidBody* b = dynamicBody(state_);
    if (!b) return;
    // Cleared first, so the body does not resume its old motion when woken.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    // The forced call takes effect even on a body whose deactivation is disabled, where
    // setActivationState would be ignored.
    b->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
    if (btRigidBody* b = dynamicBody(state_)) b->activate(true);
}

// A body that Bullet merely wants to deactivate still counts as awake.
bool Rigidbody::isSleeping() const {
    return state_ && state_->inWorld && state_->body->getActivationState() == ISLAND_SLEEPING;
}

// A state alone is not enough, since a body can have one without being in the Bullet world.
bool Rigidbody::inSimulation() const {
    return state_ && state_->inWorld;
}

}  // namespace furrow
