#pragma once
// ChaseCamera: a third-person camera rig that follows its target vehicle from behind. It sits on
// the rig's object (which carries the Camera or has it beneath) and moves that object in
// lateUpdate, after the vehicles have moved.
//
// The camera follows a pivot heightOffset metres above the target's origin: it rests distance
// metres behind the pivot along the ground (behind the vehicle's heading) and height metres above
// it, looking at the pivot, tilted down by pitchAngle degrees more (negative looks higher). It
// swings round behind a turning vehicle and catches up with a moving one smoothly; a new target,
// or one that jumped far away, is met at once.

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace furrow {

class VehicleController;

class ChaseCamera final : public Behaviour {
public:
    Handle<VehicleController> target;
    float distance = 8.0f;
    float height = 3.0f;
    float heightOffset = 1.0f;
    float pitchAngle = 0.0f;
    float followSharpness = 6.0f;  // per second: how fast the camera closes the gap to its spot
    float turnSharpness = 4.0f;    // per second: how fast it swings behind a turning target
    float snapDistance = 50.0f;    // metres: a spot farther than this from the camera is jumped to

    // Follows another vehicle (or none), meeting it at once.
    void setTarget(VehicleController* vehicle);
    // Jumps to the resting spot behind the target now.
    void snap();
    // The point followed and looked at, in world coordinates (the rig's position with no target).
    glm::vec3 pivot() const;
    // Where the camera rests behind the target's current heading.
    glm::vec3 restingPosition() const;

    void onEnable() override;
    void lateUpdate() override;

    static void bind(TypeBuilder<ChaseCamera>& type);

private:
    void place(glm::vec3 position);
    glm::vec3 spotFor(float yawDegrees) const;

    std::uint64_t followed_ = 0;  // the target the camera has been placed for
    float yaw_ = 0.0f;            // degrees, clockwise from +z seen from above
};

}  // namespace furrow
