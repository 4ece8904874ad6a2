// RotateObject: the walk-off.
#include "game/fx/rotate_object.h"

#include "engine/anim/animator.h"
#include "engine/core/registry.h"
#include "services/tween/tween_service.h"

namespace furrow {

void RotateObject::bind(TypeBuilder<RotateObject>& type) {
    type FURROW_FIELDS(RotateObject, yaxix, sandbox, animMove, parentSand, farmerMov)
        FURROW_OPS(RotateObject, StartOwn)
            FURROW_REQUIRED(RotateObject, sandbox, animMove, parentSand)
                .property("speed", [](const RotateObject& r) { return r.speed; });
}

void RotateObject::StartOwn() {
    sandbox->setParent(&*parentSand, true);
    // Only the facing changes here; the walk below heads for a world position, so this angle does
    // not steer it.
    transform().rotate({0.0f, static_cast<float>(yaxix), 0.0f});
    animMove->play(kWalkState);
    TweenDef walk;
    walk.seconds = kWalkSeconds;
    walk.snapping = false;
    walk.owner = Handle<Component>(this);
    // The duration is fixed, so distance sets the pace: 30 units away means an average of 2 units
    // per second.
    tweens(world()).moveTo(object(), farmerMov, walk);
}

}  // namespace furrow
