#pragma once
// Registers the behaviours and records of game/frontend with the registry.

namespace furrow {
class Registry;
void registerFrontendTypes(Registry& registry);
}  // namespace furrow
