#pragma once
// SceneLoad: a bare loader that opens the menu scene (build index 1) on its scene's first frame,
// with no bar and leaving "CargoNext" as it is.

#include "engine/core/behaviour.h"

namespace furrow {

class SceneLoad : public Behaviour {
public:
    // Opens build index 1 at the end of this frame.
    void start() override;

    bool wantsTicks() const override { return false; }
};

}  // namespace furrow
