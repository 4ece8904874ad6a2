#pragma once
// What the scenario runner asks of the UI: where on the screen an element is, and where on a
// slider's track a value lies, so that a scripted click or slide lands as a finger would.

#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/value.h"

namespace furrow {

class World;
class SceneObject;

// The centre of a UI element's rectangle in pixels (origin bottom-left). target is an object or
// one of its components (an ObjectRef or ComponentRef value). nullopt when it is not under a shown
// canvas, or not active in the hierarchy, or not a reference at all.
std::optional<glm::vec2> uiScreenPointOf(const Value& target, World& world);
std::optional<glm::vec2> uiScreenPointOf(const SceneObject& object);

// The point on a slider's track that shows `value`, in pixels. slider is a Slider component or an
// object carrying one. nullopt when it is no slider, or the slider is not on the screen.
std::optional<glm::vec2> sliderScreenPointFor(const Value& slider, double value, World& world);

}  // namespace furrow
