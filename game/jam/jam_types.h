#pragma once
// Registers the behaviours of game/jam with the registry, and the scene check several of them
// share.

namespace furrow {
class Component;
class Needs;
class Registry;

void registerJamTypes(Registry& registry);

// Kinematic vehicles only touch a dynamic body: the border and the remover need one (with a
// collider on it or beneath it) to hear them.
void needsDynamicBody(const Component& prop, Needs& n);
}  // namespace furrow
