// Destroy: removes a vehicle that reaches the end of the exit route.
#include "game/jam/destroy.h"

#include "engine/core/contact.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "game/jam/jam_types.h"
#include "game/state/tags.h"

namespace furrow {

void Destroy::bind(TypeBuilder<Destroy>& type) {
    type.needs(needsDynamicBody);
}

void Destroy::onCollisionEnter(const Contact& contact) {
    if (touches(contact, tags::kPlayer)) world().destroy(*contact.other);
}

}  // namespace furrow
