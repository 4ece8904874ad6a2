#pragma once
// SwipeControl: follows a single finger on raw touches and, when it lifts, logs whether the touch
// was a tap or a swipe right, left, up or down. The threshold is 15 % of the screen height, fixed
// when the scene starts. Nothing in the game reads the result beyond the log.

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"

namespace furrow {

class SwipeControl : public Behaviour {
public:
    // ---- state, for the scene tools ----
    glm::vec3 firstPosition() const { return fp; }
    glm::vec3 lastPosition() const { return lp; }
    float threshold() const { return dragDistance; }

    void start() override;
    void update() override;

    static void bind(TypeBuilder<SwipeControl>& type);

private:
    void classify();

    glm::vec3 fp{0.0f};  // where the touch landed, pixels (z 0)
    glm::vec3 lp{0.0f};  // where it is now
    float dragDistance = 0.0f;
};

}  // namespace furrow
