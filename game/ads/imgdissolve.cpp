// imgdissolve: the cross-promotion rotator with a dissolve per image.
#include "game/ads/imgdissolve.h"

#include <string>

#include "engine/core/registry.h"
#include "services/effects/ui_dissolve.h"

namespace furrow {

std::int32_t imgdissolve::nmber = 0;

void imgdissolve::bind(TypeBuilder<imgdissolve>& type) {
    type FURROW_FIELDS(imgdissolve, crosspromo, nos, getDissolver);
    type.property("nmber", [](const imgdissolve&) { return shownIndex(); });
    type FURROW_REQUIRED(imgdissolve, crosspromo);
    type.needs(timeNeeds).needs([](const imgdissolve& r, Needs& n) {
        // One effect per image, each set.
        n.listLength(r.getDissolver.size(), r.crosspromo.size(), "getDissolver");
        for (std::size_t i = 0; i < r.getDissolver.size(); ++i)
            n.set(r.getDissolver[i], "getDissolver[" + std::to_string(i) + "]");
    });
}

}  // namespace furrow
