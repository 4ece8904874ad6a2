#pragma once
// DirectionArrow: the arrow under the chase camera that points the player at the level's next
// goal. Each frame it turns its own object to look at `target`; the level scripts (Player) set
// the target on the first frame and at each new goal. With no target it keeps its heading.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace furrow {

class DirectionArrow final : public Behaviour {
public:
    // What the arrow points at.
    Handle<Transform> target;

    void update() override;

    static void bind(TypeBuilder<DirectionArrow>& type);
};

}  // namespace furrow
