// Crosspromo: the plain cross-promotion rotator.
#include "game/ads/crosspromo.h"

#include "game/ads/promo_rotation.h"

namespace furrow {

std::int32_t Crosspromo::nmber = 0;

void Crosspromo::onEnable() {
    startRoutine(crosspromo1());
}

Routine Crosspromo::crosspromo1() {
    while (hasPromoImages(*this, crosspromo)) {
        showNextPromo(*this, crosspromo, nmber, nullptr);
        co_await waitSeconds(nos);
    }
}

}  // namespace furrow
