#pragma once
// Registers the behaviours and records of game/ads with the registry.

namespace furrow {
class Registry;
void registerPromoTypes(Registry& registry);
}  // namespace furrow
