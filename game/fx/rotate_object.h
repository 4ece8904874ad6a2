#pragma once
// RotateObject: a one-shot walk-off. StartOwn (from an animation event or a control) hands the
// prop `sandbox` to `parentSand` (the figure's hands), turns the figure by `yaxix` degrees about
// its own vertical axis, plays its "finalwalk" state and walks it to `farmerMov` over 15 s.

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace furrow {

class Animator;

class RotateObject final : public Behaviour {
public:
    // Seconds the walk to farmerMov takes.
    static constexpr double kWalkSeconds = 15.0;
    // The state StartOwn plays on animMove.
    static constexpr const char* kWalkState = "finalwalk";

    // Degrees to turn about the own vertical axis.
    std::int32_t yaxix = 0;
    // The prop that is re-parented, keeping its world pose.
    Handle<SceneObject> sandbox;
    // The animator of the walking figure.
    Handle<Animator> animMove;
    // The new parent of sandbox.
    Handle<SceneObject> parentSand;
    // World position to walk to.
    glm::vec3 farmerMov{0.0f};

    // Re-parents the prop, turns, plays "finalwalk" and starts the walk tween. Each call starts
    // another walk tween from where the figure stands.
    void StartOwn();

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<RotateObject>& type);

private:
    float speed = 0.5f;  // kept with the figure's data; nothing reads it
};

}  // namespace furrow
