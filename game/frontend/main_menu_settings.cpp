// MainMenuHandler: the sound set-up, the volume sliders and the control scheme buttons.
#include "game/frontend/main_menu_handler.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/prefs.h"
#include "engine/ui/slider.h"
#include "game/frontend/progress_bar.h"
#include "game/state/saved_keys.h"
#include "services/vehicle/driving_controls.h"

namespace furrow {

namespace {

constexpr float kMenuMusicVolume = 0.8f;  // the menu music's level until its slider is moved
constexpr int kControlSchemes = 3;

// Calls handler(value) on the menu controller for every change of the slider, while both live.
template <class F>
void listen(Slider& slider, Handle<MainMenuHandler> menu, F handler) {
    slider.onValueChanged.addListener([menu, handler](const Value& v) {
        MainMenuHandler* m = menu.get();
        if (m && v.isNumber()) (m->*handler)(static_cast<float>(v.number()));
    });
}

}  // namespace

void MainMenuHandler::setupSound() {
    sounds.clear();
    for (AudioSource* source : world().findObjectsOfType<AudioSource>())
        sounds.emplace_back(source);
    if (prefs().getInt(keys::kFirst) == 0) {
        prefs().setInt(keys::kFirst, 1);
        prefs().setFloat(keys::kBgMusic, 1.0f);
        prefs().setFloat(keys::kSound, 1.0f);
    }
    // The sliders show the saved levels before their handlers are bound, so neither runs now.
    bgMusic->setValueWithoutNotify(prefs().getFloat(keys::kBgMusic));
    Sound->setValueWithoutNotify(prefs().getFloat(keys::kSound));
    float effects = prefs().getFloat(keys::kSound);
    for (const Handle<AudioSource>& source : sounds) source->setVolume(effects);
    bgSource->setVolume(kMenuMusicVolume);
    Handle<MainMenuHandler> self(this);
    listen(*Sound, self, &MainMenuHandler::UpdateSoundVolumes);
    listen(*bgMusic, self, &MainMenuHandler::UpdateBackgroundMusicVolume);
}

void MainMenuHandler::UpdateSoundVolumes(float value) {
    for (const Handle<AudioSource>& handle : sounds) {
        // A source whose object was destroyed since the first frame is passed over, so the
        // setting is still saved.
        AudioSource* source = handle.get();
        if (!source) continue;
        source->setVolume(value);
        logLine(decimalText(source->volume()));
    }
    prefs().setFloat(keys::kSound, value);
}

void MainMenuHandler::UpdateBackgroundMusicVolume(float value) {
    bgSource->setVolume(value);
    logLine("Background Music Volume: " + decimalText(value));
    prefs().setFloat(keys::kBgMusic, value);
}

void MainMenuHandler::ControlSelection(int CntrlIndex) {
    prefs().setInt(keys::kControls, CntrlIndex);
    if (CntrlIndex < 0 || CntrlIndex >= kControlSchemes) return;
    setSteeringSchemeIndex(CntrlIndex);
    for (int i = 0; i < kControlSchemes; ++i)
        entryOf(SelectedControl, i, *this, "SelectedControl")->setActive(i == CntrlIndex);
}

}  // namespace furrow
