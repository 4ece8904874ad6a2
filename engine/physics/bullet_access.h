#pragma once
// The Bullet objects behind the physics components, for engine and service .cpp files that build
// on Bullet directly (raycast vehicles). Include it from .cpp files only, never from a header a
// behaviour sees, and link furrow_physics_bullet.
//
// Lifetimes: the dynamics world lives as long as its PhysicsWorld. A Rigidbody keeps one
// btRigidBody while it is enabled and its object active; the engine may take it out of the
// dynamics world and put it back between ticks (a settings change), but never swaps it. Do not
// add, remove or reshape engine-owned bodies yourself, nor touch their user index and pointer
// (the engine's own tags); actions and constraints of your own are fine (remove them before the
// body goes). Actions run after each step's integration: apply impulses there, not forces.

#include <btBulletDynamicsCommon.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace furrow {

class PhysicsWorld;
class Rigidbody;
struct RaycastHit;

// The Bullet world that PhysicsWorld steps.
btDiscreteDynamicsWorld& bulletWorld(PhysicsWorld& physics);

// The Bullet body of a Rigidbody, or nullptr while it is outside the simulation. Its centre of
// mass is the body frame's origin (it may sit off the object's origin; see bodyFrameOffset).
btRigidBody* bulletBody(Rigidbody& body);
// Where the body frame sits in the object's frame (the centre of mass offset).
glm::vec3 bodyFrameOffset(const Rigidbody& body);

// The body a ray hit, for friction and impulses: the collider's btRigidBody, or Bullet's shared
// fixed body for a static collider (or a body outside the simulation).
btRigidBody& bulletGroundBody(const RaycastHit& hit);

inline btVector3 toBullet(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 fromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBullet(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat fromBullet(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

}  // namespace furrow
