#pragma once
// A contact between two colliders, as a behaviour receives it: the other side and where it touched.

#include <string_view>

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

// Whether the other side of the contact is still alive and carries `tag` at this moment (a branch
// that renames it changes what a later test of the same contact sees).
bool touches(const Contact& contact, std::string_view tag);

}  // namespace furrow
