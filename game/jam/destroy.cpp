// Destroy: removes a vehicle that reaches the end of the exit route.
#include "game/jam/destroy.h"

#include "engine/core/world.h"

namespace furrow {

void Destroy::onCollisionEnter(const Contact& contact) {
    SceneObject* other = contact.other.get();
    if (other && other->compareTag("Player")) world().destroy(*other);
}

}  // namespace furrow
