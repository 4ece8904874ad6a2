// Splash: the start-up bar.
#include "game/frontend/splash.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/store/prefs.h"
#include "engine/ui/slider.h"
#include "game/frontend/frontend_types.h"
#include "game/frontend/progress_bar.h"
#include "game/state/saved_keys.h"
#include "game/state/scene_names.h"

namespace furrow {

void Splash::bind(TypeBuilder<Splash>& type) {
    type FURROW_FIELDS(Splash, loadingTime, fillImage, timer);
    type FURROW_OPS(Splash, LoadGamePlayScene);
    // barPercent yields 0 to 100, so the slider must have that range.
    type.needs([](const Splash& s, Needs& n) { sliderRange(s.fillImage, 0, 100, "fillImage", n); });
}

void Splash::start() {
    prefs().setInt(keys::kCargoNext, 0);
    startRoutine(LoadGamePlayScene());
}

Routine Splash::LoadGamePlayScene() {
    timer = 0.0f;
    // With a loadingTime of 3, a timer of 1.5 sets the bar to 50 and 3.02 is capped at 100. A
    // loadingTime of 0 or less skips the loop.
    while (timer < loadingTime) {
        timer += static_cast<float>(time().deltaTime);
        fillImage->setValue(barPercent(timer, loadingTime));
        // Waiting after the bar is set keeps the scene load out of the step that fills it.
        co_await nextFrame();
    }
    scenes().loadScene(scene_names::kMainMenuIndex);
}

}  // namespace furrow
