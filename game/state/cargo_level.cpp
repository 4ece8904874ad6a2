// CargoLevel: its fields as the driving scene's level list holds them.
#include "game/state/cargo_level.h"

#include "engine/core/registry.h"

namespace furrow {

void CargoLevel::bind(TypeBuilder<CargoLevel>& type) {
    type FURROW_FIELDS(CargoLevel, LevelObj, Level_Time, startPos);
}

}  // namespace furrow
