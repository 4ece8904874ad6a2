#pragma once
// Registers the engine core's own types (Transform) with the registry.

namespace furrow {
class Registry;
void registerCoreTypes(Registry& registry);
}  // namespace furrow
