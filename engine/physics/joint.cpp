// Joints: the component side; their Bullet constraints live in the physics service.
#include "engine/physics/joint.h"

#include "engine/core/registry.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigidbody.h"

namespace furrow {

namespace {

// The members every joint shares.
template <class T>
void jointMembers(TypeBuilder<T>& type) {
    type FURROW_FIELDS(Joint, connectedBody, anchor, breakForce, enableCollision);
    type.property("isConnected", [](const T& j) { return j.isConnected(); })
        // The joint ties its own object's body; connectedBody may stay none (the world).
        .needs([](const T& j, Needs& n) { n.component<Rigidbody>(j.object().handle(), ""); });
}

}  // namespace

void FixedJoint::bind(TypeBuilder<FixedJoint>& type) {
    jointMembers(type);
}

void HingeJoint::bind(TypeBuilder<HingeJoint>& type) {
    jointMembers(type);
    type FURROW_FIELDS(HingeJoint, axis, useLimits, minAngle, maxAngle, swingLimit);
    type.property("angle", [](const HingeJoint& h) { return h.angle(); });
}

// A joint that was never enabled has a null state_ and nothing to detach.
Joint::~Joint() {
    if (state_) state_->impl->detach(*state_);
}

void Joint::onEnable() {
    physics_detail::implOf(world()).attach(*this);
}

void Joint::onDisable() {
    if (state_) state_->impl->detach(*state_);
}

// Having a state is not enough: an enabled joint can have one while no constraint exists yet.
bool Joint::isConnected() const {
    return state_ && state_->constraint;
}

float HingeJoint::angle() const {
    // state_ is private to Joint, so this derived class reaches it through Access, which is a
    // friend.
    const physics_detail::JointState* s = physics_detail::Access::state(*this);
    if (!s || !s->constraint) return 0.0f;
    // The constraint is one of two Bullet classes, and its type must be checked before the
    // static_cast. Another kind of constraint for hinges would need its own branch here.
    if (s->constraint->getConstraintType() == D6_SPRING_2_CONSTRAINT_TYPE) {
        auto& swinging = static_cast<btGeneric6DofSpring2Constraint&>(*s->constraint);
        // getAngle only returns a stored value; this call refreshes it from the bodies' current
        // transforms. Index 2 is the turn about the joint frame's z axis.
        swinging.calculateTransforms();
        return glm::degrees(swinging.getAngle(2));
    }
    // getHingeAngle works from the current transforms itself. Bullet gives radians, so about 1.571
    // comes back as 90.
    return glm::degrees(static_cast<btHingeConstraint&>(*s->constraint).getHingeAngle());
}

}  // namespace furrow
