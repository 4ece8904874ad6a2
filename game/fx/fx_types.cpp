// Registry entries of the presentation helpers: look-at, walk-off, follow camera, half-turn,
// scrolling water, frame-rate overlay and the driver's hand and gaze placement.
#include "game/fx/fx_types.h"

#include "engine/core/registry.h"
#include "game/fx/camera_follow.h"
#include "game/fx/fps_display.h"
#include "game/fx/ik_control.h"
#include "game/fx/path_turn_rotate.h"
#include "game/fx/rotate_object.h"
#include "game/fx/simple_look_at.h"
#include "game/fx/water_move.h"

namespace furrow {

void registerFxTypes(Registry& reg) {
    FURROW_REGISTER(reg, SimpleLookAt, RotateObject, Camera_follow_YogaPack_01, PathTurnRotate,
                    WaterMove, FPSDisplay, IKControlLeft, IKControlRight)
}

}  // namespace furrow
