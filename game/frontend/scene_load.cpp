// SceneLoad: straight to the menu.
#include "game/frontend/scene_load.h"

#include "engine/core/world.h"

namespace furrow {

void SceneLoad::start() {
    scenes().loadScene(1);
}

}  // namespace furrow
