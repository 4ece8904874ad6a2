#pragma once
// WaterMove: scrolls a water material's texture. From its scene's first frame the routine
// WaterFlow adds (0, speed) to the material's texture offset 20 times a second of game time for
// as long as the object lives. The steps are counted in game time, not in frames: a slow frame
// makes up the steps it spanned, so the water runs at the same pace at any frame rate.

#include "engine/core/behaviour.h"
#include "engine/core/routine.h"
#include "engine/render/material.h"

namespace furrow {

class WaterMove final : public Behaviour {
public:
    // Seconds of game time between steps.
    static constexpr double kStepSeconds = 0.05;

    // The water material (shared: every surface drawn with it scrolls); the scene must set it.
    MaterialRef waterMat;
    // Texture units added to the offset's v per step.
    float speed = 0.0f;

    // Starts WaterFlow.
    void start() override;
    // Steps the offset at once, then every 0.05 s of game time, forever.
    Routine WaterFlow();

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<WaterMove>& type);
};

}  // namespace furrow
