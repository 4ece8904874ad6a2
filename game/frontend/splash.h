#pragma once
// Splash: the start-up scene's behaviour. It clears "CargoNext", fills the start-up bar over
// loadingTime seconds of game time and then opens the menu scene (build index 1).

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace furrow {

class Slider;

class Splash : public Behaviour {
public:
    // Seconds of game time the bar takes to fill.
    float loadingTime = 3.0f;
    // The start-up bar; its range is 0..100.
    Handle<Slider> fillImage;
    // Seconds since the bar started (internal).
    float timer = 0.0f;

    // Writes "CargoNext" 0 and starts the bar.
    void start() override;
    // Fills the bar a frame at a time (the first step at once), then opens the menu scene.
    Routine LoadGamePlayScene();

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Splash>& type);
};

}  // namespace furrow
