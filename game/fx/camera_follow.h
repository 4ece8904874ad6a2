#pragma once
// Camera_follow_YogaPack_01: a follow camera at a fixed world height. Every frame tick it logs the
// followed object's x and moves its own object to (x + cameraDistance, cameraHeight, z) of that
// object. Its rotation is never changed, and its height does not follow the object's.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace furrow {

class Camera_follow_YogaPack_01 final : public Behaviour {
public:
    // The followed object; the scene must set it.
    Handle<SceneObject> player;
    // World height of the camera.
    float cameraHeight = 10.0f;
    // Offset along world x from the followed object.
    float cameraDistance = 5.0f;

    // Logs the followed x (shortest decimal text) and follows.
    void update() override;

    static void bind(TypeBuilder<Camera_follow_YogaPack_01>& type);
};

}  // namespace furrow
