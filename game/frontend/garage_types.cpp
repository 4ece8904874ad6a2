// The garage's check of tractor names.
#include "game/frontend/garage_types.h"

#include <array>

#include "game/state/saved_keys.h"

namespace furrow {

bool isGarageNameUsable(std::string_view name) {
    if (name.empty()) return false;
    for (std::string_view key : keys::kFixed)
        if (name == key) return false;
    return name.rfind(keys::kTractorPurchasedPrefix, 0) != 0;
}

}  // namespace furrow
