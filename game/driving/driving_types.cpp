// Registry entries of the driving scene: its controller, the lever's frame event, the camera's
// culling, the tractors' level scripts with their direction arrow, and the level props.
#include "game/driving/driving_types.h"

#include "engine/core/registry.h"
#include "game/driving/direction_arrow.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/level_props.h"
#include "game/driving/main_camera.h"
#include "game/driving/player.h"
#include "game/driving/update_event.h"

namespace furrow {

void registerDrivingTypes(Registry& reg) {
    FURROW_REGISTER(reg, GamePlayHandler, UpdateEvent, MainCamera, Player)
    FURROW_REGISTER(reg, DirectionArrow, Loader, GarageParticl, animchild, GateControl)
}

}  // namespace furrow
