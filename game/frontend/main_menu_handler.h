#pragma once
// MainMenuHandler: the controller of the "Main Menu" scene. It moves the player between the
// menu's panels (main, mode selection, garage, level selection, settings, exit question, coin
// offer), opens the levels and the jeep mode that the saved progress allows, pays 50 coins at
// every menu start, applies and saves the volumes and the control scheme, runs the level and coin
// video offers, and finally shows the loading panel that opens the play scene.
//
// The garage (TractorSelection) reaches the menu's panels, cameras and coin labels through
// Instance: tractorSelectionPanel, modeSelectionPanel, levelSelectionPanel, garage,
// maincameraGarage, mainMenu_Coins and tractorSelection_Coins.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace furrow {

class AudioSource;
class Slider;
class Text;
class UiDissolve;

class MainMenuHandler : public Behaviour {
public:
    // The registered menu controller; none once its menu scene is gone.
    static Handle<MainMenuHandler> Instance;

    // ---- panels and scene references ----
    Handle<SceneObject> mainMenuPanel;
    Handle<SceneObject> modeSelectionPanel;
    // Carries a Button; its child 1 is the lock mark.
    Handle<SceneObject> jeepModeButton;
    // Shown once the jeep mode is open.
    Handle<SceneObject> rewardtxtJeep;
    // The garage panel (TractorSelection).
    Handle<SceneObject> tractorSelectionPanel;
    // The 3D garage set: child 0 up with the mode selection and the garage, child 4 with the main
    // panel.
    Handle<SceneObject> garage;
    // The figure in the garage set, shown when the player presses play.
    Handle<SceneObject> gargeman;
    Handle<SceneObject> levelSelectionPanel;
    // The level buttons in level order, each with a Button; child 0 the locked look, child 1 the
    // open look, child 2 the marker of the level video offer.
    std::vector<Handle<SceneObject>> cargoLevels;
    // Carries Loading; inactive until a play scene is chosen.
    Handle<SceneObject> loadingPanel;
    // The ad countdown panel, shown with the loading panel when a level is chosen.
    Handle<SceneObject> intrtialpanel;
    Handle<SceneObject> settingsPanel;
    Handle<SceneObject> exitPanel;
    Handle<SceneObject> getCoinsPanel;
    Handle<Text> mainMenu_Coins;
    Handle<Text> tractorSelection_Coins;
    // The garage camera, switched by the garage.
    Handle<SceneObject> maincameraGarage;
    // Played on the way from the main panel to the mode selection and from the level selection
    // back to the garage.
    Handle<UiDissolve> uidissolver;

    // ---- sound and controls ----
    // Music volume slider, 0..1.
    Handle<Slider> bgMusic;
    // Sound effects volume slider, 0..1.
    Handle<Slider> Sound;
    // The menu music.
    Handle<AudioSource> bgSource;
    // Every audio source on an active object at the menu's first frame (bgSource among them).
    std::vector<Handle<AudioSource>> sounds;
    // Highlight marks of the three control scheme buttons, in button order.
    std::vector<Handle<SceneObject>> SelectedControl;

    // ---- video offers ----
    // The ads-not-available notice.
    Handle<SceneObject> AdsNotavl;
    // The coin offer panel; closed when the coin video fails.
    Handle<SceneObject> coinspanel;
    // The notice that a link could not be opened (optional), up for 2 s after the latest failure.
    Handle<SceneObject> linkNotice;

    // ---- lifecycle ----
    // Banners, Instance, the jeep unlock and the "CargoNext" shortcut to the level selection.
    void awake() override;
    // Sound set-up, the 50 coins of every menu start, the coin labels, the level buttons.
    void start() override;

    // ---- panel buttons ----
    void PlayButton();
    void BackButton_ModeSelection();
    void CargoButton();
    void JamMode();
    void JeepMode();
    // A level button: levelNo is the button's level index, 0 for the first.
    void onClickLevel(int levelNo);
    void backButton_LevelSelection();
    void settingsButton();
    void BackButton_Settings();
    void Exit_mainMenu();
    void ExitYes();
    void ExitNo();
    void GetCoins();
    // The close button of the coin offer: back to the main panel alone.
    void CloseCoinOffer();
    // Link buttons: the system opens the text as a URL (http and https only); when it cannot, the
    // link notice shows for 2 s.
    void OpenUrl(std::string Str);
    void Links(std::string url);
    void crosslinks(std::string ad);

    // Opens the level buttons that "CargoLevels" allows, marks the first locked one with the
    // level video offer and opens the jeep mode once more than 3 levels are open.
    void LevelSelectionHandler();

    // ---- settings ----
    // The effects slider: every collected source to value, each logged; saves "Sound".
    void UpdateSoundVolumes(float value);
    // The music slider: bgSource to value, logged; saves "bgMusic".
    void UpdateBackgroundMusicVolume(float value);
    // A control scheme button (0 wheel, 1 buttons, 2 tilt): saves "Controls" (any index); for a
    // known index sets the vehicles' steering and shows only that button's highlight.
    void ControlSelection(int CntrlIndex);

    // ---- video offers ----
    // Level video: RewardLevel on reward, RewardedADFail on failure.
    void adsReward();
    // "CargoLevels" + 1 and the level buttons refreshed.
    void RewardLevel();
    // Coin video: rewardCoins on reward, RewardedADFailCoins on failure.
    void adsRewardCoins();
    // "Coins" + 500 and the coin labels refreshed.
    void rewardCoins();
    // The notice for 2 s from now.
    void RewardedADFail();
    // Closes the coin offer now and shows the notice for 2 s from now.
    void RewardedADFailCoins();
    Routine NotAvailableTextAfterDelay();
    Routine NotAvailableTextAfterDelayCoins();

    // Whether the routine that hides the notice is running.
    bool hidingNotice() const { return isRoutineRunning(hideAdsRoutine); }

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<MainMenuHandler>& type);

private:
    void applyJeepUnlock();
    void openJeepMode();
    void setupSound();
    void refreshCoinLabels();
    void showNotAvailable(Routine hide);
    void openLink(const std::string& url);
    Routine hideLinkNotice();

    RoutineHandle hideAdsRoutine;
    RoutineHandle hideLinkRoutine;
};

}  // namespace furrow
