// Crosspromo: the plain cross-promotion rotator.
#include "game/ads/crosspromo.h"

#include "engine/core/registry.h"

namespace furrow {

// Holds this class's rotation position and describes its fields and checks to the registry.
// Starting at 0 means the first step of a run shows image 1 when the list has two or more.
std::int32_t Crosspromo::nmber = 0;

void Crosspromo::bind(TypeBuilder<Crosspromo>& type) {
    type FURROW_FIELDS(Crosspromo, crosspromo, nos);
    type.property("nmber", [](const Crosspromo&) { return shownIndex(); });
    type FURROW_REQUIRED(Crosspromo, crosspromo);
    type.needs(timeNeeds);
}

}  // namespace furrow
