#pragma once
// Registers the physics components (Rigidbody, BoxCollider, SphereCollider, CapsuleCollider,
// FixedJoint, HingeJoint) with their scene fields, properties and needs.

namespace furrow {
class Registry;
void registerPhysicsTypes(Registry& registry);
}  // namespace furrow
