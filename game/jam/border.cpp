// Border: hands a vehicle that reaches the yard's edge over to its path follower.
#include "game/jam/border.h"

#include "game/jam/player_control.h"
#include "services/path/path_follower.h"

namespace furrow {

void Border::onCollisionEnter(const Contact& contact) {
    SceneObject* other = contact.other.get();
    if (!other || !other->compareTag("Player")) return;
    other->requireComponent<PlayerControl>().setEnabled(false);
    other->requireComponent<PathFollower>().setEnabled(true);
}

}  // namespace furrow
