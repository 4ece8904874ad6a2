// MainMenuHandler: wake, first frame, the panel buttons and the level buttons.
#include "game/frontend/main_menu_handler.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/store/prefs.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/frontend/frontend_types.h"
#include "game/frontend/loading.h"
#include "game/state/global_script.h"
#include "game/state/saved_keys.h"
#include "services/ads/ad_service.h"
#include "services/effects/ui_dissolve.h"

namespace furrow {

namespace {

// The scene references beyond "is set": the jeep button's lock, the garage set's children, the
// level buttons and the loading panel.
void menuSceneNeeds(const MainMenuHandler& m, Needs& n) {
    n.component<Button>(m.jeepModeButton, "jeepModeButton");
    // The child paths here and below repeat the numbers of the child constants further down;
    // change both together.
    n.child(m.jeepModeButton, {1}, "jeepModeButton");
    n.child(m.garage, {0}, "garage");
    n.child(m.garage, {4}, "garage");
    n.listLength(m.cargoLevels.size(), 1, "cargoLevels");
    for (std::size_t i = 0; i < m.cargoLevels.size(); ++i) {
        std::string field = "cargoLevels[" + std::to_string(i) + "]";
        n.component<Button>(m.cargoLevels[i], field);
        // Child 2 is the highest one LevelSelectionHandler touches, so a button that has it also
        // has children 0 and 1.
        n.child(m.cargoLevels[i], {2}, field);
    }
    n.component<Loading>(m.loadingPanel, "loadingPanel");
}

// The volume sliders' ranges and the three control scheme marks.
void menuSettingsNeeds(const MainMenuHandler& m, Needs& n) {
    sliderRange(m.bgMusic, 0, 1, "bgMusic", n);
    sliderRange(m.Sound, 0, 1, "Sound", n);
    n.listLength(m.SelectedControl.size(), 3, "SelectedControl");
    for (std::size_t i = 0; i < m.SelectedControl.size(); ++i)
        n.set(m.SelectedControl[i], "SelectedControl[" + std::to_string(i) + "]");
}

}  // namespace

void MainMenuHandler::bind(TypeBuilder<MainMenuHandler>& type) {
    using M = MainMenuHandler;
    type.instance(&M::Instance);
    type FURROW_FIELDS(M, mainMenuPanel, modeSelectionPanel, jeepModeButton, rewardtxtJeep,
                       tractorSelectionPanel, garage, gargeman, levelSelectionPanel, cargoLevels,
                       loadingPanel, intrtialpanel, settingsPanel, exitPanel, getCoinsPanel,
                       mainMenu_Coins, tractorSelection_Coins, maincameraGarage, uidissolver,
                       bgMusic, Sound, bgSource, sounds, SelectedControl, AdsNotavl, coinspanel,
                       linkNotice);
    type.property("hidingNotice", [](const M& m) { return m.hidingNotice(); });
    type FURROW_OPS(M, PlayButton, BackButton_ModeSelection, CargoButton, JamMode, JeepMode,
                    onClickLevel, backButton_LevelSelection, settingsButton, BackButton_Settings,
                    Exit_mainMenu, ExitYes, ExitNo, GetCoins, CloseCoinOffer, OpenUrl, Links,
                    crosslinks, LevelSelectionHandler, UpdateSoundVolumes,
                    UpdateBackgroundMusicVolume, ControlSelection, adsReward, RewardLevel,
                    adsRewardCoins, rewardCoins, RewardedADFail, RewardedADFailCoins);
    // References missing from this list are covered elsewhere: jeepModeButton, garage, cargoLevels
    // and loadingPanel by menuSceneNeeds, the sliders and SelectedControl by menuSettingsNeeds.
    // linkNotice may stay unset, and openLink tests for that.
    type FURROW_REQUIRED(M, mainMenuPanel, modeSelectionPanel, rewardtxtJeep, tractorSelectionPanel,
                         gargeman, levelSelectionPanel, intrtialpanel, settingsPanel, exitPanel,
                         getCoinsPanel, mainMenu_Coins, tractorSelection_Coins, maincameraGarage,
                         uidissolver, bgSource, AdsNotavl, coinspanel);
    type.needs(menuSceneNeeds).needs(menuSettingsNeeds);
}

Handle<MainMenuHandler> MainMenuHandler::Instance;

namespace {

constexpr int kMenuStartCoins = 50;
constexpr int kJeepIndex = 4;             // selectedTractor of the jeep
// The comparison is strict: a saved 3 keeps the jeep closed, 4 opens it.
constexpr int kJeepOpensAboveLevels = 3;  // "CargoLevels" above this opens the jeep mode
constexpr int kLevelsBanner = 2;          // the banner slot of the settings, exit and levels
constexpr int kMenuBanner = 0;
constexpr double kLinkNoticeSeconds = 2.0;

// Children of a level button.
constexpr int kLockedLook = 0;
constexpr int kOpenLook = 1;
constexpr int kVideoMarker = 2;
// Child of the jeep mode button.
constexpr int kJeepLockMark = 1;
// Children of the garage set.
constexpr int kGarageModeProps = 0;
constexpr int kGarageMainProps = 4;

void show(const Handle<SceneObject>& object, bool shown) {
    object->setActive(shown);
}

}  // namespace

void MainMenuHandler::awake() {
    AdService::Instance().hideAllBanners();
    AdService::Instance().showBanner(kMenuBanner);
    // A controller that is already registered keeps its place; a later one does not replace it.
    if (!Instance) Instance = this;
    logLine(std::to_string(prefs().getInt(keys::kCargoLevels)) + "levels unlock");
    applyJeepUnlock();
    // A one-time request to land on the level selection. It is cleared as soon as it is honoured,
    // so the next menu start shows the main panel again.
    if (prefs().getInt(keys::kCargoNext) == 1) {
        show(mainMenuPanel, false);
        show(levelSelectionPanel, true);
        prefs().setInt(keys::kCargoNext, 0);
    }
}

// The coins are added before the labels are filled, so the labels already include them: a saved
// 120 shows as 170.
void MainMenuHandler::start() {
    setupSound();
    addToSavedInt(keys::kCoins, kMenuStartCoins);
    refreshCoinLabels();
    LevelSelectionHandler();
}

// Either a saved jeep unlock or enough cargo progress is sufficient. The closed path only disables
// the button; the lock mark and rewardtxtJeep keep the state the scene gave them.
void MainMenuHandler::applyJeepUnlock() {
    if (prefs().getInt(keys::kJeepMode) == 1 ||
        prefs().getInt(keys::kCargoLevels) > kJeepOpensAboveLevels) {
        openJeepMode();
        return;
    }
    jeepModeButton->requireComponent<Button>().interactable = false;
}

// Repeating this changes nothing further, which matters because awake and LevelSelectionHandler
// can both call it in one menu start.
void MainMenuHandler::openJeepMode() {
    jeepModeButton->requireComponent<Button>().interactable = true;
    jeepModeButton->child(kJeepLockMark).setActive(false);
    show(rewardtxtJeep, true);
}

void MainMenuHandler::refreshCoinLabels() {
    std::string coins = std::to_string(prefs().getInt(keys::kCoins));
    mainMenu_Coins->text = coins;
    tractorSelection_Coins->text = coins;
}

// "CargoLevels" holds the highest open index, not a count. With 5 buttons and a saved 2, buttons 0
// to 2 open and button 3 gets the video marker; a saved 7 opens all five and marks none. Buttons
// are only ever opened here, never locked again, so the locked look must come from the scene.
void MainMenuHandler::LevelSelectionHandler() {
    std::int32_t opened = prefs().getInt(keys::kCargoLevels);
    auto count = static_cast<std::int64_t>(cargoLevels.size());
    // Wide arithmetic: a saved value near the 32-bit limit must not wrap the bounds.
    std::int64_t last = std::min<std::int64_t>(opened, count - 1);
    for (std::int64_t i = 0; i <= last; ++i) {
        SceneObject& button = *entryOf(cargoLevels, static_cast<int>(i), *this, "cargoLevels");
        button.requireComponent<Button>().interactable = true;
        button.child(kLockedLook).setActive(false);
        button.child(kOpenLook).setActive(true);
        // Clears the marker this button may have received while it was the first locked one.
        button.child(kVideoMarker).setActive(false);
    }
    // Widened before adding: a saved 2147483647 becomes 2147483648 and simply fails the bound
    // below, and a saved -1 gives 0, so the first button is marked although none is open.
    std::int64_t firstLocked = static_cast<std::int64_t>(opened) + 1;
    if (firstLocked >= 0 && firstLocked < count) {
        SceneObject& button =
            *entryOf(cargoLevels, static_cast<int>(firstLocked), *this, "cargoLevels");
        button.child(kVideoMarker).setActive(true);
    }
    // Progress can pass the threshold while the menu is open, after awake has already made its own
    // check, so the jeep is tested again on each refresh.
    if (opened > kJeepOpensAboveLevels) openJeepMode();
}

void MainMenuHandler::PlayButton() {
    uidissolver->Play();
    show(mainMenuPanel, false);
    garage->child(kGarageMainProps).setActive(false);
    garage->child(kGarageModeProps).setActive(true);
    show(modeSelectionPanel, true);
    show(gargeman, true);
}

// Undoes PlayButton's swap of panels and garage props, but leaves gargeman shown.
void MainMenuHandler::BackButton_ModeSelection() {
    show(modeSelectionPanel, false);
    show(mainMenuPanel, true);
    show(garage, true);
    garage->child(kGarageModeProps).setActive(false);
    garage->child(kGarageMainProps).setActive(true);
}

// The mode is saved now although the loading panel comes up only after a level is chosen;
// onClickLevel relies on this value and does not write it.
void MainMenuHandler::CargoButton() {
    prefs().setInt(keys::kMode, kModeCargo);
    show(modeSelectionPanel, false);
    show(tractorSelectionPanel, true);
}

void MainMenuHandler::JamMode() {
    AdService::Instance().destroyBanner(kMenuBanner);
    prefs().setInt(keys::kMode, kModeJam);
    // Must follow the save of the mode: Loading reads it in its start, when the panel is first
    // shown.
    show(loadingPanel, true);
}

// Goes straight to loading, past the garage and the level selection, so the tractor index is set
// here and selectedLevel keeps whatever it held.
void MainMenuHandler::JeepMode() {
    prefs().setInt(keys::kMode, kModeJeep);
    GlobalScript::selectedTractor = kJeepIndex;
    show(loadingPanel, true);
    show(modeSelectionPanel, false);
}

void MainMenuHandler::onClickLevel(int levelNo) {
    AdService::Instance().showBanner(kLevelsBanner);
    // Stored before the loading panel appears, so the choice is in place when the play scene
    // opens.
    GlobalScript::selectedLevel = levelNo;
    show(levelSelectionPanel, false);
    show(intrtialpanel, true);
    show(loadingPanel, true);
}

void MainMenuHandler::backButton_LevelSelection() {
    show(levelSelectionPanel, false);
    show(tractorSelectionPanel, true);
    show(garage, true);
    uidissolver->Play();
}

// The banner shown here is hidden again by BackButton_Settings; the exit question pairs
// Exit_mainMenu with ExitNo in the same way.
void MainMenuHandler::settingsButton() {
    AdService::Instance().showBanner(kLevelsBanner);
    show(settingsPanel, true);
    show(mainMenuPanel, false);
}

void MainMenuHandler::BackButton_Settings() {
    AdService::Instance().hideBanner(kLevelsBanner);
    show(settingsPanel, false);
    show(mainMenuPanel, true);
}

void MainMenuHandler::Exit_mainMenu() {
    AdService::Instance().showBanner(kLevelsBanner);
    show(exitPanel, true);
    show(mainMenuPanel, false);
}

void MainMenuHandler::ExitYes() {
    platform().quit();
}

void MainMenuHandler::ExitNo() {
    AdService::Instance().hideBanner(kLevelsBanner);
    show(exitPanel, false);
    show(mainMenuPanel, true);
}

void MainMenuHandler::GetCoins() {
    show(mainMenuPanel, true);
    show(getCoinsPanel, true);
}

void MainMenuHandler::CloseCoinOffer() {
    show(getCoinsPanel, false);
}

// This and the next two differ only in the name that scene buttons bind to; all of them end in
// openLink.
void MainMenuHandler::OpenUrl(std::string Str) {
    openLink(Str);
}

void MainMenuHandler::Links(std::string url) {
    openLink(url);
}

void MainMenuHandler::crosslinks(std::string ad) {
    openLink(ad);
}

void MainMenuHandler::openLink(const std::string& url) {
    if (platform().openUrl(url)) return;
    SceneObject* notice = linkNotice.get();
    if (!notice) return;
    // A press that leads nowhere says so, for 2 s after the latest one.
    notice->setActive(true);
    // Without this the earlier timer would cut the new notice short: failures at 0 s and 1.5 s
    // would hide it at 2 s instead of 3.5 s.
    stopRoutine(hideLinkRoutine);
    hideLinkRoutine = startRoutine(hideLinkNotice());
}

Routine MainMenuHandler::hideLinkNotice() {
    co_await waitSeconds(kLinkNoticeSeconds);
    linkNotice->setActive(false);
    // Drops the handle of the routine that is ending, so the next failed link does not try to stop
    // a finished one.
    hideLinkRoutine = {};
}

}  // namespace furrow
