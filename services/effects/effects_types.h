#pragma once
// Registers the effect components (UiDissolve, ScreenTransition) with the registry.

namespace furrow {
class Registry;
void registerEffectsTypes(Registry& registry);
}  // namespace furrow
