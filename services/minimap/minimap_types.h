#pragma once
// Registers the minimap components (MinimapRenderer, MinimapMarker) with the registry.

namespace furrow {
class Registry;
void registerMinimapTypes(Registry& registry);
}  // namespace furrow
