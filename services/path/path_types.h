#pragma once
// Registers the path service's components (PathFollower) with the registry.

namespace furrow {
class Registry;
void registerPathTypes(Registry& registry);
}  // namespace furrow
