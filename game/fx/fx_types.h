#pragma once
// Registers the presentation helpers of game/fx with the registry.

namespace furrow {
class Registry;
void registerFxTypes(Registry& registry);
}  // namespace furrow
