#pragma once
// PathTurnRotate: a half-turn on a path event. RotationChange (bound to the event of the path
// tween that carries the object) turns `child` upright to its current yaw plus 180 degrees over
// 0.1 s, the short way round; a call during a turn starts from the yaw reached so far.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace furrow {

class PathTween;

class PathTurnRotate final : public Behaviour {
public:
    // Seconds one half-turn takes.
    static constexpr double kTurnSeconds = 0.1;

    // The path whose event calls RotationChange (wired for the editor; not read here).
    Handle<PathTween> anim;
    // The transform that turns; the scene must set it.
    Handle<Transform> child;

    // Logs "Rotation" and starts a 0.1 s turn of child to (0, yaw + 180, 0) in world angles.
    void RotationChange();

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<PathTurnRotate>& type);
};

}  // namespace furrow
