#pragma once
// Registers the garage (TractorSelection) with the registry, and the garage's checks of its
// tractor list.

#include <string_view>

namespace furrow {

class Registry;

// Stable codes of the garage's scene-data problems.
namespace garage_errc {
// A tractor name that cannot serve as its own saved key (empty, or one of the game's keys).
inline constexpr const char* kReservedName = "garage.reserved-name";
}  // namespace garage_errc

// Whether a tractor name can be its own saved key: not empty, not one of the game's fixed keys
// and not shaped like an "isTractorPurchased" + index key.
bool isGarageNameUsable(std::string_view name);

// TractorSelection with its fields, operations, Instance and scene needs.
void registerGarageTypes(Registry& registry);

}  // namespace furrow
