#pragma once
// UpdateEvent: raises its onUpdate event once per frame while it is active and enabled, so a
// scene can run a behaviour's operation at the frame rate (the drive lever's step, say).

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace furrow {

class UpdateEvent final : public Component {
public:
    // Raised with no value in every frame tick.
    Event onUpdate;

    void update() override;

    static void bind(TypeBuilder<UpdateEvent>& type);
};

}  // namespace furrow
