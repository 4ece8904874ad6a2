#pragma once
// Rigidbody: makes its object (and the colliders beneath it, down to the next Rigidbody) one rigid
// body of the simulation. A dynamic body drives its transform: the simulation writes the pose
// after every tick. A kinematic body follows its transform: the pose is read every tick, so
// setting the transform moves it (a teleport, no velocity); movePosition/moveRotation move it over
// the tick with the velocity that takes, pushing what is in the way.
//
// The settings below are plain fields; a change is picked up at the next physics tick. Numbers
// that are not finite (velocities, forces, poses) are refused and reported (physics.not-finite).
// A disabled Rigidbody takes its body out of the simulation, as if it were removed. A body that
// leaves the simulation (inactive object, disabled) loses its velocity; it comes back at rest.

#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"

namespace furrow {

namespace physics_detail {
struct BodyState;
struct Access;
}  // namespace physics_detail

enum class ForceMode {
    Force,           // newtons, over the tick (mass matters)
    Acceleration,    // metres per second squared, over the tick (mass ignored)
    Impulse,         // newton-seconds, at once (mass matters)
    VelocityChange,  // metres per second, at once (mass ignored)
};

// Axes frozen by Rigidbody::constraints (world axes); combine with |.
namespace rigidbody_constraints {
inline constexpr int kNone = 0;
inline constexpr int kFreezePositionX = 1 << 1;
inline constexpr int kFreezePositionY = 1 << 2;
inline constexpr int kFreezePositionZ = 1 << 3;
inline constexpr int kFreezeRotationX = 1 << 4;
inline constexpr int kFreezeRotationY = 1 << 5;
inline constexpr int kFreezeRotationZ = 1 << 6;
inline constexpr int kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ;
inline constexpr int kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ;
inline constexpr int kFreezeAll = kFreezePosition | kFreezeRotation;
}  // namespace rigidbody_constraints

class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    float mass = 1.0f;          // kilograms, above zero
    float drag = 0.0f;          // linear damping per second: about drag * v * dt lost per tick
    float angularDrag = 0.05f;  // the same for spin
    bool useGravity = true;
    bool isKinematic = false;
    // The centre of mass: with automaticCenterOfMass, the volume centroid of the body's solid
    // colliders; otherwise centerOfMass, in the object's local coordinates.
    bool automaticCenterOfMass = true;
    glm::vec3 centerOfMass{0.0f};
    int constraints = rigidbody_constraints::kNone;

    // World linear velocity, m/s. Set on a body outside the simulation, it applies when the body
    // joins it. A kinematic body reports the velocity of its last move.
    glm::vec3 velocity() const;
    void setVelocity(glm::vec3 velocity);
    // World angular velocity, radians per second.
    glm::vec3 angularVelocity() const;
    void setAngularVelocity(glm::vec3 velocity);
    // Velocity of a world point that moves with the body.
    glm::vec3 pointVelocity(glm::vec3 worldPoint) const;

    // Forces act on dynamic bodies in the simulation only (others ignore them), through the
    // centre of mass or at a world point. Force and Acceleration act over the next tick.
    void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(glm::vec3 force, glm::vec3 worldPoint,
                            ForceMode mode = ForceMode::Force);
    // World torque: N*m (Force), rad/s^2 (Acceleration), N*m*s (Impulse), rad/s (VelocityChange).
    void addTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);

    // Moves the body to a world pose during the next tick: a kinematic body sweeps there (with
    // the velocity that takes); a dynamic one is placed there keeping its velocity.
    void movePosition(glm::vec3 worldPosition);
    void moveRotation(glm::quat worldRotation);

    // The object's world pose as the simulation holds it (its transform when outside it).
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 worldCenterOfMass() const;

    // A sleeping body is not simulated until something touches or wakes it.
    void sleep();
    void wakeUp();
    bool isSleeping() const;
    // Whether the body is part of the simulation (active, enabled, synced at least once).
    bool inSimulation() const;

    void onEnable() override;
    void onDisable() override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Rigidbody>& type);

private:
    friend struct physics_detail::Access;
    physics_detail::BodyState* state_ = nullptr;
    // Applied when the body joins the simulation.
    glm::vec3 pendingVelocity_{0.0f};
    glm::vec3 pendingAngularVelocity_{0.0f};
};

}  // namespace furrow
