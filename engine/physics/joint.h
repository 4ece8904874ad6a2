#pragma once
// Joints: tie the Rigidbody on their own object to a connected body (or, with none, to the world
// where it stands). The joint holds the relative pose the two had when it connected: at its first
// tick, and again whenever connectedBody changes (a trailer hitches by setting it). A joint with a
// breakForce lets go when the force it takes exceeds it; a broken joint destroys itself.
// Fields are plain; a change is picked up at the next physics tick.

#include <limits>

#include <glm/vec3.hpp>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"

namespace furrow {

namespace physics_detail {
struct JointState;
struct Access;
}  // namespace physics_detail

class Joint : public Component {
public:
    ~Joint() override;

    // None (never set, or set to none): joined to the world. A connected body that is destroyed
    // leaves the joint holding nothing.
    Handle<Rigidbody> connectedBody;
    glm::vec3 anchor{0.0f};  // the joint point, in this object's local coordinates
    float breakForce = std::numeric_limits<float>::infinity();  // newtons
    bool enableCollision = false;  // whether the two joined bodies still collide

    // Whether the joint is holding two bodies (or a body and the world) now.
    bool isConnected() const;
    bool isBroken() const { return broken_; }

    void onEnable() override;
    void onDisable() override;
    bool wantsTicks() const override { return false; }

protected:
    Joint() = default;

private:
    friend struct physics_detail::Access;
    physics_detail::JointState* state_ = nullptr;
    bool broken_ = false;
};

// Holds the two bodies rigidly together.
class FixedJoint final : public Joint {
public:
    static void bind(TypeBuilder<FixedJoint>& type);
};

// Lets the body turn about one axis through the anchor. With swingLimit above 0 it may also tip
// by up to that many degrees about the two axes across the hinge: a trailer's hitch, which turns
// about the vertical and lets the trailer follow the ground's pitch and roll on its own wheels.
class HingeJoint final : public Joint {
public:
    glm::vec3 axis{1.0f, 0.0f, 0.0f};  // in this object's local coordinates
    bool useLimits = false;
    float minAngle = 0.0f;  // degrees from the pose at connection
    float maxAngle = 0.0f;
    float swingLimit = 0.0f;  // degrees of tip across the axis, up to 80; 0 a plain hinge

    // Degrees turned since the joint connected; 0 while it is not connected.
    float angle() const;

    static void bind(TypeBuilder<HingeJoint>& type);
};

}  // namespace furrow
