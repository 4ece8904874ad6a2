#pragma once
// Crosspromo: the plain cross-promotion rotator (see PromoRotator). Its shared position is its
// own, separate from imgdissolve's.

#include <cstdint>

#include "game/ads/promo_rotation.h"

namespace furrow {

class Crosspromo : public PromoRotator {
public:
    // Index of the image shown last, shared by all Crosspromo rotators for the life of the run.
    static std::int32_t shownIndex() { return nmber; }

    static void bind(TypeBuilder<Crosspromo>& type);

private:
    std::int32_t& classPosition() override { return nmber; }
    static std::int32_t nmber;
};

}  // namespace furrow
