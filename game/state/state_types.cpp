// Registry entries of the saved-progress records; each binds itself in its own .cpp.
#include "game/state/state_types.h"

#include "engine/core/registry.h"
#include "game/state/cargo_level.h"
#include "game/state/tractor_template.h"

namespace furrow {

void registerStateRecords(Registry& reg) {
    FURROW_REGISTER(reg, TractorTemplate, CargoLevel)
}

}  // namespace furrow
