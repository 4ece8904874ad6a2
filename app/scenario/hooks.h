#pragma once
// What the scenario runner asks of modules it cannot know: where a UI element or 3D object is on
// the screen, where a slider's track puts a value, how a rigid body is moved, how the ad service
// answers. The app layer installs these once the UI, physics and ad modules exist; verbs that need
// a missing hook fail their step and say which module they need.

#include <functional>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/value.h"

namespace furrow {

class World;

struct ScenarioHooks {
    // The centre of the UI element `target` names (a component or an object), or the point where
    // the main camera shows a 3D object, in pixels with the origin bottom-left. nullopt (or a
    // thrown SceneError with the reason) when it is not on the screen.
    std::function<std::optional<glm::vec2>(const Value& target, World& world)> screenPointOf;
    // Where on its track a slider shows `value`, in pixels; nullopt when `slider` is no slider.
    std::function<std::optional<glm::vec2>(const Value& slider, double value, World& world)>
        sliderPointFor;
    // Moves `what` (an object or component), rigid body and all, to a world pose. Returns false
    // when it has no body, and the runner then moves its Transform instead.
    std::function<bool(const Value& what, glm::vec3 position, glm::quat rotation, World& world)>
        teleport;
    // How rewarded videos answer: rewarded is "reward", "fail" or "none" (never answers),
    // delaySeconds of game time after the request.
    std::function<void(const std::string& rewarded, double delaySeconds, World& world)>
        configureAds;
};

// The process-wide hook table; empty hooks until a module installs them.
ScenarioHooks& scenarioHooks();

}  // namespace furrow
