// SceneLoad: straight to the menu.
#include "game/frontend/scene_load.h"

#include "engine/core/world.h"
#include "game/state/scene_names.h"

namespace furrow {

void SceneLoad::start() {
    scenes().loadScene(scene_names::kMainMenuIndex);
}

}  // namespace furrow
