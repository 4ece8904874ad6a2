// SimpleLookAt: facing a target.
#include "game/fx/simple_look_at.h"

#include "engine/core/registry.h"

namespace furrow {

void SimpleLookAt::bind(TypeBuilder<SimpleLookAt>& type) {
    type FURROW_FIELDS(SimpleLookAt, lookAtTarget) FURROW_REQUIRED(SimpleLookAt, lookAtTarget);
}

void SimpleLookAt::onEnable() {
    _transf = transform();
}

void SimpleLookAt::start() {
    _transf = transform();
}

// Both handles are dereferenced unchecked, so this relies on onEnable() or start() having filled
// the cache and on the scene having set the required target.
void SimpleLookAt::lateUpdate() {
    _transf->lookAt(lookAtTarget->position(), {0.0f, 1.0f, 0.0f});
}

}  // namespace furrow
