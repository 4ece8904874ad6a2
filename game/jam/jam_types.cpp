// Registry entries of the jam puzzle mode: the level manager and its caption, the yard vehicles,
// the swipe classifier, the first-time swipe hint, the yard border and the remover. Each binds
// itself in its own .cpp.
#include "game/jam/jam_types.h"

#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/jam/border.h"
#include "game/jam/curved_text.h"
#include "game/jam/destroy.h"
#include "game/jam/game_manager.h"
#include "game/jam/player_control.h"
#include "game/jam/swipe_control.h"
#include "game/jam/swipe_hint.h"

namespace furrow {

void needsDynamicBody(const Component& prop, Needs& n) {
    const Rigidbody* body = prop.object().getComponent<Rigidbody>();
    if (!body)
        return n.problem("scene.need-component", "Rigidbody",
                         "a non-kinematic Rigidbody (vehicles are kinematic)", "none");
    if (body->isKinematic)
        n.problem("scene.need-component", "Rigidbody",
                  "a non-kinematic Rigidbody (vehicles are kinematic)", "a kinematic one");
    if (prop.object().getComponentsInChildren<Collider>(true).empty())
        n.problem("scene.need-component", "Collider", "a collider on it or beneath it", "none");
}

void registerJamTypes(Registry& reg) {
    FURROW_REGISTER(reg, GameManager, PlayerControl, CurvedText, SwipeControl, SwipeHint, Border,
                    Destroy)
}

}  // namespace furrow
