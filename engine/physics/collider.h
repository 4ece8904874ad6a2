#pragma once
// Colliders: the shapes of the simulation. A collider belongs to the nearest enabled Rigidbody at
// or above its object (its shape becomes part of that body); with no body above it is static.
// The object's scale applies to the shape. A trigger reports contacts but pushes nothing; trigger
// contacts need a rigid body (kinematic is fine) on at least one side, and two static colliders
// never touch. A disabled collider, or one on an inactive object, is out of the simulation.
// Sizes and flags are plain fields; a change is picked up at the next physics tick.

#include <glm/vec3.hpp>

#include "engine/core/object.h"

namespace furrow {

class Rigidbody;

namespace physics_detail {
struct ColliderState;
struct Access;
}  // namespace physics_detail

// A collider's shape in its object's local coordinates, before scale.
struct ColliderGeometry {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};  // box: full edge lengths
    float radius = 0.5f;   // sphere, capsule
    float height = 2.0f;   // capsule: end to end, caps included
    int axis = 1;          // capsule: 0 x, 1 y, 2 z
    friend bool operator==(const ColliderGeometry&, const ColliderGeometry&) = default;
};

class Collider : public Component {
public:
    ~Collider() override;

    glm::vec3 center{0.0f};  // local offset of the shape
    bool isTrigger = false;

    virtual ColliderGeometry geometry() const = 0;

    // The body this collider belongs to now, or nullptr when it is static.
    Rigidbody* attachedRigidbody() const;
    // Whether the collider is part of the simulation (active, enabled, synced at least once).
    bool inSimulation() const;

    void onEnable() override;
    void onDisable() override;
    bool wantsTicks() const override { return false; }

protected:
    Collider() = default;

private:
    friend struct physics_detail::Access;
    physics_detail::ColliderState* state_ = nullptr;
};

class BoxCollider final : public Collider {
public:
    glm::vec3 size{1.0f};  // edge lengths, metres
    ColliderGeometry geometry() const override;

    static void bind(TypeBuilder<BoxCollider>& type);
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    ColliderGeometry geometry() const override;

    static void bind(TypeBuilder<SphereCollider>& type);
};

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included; at least 2 * radius
    int direction = 1;    // the long axis: 0 x, 1 y, 2 z
    ColliderGeometry geometry() const override;

    static void bind(TypeBuilder<CapsuleCollider>& type);
};

}  // namespace furrow
