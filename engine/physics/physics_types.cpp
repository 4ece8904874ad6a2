// Registration of the physics components; each binds its fields, properties and needs in its own
// .cpp.
#include "engine/physics/physics_types.h"

#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"

namespace furrow {

void registerPhysicsTypes(Registry& reg) {
    FURROW_REGISTER(reg, Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, FixedJoint,
                    HingeJoint)
}

}  // namespace furrow
