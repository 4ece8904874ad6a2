#pragma once
// imgdissolve: the cross-promotion rotator that dissolves each image in as it shows it (see
// PromoRotator). Its shared position is its own, separate from Crosspromo's.

#include <cstdint>
#include <vector>

#include "game/ads/promo_rotation.h"

namespace furrow {

class imgdissolve : public PromoRotator {
public:
    // One dissolve effect per image, in the same order as crosspromo.
    std::vector<Handle<UiDissolve>> getDissolver;

    // Index of the image shown last, shared by all imgdissolve rotators for the life of the run.
    static std::int32_t shownIndex() { return nmber; }

    static void bind(TypeBuilder<imgdissolve>& type);

private:
    std::int32_t& classPosition() override { return nmber; }
    const std::vector<Handle<UiDissolve>>* dissolvers() const override { return &getDissolver; }
    static std::int32_t nmber;
};

}  // namespace furrow
