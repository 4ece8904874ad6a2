// The saved keys' helpers: key texts and the read-add-write change.
#include "game/state/saved_keys.h"

#include <algorithm>
#include <limits>

#include "engine/store/prefs.h"

namespace furrow {

std::string keys::tractorPurchased(int index) {
    return kTractorPurchasedPrefix + std::to_string(index);
}

std::int32_t saturatingAdd(std::int32_t a, std::int32_t b) {
    // Widened before adding, because a 32-bit overflow would be undefined. 2147483647 + 1 is held
    // as 2147483648 and then clamped back to 2147483647.
    std::int64_t sum = static_cast<std::int64_t>(a) + b;
    sum = std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(sum);
}

std::int32_t addToSavedInt(std::string_view key, std::int32_t delta) {
    // At the ends of the range the result can differ from the old value plus delta, so callers
    // should use the returned value.
    std::int32_t value = saturatingAdd(prefs().getInt(key), delta);
    prefs().setInt(key, value);
    return value;
}

}  // namespace furrow
