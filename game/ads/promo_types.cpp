#include "game/ads/promo_types.h"

#include "engine/core/registry.h"

namespace furrow {

void registerPromoTypes(Registry& /*registry*/) {}

}  // namespace furrow
