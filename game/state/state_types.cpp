// Registry entries of the saved-progress records.
#include "game/state/state_types.h"

#include "engine/core/registry.h"
#include "game/state/cargo_level.h"
#include "game/state/tractor_template.h"

namespace furrow {

void registerStateRecords(Registry& reg) {
    reg.record<TractorTemplate>("TractorTemplate")
        .field("name", &TractorTemplate::name)
        .field("index", &TractorTemplate::index)
        .field("price", &TractorTemplate::price)
        .field("isUnlocked", &TractorTemplate::isUnlocked);
    reg.record<CargoLevel>("CargoLevel")
        .field("LevelObj", &CargoLevel::LevelObj)
        .field("Level_Time", &CargoLevel::Level_Time)
        .field("startPos", &CargoLevel::startPos);
}

}  // namespace furrow
