// Loading: the loading panel's two paths.
#include "game/frontend/loading.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/store/prefs.h"
#include "engine/ui/slider.h"
#include "game/frontend/frontend_types.h"
#include "game/frontend/progress_bar.h"
#include "game/state/saved_keys.h"
#include "game/state/scene_names.h"

namespace furrow {

void Loading::bind(TypeBuilder<Loading>& type) {
    type FURROW_FIELDS(Loading, loadSlider, loadingTime, SceneName, timer);
    type FURROW_OPS(Loading, JamMode, adwait, LoadGamePlayScene);
    type.needs(
        [](const Loading& l, Needs& n) { sliderRange(l.loadSlider, 0, 100, "loadSlider", n); });
    type FURROW_REQUIRED(Loading, SceneName);
}

namespace {
constexpr double kJamDelaySeconds = 1.5;
}  // namespace

void Loading::start() {
    int mode = prefs().getInt(keys::kMode);
    // Any saved value other than the cargo and jeep modes ends in the jam puzzle, so a new mode
    // must be added to this test before it can load SceneName.
    if (mode != kModeCargo && mode != kModeJeep) {
        JamMode();
        return;
    }
    startRoutine(LoadGamePlayScene());
}

void Loading::JamMode() {
    // The call goes by name, so this text must change along with the method if adwait is ever
    // renamed.
    invoke("adwait", kJamDelaySeconds);
}

void Loading::adwait() {
    scenes().loadScene(scene_names::kTractorJamGame);
    screen().setOrientation(Orientation::Portrait);
}

Routine Loading::LoadGamePlayScene() {
    timer = 0.0f;
    load_ = scenes().loadSceneAsync(SceneName);
    // Set before the first wait, so the loaded scene cannot take over while the bar is still
    // filling.
    load_->allowSceneActivation = false;
    // Only the clock drives the bar, not the load's own progress. The last step may pass the end:
    // with loadingTime 3, a timer of 2.99 plus a 0.02 frame gives barPercent 3.01. A loadingTime
    // of 0 or less skips the loop.
    while (timer < loadingTime) {
        timer += static_cast<float>(time().deltaTime);
        loadSlider->setValue(barPercent(timer, loadingTime));
        co_await nextFrame();
    }
    load_->allowSceneActivation = true;
}

}  // namespace furrow
