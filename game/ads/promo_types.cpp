// Registry entries of the ad countdown panel, the cross-promotion rotators and the analytics hook;
// each binds itself in its own .cpp.
#include "game/ads/promo_types.h"

#include "engine/core/registry.h"
#include "game/ads/analytics_initializer.h"
#include "game/ads/crosspromo.h"
#include "game/ads/imgdissolve.h"
#include "game/ads/intertialforcomplete.h"
#include "game/ads/intertialshow.h"

namespace furrow {

void registerPromoTypes(Registry& reg) {
    FURROW_REGISTER(reg, Intertialshow, Intertialforcomplete, Crosspromo, imgdissolve,
                    AnalyticsInitializer)
}

}  // namespace furrow
