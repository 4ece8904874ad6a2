#pragma once
// SimpleLookAt: keeps its object facing a target. Every late frame tick, after every behaviour has
// moved in its frame tick, the object's forward axis is turned onto the target, world up kept up.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace furrow {

class SimpleLookAt final : public Behaviour {
public:
    // What to face; the scene must set it.
    Handle<Transform> lookAtTarget;

    // Cache the own transform.
    void onEnable() override;
    void start() override;
    // Turns to face the target where it stands after this frame's moves.
    void lateUpdate() override;

    static void bind(TypeBuilder<SimpleLookAt>& type);

private:
    Handle<Transform> _transf;  // the own transform, cached when enabled
};

}  // namespace furrow
