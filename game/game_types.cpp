/*
 * Registers the game's types by passing one registry to each area's own registration function in
 * turn; a new area needs its include and its call here.
 */
#include "game/game_types.h"

#include "game/ads/promo_types.h"
#include "game/driving/driving_types.h"
#include "game/frontend/frontend_types.h"
#include "game/fx/fx_types.h"
#include "game/jam/jam_types.h"
#include "game/state/global_script.h"

namespace furrow {

void registerGameTypes(Registry& reg) {
    registerSelection(reg);
    registerFrontendTypes(reg);
    registerPromoTypes(reg);
    registerJamTypes(reg);
    registerDrivingTypes(reg);
    registerFxTypes(reg);
}

}  // namespace furrow
