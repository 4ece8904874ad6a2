#pragma once
// Loading: the menu's loading panel. When the panel is first shown it opens the play scene of the
// saved "Mode": the driving scene (SceneName) loaded in the background behind the bar for the
// cargo (0) and jeep (2) modes, or the jam puzzle scene 1.5 s later, in portrait, for any other
// value.

#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace furrow {

class AsyncLoad;
class Slider;

class Loading : public Behaviour {
public:
    // The panel's bar; its range is 0..100.
    Handle<Slider> loadSlider;
    // Seconds of game time the bar takes to fill; the scene never opens before.
    float loadingTime = 3.0f;
    // The scene of the cargo and jeep modes ("Gameplay").
    std::string SceneName;
    // Seconds since the bar started (internal).
    float timer = 0.0f;

    // Chooses the path by "Mode".
    void start() override;
    // Schedules adwait 1.5 s of game time from now.
    void JamMode();
    // Opens "TractorJamGame" and turns the screen to portrait.
    void adwait();
    // Loads SceneName in the background, holds it while the bar fills, then lets it activate.
    Routine LoadGamePlayScene();

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Loading>& type);

private:
    std::shared_ptr<AsyncLoad> load_;
};

}  // namespace furrow
