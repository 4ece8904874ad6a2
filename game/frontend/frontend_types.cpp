// Registry entries of the front end: start-up and loading, the menu controller, the sound
// manager; and the saved-progress records the menu and driving scenes are configured with.
#include "game/frontend/frontend_types.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/frontend/garage_types.h"
#include "game/frontend/loading.h"
#include "game/frontend/main_menu_handler.h"
#include "game/frontend/progress_bar.h"
#include "game/frontend/scene_load.h"
#include "game/frontend/sound_manager.h"
#include "game/frontend/splash.h"
#include "game/state/state_types.h"
#include "services/effects/ui_dissolve.h"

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

namespace {

void registerStartUp(Registry& reg) {
    FURROW_REGISTER(reg, Splash, SceneLoad)

    reg.component<Loading>("Loading")
        .field("loadSlider", &Loading::loadSlider)
        .field("loadingTime", &Loading::loadingTime)
        .field("SceneName", &Loading::SceneName)
        .field("timer", &Loading::timer)
        .op("JamMode", &Loading::JamMode)
        .op("adwait", &Loading::adwait)
        .op("LoadGamePlayScene", &Loading::LoadGamePlayScene)
        .needs([](const Loading& l, Needs& n) {
            sliderRange(l.loadSlider, 0, 100, "loadSlider", n);
            if (l.SceneName.empty())
                n.problem("scene.need-value", "SceneName", "the driving scene's name", "\"\"");
        });
}

void menuReferenceNeeds(const MainMenuHandler& m, Needs& n) {
    n.set(m.mainMenuPanel, "mainMenuPanel");
    n.set(m.modeSelectionPanel, "modeSelectionPanel");
    n.component<Button>(m.jeepModeButton, "jeepModeButton");
    n.child(m.jeepModeButton, {1}, "jeepModeButton");
    n.set(m.rewardtxtJeep, "rewardtxtJeep");
    n.set(m.tractorSelectionPanel, "tractorSelectionPanel");
    n.child(m.garage, {0}, "garage");
    n.child(m.garage, {4}, "garage");
    n.set(m.gargeman, "gargeman");
    n.set(m.levelSelectionPanel, "levelSelectionPanel");
    n.listLength(m.cargoLevels.size(), 1, "cargoLevels");
    for (std::size_t i = 0; i < m.cargoLevels.size(); ++i) {
        std::string field = "cargoLevels[" + std::to_string(i) + "]";
        n.component<Button>(m.cargoLevels[i], field);
        n.child(m.cargoLevels[i], {2}, field);
    }
    n.component<Loading>(m.loadingPanel, "loadingPanel");
    n.set(m.intrtialpanel, "intrtialpanel");
    n.set(m.settingsPanel, "settingsPanel");
    n.set(m.exitPanel, "exitPanel");
    n.set(m.getCoinsPanel, "getCoinsPanel");
    n.set(m.mainMenu_Coins, "mainMenu_Coins");
    n.set(m.tractorSelection_Coins, "tractorSelection_Coins");
    n.set(m.maincameraGarage, "maincameraGarage");
    n.set(m.uidissolver, "uidissolver");
}

void menuSettingsNeeds(const MainMenuHandler& m, Needs& n) {
    sliderRange(m.bgMusic, 0, 1, "bgMusic", n);
    sliderRange(m.Sound, 0, 1, "Sound", n);
    n.set(m.bgSource, "bgSource");
    n.listLength(m.SelectedControl.size(), 3, "SelectedControl");
    for (std::size_t i = 0; i < m.SelectedControl.size(); ++i)
        n.set(m.SelectedControl[i], "SelectedControl[" + std::to_string(i) + "]");
    n.set(m.AdsNotavl, "AdsNotavl");
    n.set(m.coinspanel, "coinspanel");
}

void registerMenu(Registry& reg) {
    using M = MainMenuHandler;
    reg.component<M>("MainMenuHandler")
        .instance(&M::Instance)
        .field("mainMenuPanel", &M::mainMenuPanel)
        .field("modeSelectionPanel", &M::modeSelectionPanel)
        .field("jeepModeButton", &M::jeepModeButton)
        .field("rewardtxtJeep", &M::rewardtxtJeep)
        .field("tractorSelectionPanel", &M::tractorSelectionPanel)
        .field("garage", &M::garage)
        .field("gargeman", &M::gargeman)
        .field("levelSelectionPanel", &M::levelSelectionPanel)
        .field("cargoLevels", &M::cargoLevels)
        .field("loadingPanel", &M::loadingPanel)
        .field("intrtialpanel", &M::intrtialpanel)
        .field("settingsPanel", &M::settingsPanel)
        .field("exitPanel", &M::exitPanel)
        .field("getCoinsPanel", &M::getCoinsPanel)
        .field("mainMenu_Coins", &M::mainMenu_Coins)
        .field("tractorSelection_Coins", &M::tractorSelection_Coins)
        .field("maincameraGarage", &M::maincameraGarage)
        .field("uidissolver", &M::uidissolver)
        .field("bgMusic", &M::bgMusic)
        .field("Sound", &M::Sound)
        .field("bgSource", &M::bgSource)
        .field("sounds", &M::sounds)
        .field("SelectedControl", &M::SelectedControl)
        .field("AdsNotavl", &M::AdsNotavl)
        .field("coinspanel", &M::coinspanel)
        .property("hidingNotice", [](const M& m) { return m.hidingNotice(); })
        .op("PlayButton", &M::PlayButton)
        .op("BackButton_ModeSelection", &M::BackButton_ModeSelection)
        .op("CargoButton", &M::CargoButton)
        .op("JamMode", &M::JamMode)
        .op("JeepMode", &M::JeepMode)
        .op("onClickLevel", &M::onClickLevel)
        .op("backButton_LevelSelection", &M::backButton_LevelSelection)
        .op("settingsButton", &M::settingsButton)
        .op("BackButton_Settings", &M::BackButton_Settings)
        .op("Exit_mainMenu", &M::Exit_mainMenu)
        .op("ExitYes", &M::ExitYes)
        .op("ExitNo", &M::ExitNo)
        .op("GetCoins", &M::GetCoins)
        .op("OpenUrl", &M::OpenUrl)
        .op("Links", &M::Links)
        .op("crosslinks", &M::crosslinks)
        .op("LevelSelectionHandler", &M::LevelSelectionHandler)
        .op("UpdateSoundVolumes", &M::UpdateSoundVolumes)
        .op("UpdateBackgroundMusicVolume", &M::UpdateBackgroundMusicVolume)
        .op("ControlSelection", &M::ControlSelection)
        .op("adsReward", &M::adsReward)
        .op("RewardLevel", &M::RewardLevel)
        .op("adsRewardCoins", &M::adsRewardCoins)
        .op("rewardCoins", &M::rewardCoins)
        .op("RewardedADFail", &M::RewardedADFail)
        .op("RewardedADFailCoins", &M::RewardedADFailCoins)
        .needs(menuReferenceNeeds)
        .needs(menuSettingsNeeds);
}

void registerSoundManager(Registry& reg) {
    using S = SoundManager;
    reg.component<S>("SoundManager")
        .instance(&S::Instance)
        .field("EffectsSource", &S::EffectsSource)
        .field("MusicSource", &S::MusicSource)
        .field("LowPitchRange", &S::LowPitchRange)
        .field("HighPitchRange", &S::HighPitchRange)
        .op("Play", &S::PlayPath)
        .op("PlayMusic", &S::PlayMusicPath)
        .op("StopMusic", &S::StopMusic)
        .op("PauseMusic", &S::PauseMusic)
        .op("ResumeMusic", &S::ResumeMusic)
        .op("Unmute", &S::Unmute)
        .needs([](const S& s, Needs& n) {
            n.set(s.EffectsSource, "EffectsSource");
            n.set(s.MusicSource, "MusicSource");
        });
}

}  // namespace

void registerFrontendTypes(Registry& reg) {
    registerStateRecords(reg);
    registerStartUp(reg);
    registerMenu(reg);
    registerSoundManager(reg);
    registerGarageTypes(reg);
}

}  // namespace furrow
