#pragma once
// The garage's rules for its tractor list: which names can serve as saved keys.

#include <string_view>

namespace furrow {

// Stable codes of the garage's scene-data problems.
namespace garage_errc {
// A tractor name that cannot serve as its own saved key (empty, or one of the game's keys).
inline constexpr const char* kReservedName = "garage.reserved-name";
}  // namespace garage_errc

// Whether a tractor name can be its own saved key: not empty, not one of the game's fixed keys
// and not shaped like an "isTractorPurchased" + index key.
bool isGarageNameUsable(std::string_view name);

}  // namespace furrow
