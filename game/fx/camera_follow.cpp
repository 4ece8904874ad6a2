// Camera_follow_YogaPack_01: the fixed-height follow camera.
#include "game/fx/camera_follow.h"

#include <charconv>
#include <string>

#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace furrow {

namespace {

// The shortest decimal text that reads back as x ("12.5", "-3", "0.1").
std::string decimal(float x) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, result.ptr);
}

}  // namespace

void Camera_follow_YogaPack_01::bind(TypeBuilder<Camera_follow_YogaPack_01>& type) {
    type FURROW_FIELDS(Camera_follow_YogaPack_01, player, cameraHeight, cameraDistance)
        FURROW_REQUIRED(Camera_follow_YogaPack_01, player);
}

void Camera_follow_YogaPack_01::update() {
    const glm::vec3 p = player->transform().position();
    logLine(decimal(p.x));
    transform().setPosition({p.x + cameraDistance, cameraHeight, p.z});
}

}  // namespace furrow
