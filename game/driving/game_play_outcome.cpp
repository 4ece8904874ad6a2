// GamePlayHandler: a won or failed level, the pause menu and the level-complete panel.
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/store/prefs.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/game_play_internal.h"
#include "game/state/global_script.h"
#include "game/state/saved_keys.h"
#include "game/state/scene_names.h"
#include "services/ads/ad_service.h"

namespace furrow {

namespace {

// Takes a level from its result to the next scene load: it records and pays a win, shows the panel
// for the outcome, then carries out the button pressed there or in the pause menu. The
// level-complete buttons share GlobalScript::selectedLevel and the one-time claim in claimExit, so
// repeated presses cannot advance the selection twice. The win is saved before those buttons move
// the selection on, because the rewards depend on the level just played.
constexpr int kLevelCoins = 100;
constexpr int kJeepOpensAboveLevel = 3;  // completing a level past this one earns the jeep
constexpr double kNextLevelSeconds = 0.5;
constexpr double kHomeSeconds = 2.0;

void showMenuBanners() {
    AdService& ads = AdService::Instance();
    ads.hideAllBanners();
    ads.showBanner(driving_detail::kMenuBanner);
    ads.showBanner(driving_detail::kWideBanner);
}

void showPlayBanner() {
    AdService& ads = AdService::Instance();
    ads.hideAllBanners();
    ads.showBanner(driving_detail::kPlayBanner);
}

// Whether a button's click is bound to `method` of `target`.
bool clicks(const Button& button, const Component& target, std::string_view method) {
    // Target and method name must both match, so renaming a handler method means changing the
    // string passed in here too.
    for (const EventBinding& b : button.onClick.bindings)
        if (b.target.get() == &target && b.method == method) return true;
    return false;
}

}  // namespace

// Indices count from 0: with five levels, index 3 has a successor (4 < 5) and index 4 has none. An
// empty list gives false.
bool GamePlayHandler::hasNextLevel() const {
    return GlobalScript::selectedLevel + 1 < static_cast<int>(cargoLevels.size());
}

// Finds the buttons by what their click runs, not by name or position in the panel. It relies on
// selectedLevel still being the level just played.
void GamePlayHandler::offerNextLevel() {
    if (hasNextLevel()) return;
    // After the last level the panel offers restart and home only.
    for (Button* button : levelCompletePanel->getComponentsInChildren<Button>(true))
        if (clicks(*button, *this, "NextButton")) button->object().setActive(false);
}

bool GamePlayHandler::claimExit() {
    if (leaving_) return false;
    leaving_ = true;
    return true;
}

// ---- outcome ----

void GamePlayHandler::LevelComplete() {
    AdService& ads = AdService::Instance();
    ads.hideAllBanners();
    ads.showInterstitial();
    ads.showBanner(driving_detail::kMenuBanner);
    ads.showBanner(driving_detail::kWideBanner);
    winnSound->stop();
    bgAudio->play();
    levelCompletePanel->setActive(true);
    offerNextLevel();
    RccKaCanvas->setActive(false);
    const int level = GlobalScript::selectedLevel;
    // The comparison is strict: finishing index 3 sets nothing, index 4 is the first that does.
    if (level > kJeepOpensAboveLevel) prefs().setInt(keys::kJeepMode, 1);
    // Only a level at or past the saved count raises it: with 2 saved, finishing index 2 gives 3,
    // while replaying index 1 changes nothing. The coins are paid on replays as well.
    if (level >= prefs().getInt(keys::kCargoLevels)) addToSavedInt(keys::kCargoLevels, 1);
    addToSavedInt(keys::kCoins, kLevelCoins);
}

void GamePlayHandler::LevelFailed() {
    levelFailedPanel->setActive(true);
}

// ---- pause menu ----

void GamePlayHandler::PauseButton() {
    LoadingAds->setActive(true);
    showMenuBanners();
    // Back to 0.2, so that driving does not resume from the throttle or reverse value held at the
    // pause.
    FSlider->setValue(lever::kNeutral);
    RccKaCanvas->setActive(false);
    pausePanel->setActive(true);
}

void GamePlayHandler::ResumeButton() {
    world().setTimeScale(1.0);
    RccKaCanvas->setActive(true);
    pausePanel->setActive(false);
    showPlayBanner();
}

void GamePlayHandler::RestartButton() {
    showPlayBanner();
    world().setTimeScale(1.0);
    pausePanel->setActive(false);
    RccKaCanvas->setActive(true);
    scenes().loadScene(scene_names::kGameplay);
}

void GamePlayHandler::HomeButton() {
    LoadingAds->setActive(true);
    // Blocks a second press, which would queue another delayed load.
    homebutn->interactable = false;
    invoke("homewait", kHomeSeconds);
}

void GamePlayHandler::homewait() {
    scenes().loadScene(scene_names::kMainMenu);
}

// ---- level-complete panel ----

void GamePlayHandler::NextButton() {
    if (!claimExit()) return;
    AdService& ads = AdService::Instance();
    ads.hideAllBanners();
    ads.showBanner(driving_detail::kMenuBanner);
    // "CargoNext" opens the menu on its level selection should the next driving scene not set
    // up, and after the last level that is where next leads.
    prefs().setInt(keys::kCargoNext, 1);
    // Decided before the increment and handed to the routine. With five levels, going from index 3
    // to 4 makes hasNextLevel() false, so asking again later would load the menu instead of level
    // 4.
    const bool another = hasNextLevel();
    if (another) ++GlobalScript::selectedLevel;
    FSlider->setValue(lever::kNeutral);
    startRoutine(nextlevel(another));
}

Routine GamePlayHandler::nextlevel(bool another) {
    co_await waitSeconds(kNextLevelSeconds);
    if (another) {
        scenes().loadScene(scene_names::kGameplayIndex);
    } else {
        scenes().loadScene(scene_names::kMainMenu);
    }
}

void GamePlayHandler::Restart_LvlComplete() {
    if (!claimExit()) return;
    scenes().loadScene(scene_names::kGameplay);
}

void GamePlayHandler::Home_LvlComplete() {
    if (!claimExit()) return;
    // The selection advances even though the menu comes next; on the last level it stays put.
    if (hasNextLevel()) ++GlobalScript::selectedLevel;
    startRoutine(homescen());
}

Routine GamePlayHandler::homescen() {
    LoadingAds->setActive(true);
    co_await waitSeconds(kHomeSeconds);
    scenes().loadScene(scene_names::kMainMenu);
}

}  // namespace furrow
