// Registry entries of the front end: start-up and loading, the menu controller, the garage, the
// sound manager; and the saved-progress records the menu and driving scenes are configured with.
// Each type binds itself in its own .cpp.
#include "game/frontend/frontend_types.h"

#include "engine/core/registry.h"
#include "engine/ui/slider.h"
#include "game/frontend/loading.h"
#include "game/frontend/main_menu_handler.h"
#include "game/frontend/progress_bar.h"
#include "game/frontend/scene_load.h"
#include "game/frontend/sound_manager.h"
#include "game/frontend/splash.h"
#include "game/frontend/tractor_selection.h"
#include "game/state/state_types.h"

namespace furrow {

void sliderRange(const Handle<Slider>& slider, float low, float high, std::string_view field,
                 Needs& n) {
    n.set(slider, field);
    const Slider* s = slider.get();
    if (s && (s->minValue != low || s->maxValue != high))
        n.problemAt(s->object().path(), "scene.need-value", field,
                    "a range " + decimalText(low) + " to " + decimalText(high),
                    decimalText(s->minValue) + " to " + decimalText(s->maxValue));
}

void registerFrontendTypes(Registry& reg) {
    registerStateRecords(reg);
    FURROW_REGISTER(reg, Splash, SceneLoad, Loading, MainMenuHandler, SoundManager,
                    TractorSelection)
}

}  // namespace furrow
