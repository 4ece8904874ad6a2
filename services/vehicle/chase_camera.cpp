// The chase camera: third-person follow behind a vehicle, with smoothing and snapping.
#include "services/vehicle/chase_camera.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/vehicle/vehicle_controller.h"
#include "services/vehicle/vehicle_math.h"

namespace furrow {

// Late in the frame, lateUpdate eases the stored heading yaw_ towards the target's, gets a spot
// behind the pivot from spotFor and has place move the rig part of the way there. Jumps go through
// snap, which takes heading and spot unsmoothed and records the target's id in followed_. A target
// written straight into the field therefore shows up as an id mismatch on the next lateUpdate and
// is snapped to.
void ChaseCamera::bind(TypeBuilder<ChaseCamera>& type) {
    type FURROW_FIELDS(ChaseCamera, target, distance, height, heightOffset, pitchAngle,
                       followSharpness, turnSharpness, snapDistance);
    type.op("Snap", &ChaseCamera::snap);
}

namespace {

// Heading of a forward vector, degrees clockwise from +z; fallback when it points straight up or
// down.
float headingOf(glm::vec3 forward, float fallback) {
    if (std::fabs(forward.x) + std::fabs(forward.z) < 1e-4f) return fallback;
    return glm::degrees(std::atan2(forward.x, forward.z));
}

// The share of a gap closed in dt seconds at this sharpness (frame-rate independent).
float closing(float sharpness, double dt) {
    // A negative or non-finite sharpness counts as 0 and closes nothing. At sharpness 6, a dt of
    // 0.1 closes 1 - e^-0.6, about 0.45; two steps of 0.05 leave the same gap.
    float s = std::fmax(0.0f, finiteOr(sharpness, 0.0f));
    return 1.0f - std::exp(-s * static_cast<float>(dt));
}

}  // namespace

void ChaseCamera::setTarget(VehicleController* vehicle) {
    target = Handle<VehicleController>(vehicle);
    snap();
}

glm::vec3 ChaseCamera::pivot() const {
    VehicleController* t = target.get();
    if (!t) return transform().position();
    return t->transform().position() + glm::vec3(0.0f, finiteOr(heightOffset, 0.0f), 0.0f);
}

glm::vec3 ChaseCamera::spotFor(float yawDegrees) const {
    float yaw = glm::radians(yawDegrees);
    glm::vec3 back(-std::sin(yaw), 0.0f, -std::cos(yaw));
    return pivot() + back * finiteOr(distance, 0.0f) +
           glm::vec3(0.0f, finiteOr(height, 0.0f), 0.0f);
}

glm::vec3 ChaseCamera::restingPosition() const {
    VehicleController* t = target.get();
    if (!t) return transform().position();
    return spotFor(headingOf(t->transform().forward(), yaw_));
}

void ChaseCamera::snap() {
    VehicleController* t = target.get();
    followed_ = t ? t->id() : 0;
    if (!t) return;
    // With the vehicle on its nose or tail there is no heading, so the previous yaw_ is kept.
    yaw_ = headingOf(t->transform().forward(), yaw_);
    place(spotFor(yaw_));
}

void ChaseCamera::onEnable() {
    snap();
}

void ChaseCamera::lateUpdate() {
    VehicleController* t = target.get();
    if (!t) {
        followed_ = 0;
        return;
    }
    if (t->id() != followed_) return snap();
    double dt = time().deltaTime;
    float heading = headingOf(t->transform().forward(), yaw_);
    // The difference is wrapped before it is scaled, so going from 170 to -170 degrees is a turn
    // of 20, not of -340.
    yaw_ = wrapDegrees(yaw_ + wrapDegrees(heading - yaw_) * closing(turnSharpness, dt));
    glm::vec3 spot = spotFor(yaw_);
    glm::vec3 now = transform().position();
    if (glm::length(spot - now) > finiteOr(snapDistance, 50.0f)) return snap();
    place(now + (spot - now) * closing(followSharpness, dt));
}

void ChaseCamera::place(glm::vec3 position) {
    transform().setPosition(position);
    glm::vec3 look = pivot();
    if (glm::length(look - position) > 1e-4f) transform().lookAt(look);
    // The extra tilt comes after lookAt, which would otherwise overwrite it.
    transform().rotate({finiteOr(pitchAngle, 0.0f), 0.0f, 0.0f});
}

}  // namespace furrow
