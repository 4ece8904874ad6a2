// imgdissolve: the cross-promotion rotator with a dissolve per image.
#include "game/ads/imgdissolve.h"

#include "game/ads/promo_rotation.h"
#include "services/effects/ui_dissolve.h"

namespace furrow {

std::int32_t imgdissolve::nmber = 0;

void imgdissolve::onEnable() {
    startRoutine(crosspromo1());
}

Routine imgdissolve::crosspromo1() {
    while (hasPromoImages(*this, crosspromo)) {
        showNextPromo(*this, crosspromo, nmber, &getDissolver);
        co_await waitSeconds(nos);
    }
}

}  // namespace furrow
