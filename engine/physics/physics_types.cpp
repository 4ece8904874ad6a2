// Registration of the physics components: scene fields, properties, operations and needs.
#include "engine/physics/physics_types.h"

#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"

namespace furrow {

namespace {

template <class T>
void colliderMembers(TypeBuilder<T> t) {
    t.field("center", &Collider::center)
        .field("isTrigger", &Collider::isTrigger)
        .property("attachedRigidbody",
                  [](const T& c) { return Handle<Rigidbody>(c.attachedRigidbody()); })
        .property("inSimulation", [](const T& c) { return c.inSimulation(); });
}

template <class T>
TypeBuilder<T> jointMembers(TypeBuilder<T> t) {
    t.field("connectedBody", &Joint::connectedBody)
        .field("anchor", &Joint::anchor)
        .field("breakForce", &Joint::breakForce)
        .field("enableCollision", &Joint::enableCollision)
        .property("isConnected", [](const T& j) { return j.isConnected(); })
        // The joint ties its own object's body; connectedBody may stay none (the world).
        .needs([](const T& j, Needs& n) { n.component<Rigidbody>(j.object().handle(), ""); });
    return t;
}

}  // namespace

void registerPhysicsTypes(Registry& reg) {
    reg.component<Rigidbody>("Rigidbody")
        .field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("automaticCenterOfMass", &Rigidbody::automaticCenterOfMass)
        .field("centerOfMass", &Rigidbody::centerOfMass)
        .field("constraints", &Rigidbody::constraints)
        .property(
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

    auto box = reg.component<BoxCollider>("BoxCollider");
    colliderMembers(box);
    box.field("size", &BoxCollider::size);

    auto sphere = reg.component<SphereCollider>("SphereCollider");
    colliderMembers(sphere);
    sphere.field("radius", &SphereCollider::radius);

    auto capsule = reg.component<CapsuleCollider>("CapsuleCollider");
    colliderMembers(capsule);
    capsule.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);

    jointMembers(reg.component<FixedJoint>("FixedJoint"));
    jointMembers(reg.component<HingeJoint>("HingeJoint"))
        .field("axis", &HingeJoint::axis)
        .field("useLimits", &HingeJoint::useLimits)
        .field("minAngle", &HingeJoint::minAngle)
        .field("maxAngle", &HingeJoint::maxAngle)
        .field("swingLimit", &HingeJoint::swingLimit)
        .property("angle", [](const HingeJoint& h) { return h.angle(); });
}

}  // namespace furrow
