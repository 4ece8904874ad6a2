#pragma once
// Registers every game behaviour and record type, and the game's globals, with the registry.

namespace furrow {
class Registry;
void registerGameTypes(Registry& registry);
}  // namespace furrow
