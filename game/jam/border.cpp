// Border: hands a vehicle that reaches the yard's edge over to its path follower.
#include "game/jam/border.h"

#include "engine/core/contact.h"
#include "engine/core/registry.h"
#include "game/jam/jam_types.h"
#include "game/jam/player_control.h"
#include "game/state/tags.h"
#include "services/path/path_follower.h"

namespace furrow {

void Border::bind(TypeBuilder<Border>& type) {
    type.needs(needsDynamicBody);
}

void Border::onCollisionEnter(const Contact& contact) {
    if (!touches(contact, tags::kPlayer)) return;
    SceneObject& other = *contact.other;
    other.requireComponent<PlayerControl>().setEnabled(false);
    other.requireComponent<PathFollower>().setEnabled(true);
}

}  // namespace furrow
