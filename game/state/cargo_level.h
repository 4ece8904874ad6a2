#pragma once
// CargoLevel: one cargo level of the driving scene, as that scene configures it.

#include <cstdint>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace furrow {

struct CargoLevel {
    // The level's scene content; only the selected level's is active while it is played.
    Handle<SceneObject> LevelObj;
    // A time value configured per level, in seconds (informational).
    std::int32_t Level_Time = 0;
    // Start pose: the selected vehicle is placed at its world position and rotation.
    Handle<Transform> startPos;

    static void bind(TypeBuilder<CargoLevel>& type);
};

}  // namespace furrow
