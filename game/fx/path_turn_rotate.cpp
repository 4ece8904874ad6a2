// PathTurnRotate: the half-turn.
#include "game/fx/path_turn_rotate.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "services/tween/path_tween.h"
#include "services/tween/tween_service.h"

namespace furrow {

void PathTurnRotate::bind(TypeBuilder<PathTurnRotate>& type) {
    type FURROW_FIELDS(PathTurnRotate, anim, child) FURROW_OPS(PathTurnRotate, RotationChange)
        FURROW_REQUIRED(PathTurnRotate, child);
}

void PathTurnRotate::RotationChange() {
    logLine("Rotation");
    Transform& turning = *child;
    TweenDef turn;
    turn.seconds = kTurnSeconds;
    turn.owner = Handle<Component>(this);
    // Zero for x and z levels any tilt while only the yaw is carried over: a yaw of 30 goes to
    // 210, and 270 goes to 450, which is the same heading as 90.
    tweens(world()).rotateTo(turning.object(), {0.0f, turning.eulerAngles().y + 180.0f, 0.0f},
                             turn);
}

}  // namespace furrow
