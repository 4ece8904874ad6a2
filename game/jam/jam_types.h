#pragma once
// Registers the behaviours and records of game/jam with the registry.

namespace furrow {
class Registry;
void registerJamTypes(Registry& registry);
}  // namespace furrow
