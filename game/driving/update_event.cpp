// UpdateEvent: a per-frame scene binding.
#include "game/driving/update_event.h"

#include "engine/core/registry.h"

namespace furrow {

void UpdateEvent::bind(TypeBuilder<UpdateEvent>& type) {
    type FURROW_FIELDS(UpdateEvent, onUpdate);
}

void UpdateEvent::update() {
    onUpdate.invoke();
}

}  // namespace furrow
