#pragma once
// Registers the animation module's types (Animator) with the registry.

namespace furrow {
class Registry;
void registerAnimTypes(Registry& registry);
}  // namespace furrow
