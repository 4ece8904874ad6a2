#pragma once
// Registers the behaviours of game/driving with the registry.

namespace furrow {
class Registry;
void registerDrivingTypes(Registry& registry);
}  // namespace furrow
