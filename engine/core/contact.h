#pragma once
// A contact between two colliders, as a behaviour receives it: the other side and where it touched.

#include <glm/vec3.hpp>

#include "engine/core/handle.h"

namespace furrow {

struct Contact {
    Handle<SceneObject> other;        // the object of the other collider
    Handle<Component> otherCollider;  // the other collider itself
    Handle<SceneObject> otherBody;    // the object of the other side's rigid body, or none
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec3 relativeVelocity{0.0f};
};

}  // namespace furrow
