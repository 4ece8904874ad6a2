// DirectionArrow: turns towards its target every frame.
#include "game/driving/direction_arrow.h"

#include "engine/core/registry.h"

namespace furrow {

void DirectionArrow::bind(TypeBuilder<DirectionArrow>& type) {
    type FURROW_FIELDS(DirectionArrow, target);
}

void DirectionArrow::update() {
    if (const Transform* goal = target.get()) transform().lookAt(goal->position());
}

}  // namespace furrow
