/*
 * Describes Transform to the registry as named properties that read and write through its getters
 * and setters, so no member is exposed directly. World and local values are separate properties
 * over the same transform.
 */
#include "engine/core/core_types.h"

#include "engine/core/registry.h"

namespace furrow {

void registerCoreTypes(Registry& reg) {
    auto t = reg.component<Transform>("Transform");
    // Both rotation properties exchange Euler angles as a vec3 rather than a quaternion. "forward"
    // has no setter, because it is only read from the transform.
    t.property(
         "position", [](const Transform& x) { return x.position(); },
         [](Transform& x, glm::vec3 p) { x.setPosition(p); })
        .property(
            "localPosition", [](const Transform& x) { return x.localPosition(); },
            [](Transform& x, glm::vec3 p) { x.setLocalPosition(p); })
        .property(
            "rotation", [](const Transform& x) { return x.eulerAngles(); },
            [](Transform& x, glm::vec3 e) { x.setEulerAngles(e); })
        .property(
            "localRotation", [](const Transform& x) { return x.localEulerAngles(); },
            [](Transform& x, glm::vec3 e) { x.setLocalEulerAngles(e); })
        .property(
            "localScale", [](const Transform& x) { return x.localScale(); },
            [](Transform& x, glm::vec3 s) { x.setLocalScale(s); })
        .property("forward", [](const Transform& x) { return x.forward(); });
    // Every object has exactly one transform, made with the object: scenes cannot add another.
    t.info().create = nullptr;
}

}  // namespace furrow
