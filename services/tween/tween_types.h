#pragma once
// Registers the tween service's components (PathTween) with the registry.

namespace furrow {
class Registry;
void registerTweenTypes(Registry& registry);
}  // namespace furrow
