#pragma once
// GamePlayHandler: the controller of the driving scene "Gameplay" (cargo and jeep modes). It holds
// the scene references the driving logic uses (vehicles, level contents, canvases, panels,
// cameras, lights, sounds), sets the scene up when it wakes and on its first frame, ends a level
// (pay, open the next, level-complete panel), runs the pause menu, turns the drive lever into
// pedal presses and serves the game canvas's buttons and the cutscene hand-overs.
//
// It sits on an always-active root object of the scene. The level scripts (Player) reach the same
// references through Instance. The drive lever FSlider carries an EventTrigger bound to
// OnPointerDown / OnPointerUp / OnPointerDrag / onEndDrag and an UpdateEvent bound to Custom, so
// a released lever springs back one step per frame.

#include <cstdint>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/render/material.h"
#include "game/state/cargo_level.h"

namespace furrow {

class AudioSource;
class Button;
class Camera;
class ChaseCamera;
class MinimapMarker;
class MinimapRenderer;
class Rigidbody;
class Slider;
class VehicleController;

// The drive lever's rule, without the scene: what one step does to the lever value, the three
// pedal controls and the vehicle, given whether the player holds the lever.
namespace lever {

inline constexpr float kNeutral = 0.2f;    // brake and hold the vehicle
inline constexpr float kFull = 1.0f;       // full throttle, latched when let go
inline constexpr float kDeadBand = 0.25f;  // up to here above neutral nothing changes
inline constexpr float kGlide = 0.01f;     // spring-back per step
inline constexpr float kHoldHandbrake = 200.0f;

// A pedal write: leave the flag, press it, or release it.
enum class Pedal { Keep, Press, Release };

struct Step {
    float value = kNeutral;  // the lever's value after the step
    bool pressing = false;   // the held flag after the step (the full-throttle latch sets it)
    Pedal gas = Pedal::Keep;
    Pedal brake = Pedal::Keep;
    Pedal reverse = Pedal::Keep;
    bool forward = false;  // set the vehicle's travel direction to forward
    bool hold = false;     // handbrake 200, engine rpm 0, throttle 0 (and forward)
};

// One lever step from (value, pressing). Comparisons with 0.2 and 1 are exact; the spring-back
// snaps to exactly 0.2 so that neutral is reachable.
Step step(float value, bool pressing);

}  // namespace lever

class GamePlayHandler : public Behaviour {
public:
    // ---- scene fields, in the order the scene editor lists them ----
    // Parent of the vehicles: child t is vehicle t (0..3 the garage tractors, 4 the jeep).
    Handle<SceneObject> Tractors;
    // Parent of the level roots (child i is level i); used by the level scripts.
    Handle<SceneObject> mainLevels;
    // The on-screen accelerator, brake and reverse pedal, each carrying a PedalControl.
    Handle<SceneObject> Gas;
    Handle<SceneObject> brake;
    Handle<SceneObject> reversebrake;
    // True while the player holds the drive lever (and after the full-throttle latch).
    bool pressing = false;
    // The drive lever, range 0..1: 0.2 neutral, above forward, below reverse, 1 full throttle.
    Handle<Slider> FSlider;
    // One entry per cargo level, in level order.
    std::vector<CargoLevel> cargoLevels;
    // The vehicle package's driving controls canvas.
    Handle<SceneObject> RccKaCanvas;
    // The chase camera rig; child 1 carries the direction arrow.
    Handle<SceneObject> rcc_Camera;
    // The chase camera of rcc_Camera; its target is the selected vehicle.
    Handle<ChaseCamera> rccTarget;
    // The selected vehicle's controller, taken on the first frame (not wired).
    Handle<VehicleController> carController;
    // The registered controller; replaced only once its scene is gone.
    static Handle<GamePlayHandler> Instance;
    Handle<SceneObject> pausePanel;
    Handle<SceneObject> levelCompletePanel;
    Handle<SceneObject> levelFailedPanel;
    Handle<SceneObject> loadingPanel;  // wired; read by no operation
    // Full-screen fade cover of the level scripts.
    Handle<SceneObject> fadeScreen;
    // The heads-up canvas: child 5 the objectives panel, child 6 the jeep notice.
    Handle<SceneObject> gameCanvas;
    // The toggles; children 0 and 1 are their two state images.
    Handle<SceneObject> wheelDriveButton;
    Handle<SceneObject> daynNightButton;
    MaterialRef day_Skybox;
    MaterialRef night_Skybox;
    // The sun: carries the Light whose intensity day and night set.
    Handle<SceneObject> directionalLight;
    Handle<MinimapRenderer> minimapRenderer;
    // Markers of the trailer to fetch and the unload point (the level scripts replace them).
    Handle<MinimapMarker> trailerPosMap;
    Handle<MinimapMarker> unloadMap;
    Handle<Camera> miniMapCamera;  // wired; read by no operation
    // The radio; child 0 is its panel.
    Handle<SceneObject> radio;
    // Horn 1 and horn 2.
    std::vector<AudioClipRef> Sounds;
    // The two radio tracks.
    std::vector<AudioClipRef> Music;
    // Stage objects of level index 3 (the rescue).
    Handle<SceneObject> Lvl4P1;
    Handle<SceneObject> Lvl4P2;
    Handle<SceneObject> Lvl4P3;
    Handle<SceneObject> Lvl4P4;  // wired; read by no operation
    // Cutscenes and their follow-ups: 0 intro / 1, 4 trailer of level 0 / 5, 8 attach of level 1
    // / 9.
    std::vector<Handle<SceneObject>> CutseenOne;
    // Hint objects of levels 0 and 1.
    Handle<SceneObject> tralaOne;
    Handle<SceneObject> lvl3Cam;  // cutscene camera of level index 2; read by no operation here
    // Black covers before the static interstitial and before a skip's interstitial.
    Handle<SceneObject> blackimg;
    Handle<SceneObject> blackimg1;
    // Cover shown for 0.5 s at an attach point.
    Handle<SceneObject> cutseenimg;
    // The trailers' bodies, by level index.
    std::vector<Handle<Rigidbody>> allTrailor;
    Handle<SceneObject> tralaTwo;
    // The scene music and the win jingle.
    Handle<AudioSource> bgAudio;
    Handle<AudioSource> winnSound;
    // The ad countdown overlay shown before an interstitial is due.
    Handle<SceneObject> LoadingAds;
    // The pause menu's home button.
    Handle<Button> homebutn;

    // ---- set-up ----
    // Banner, Instance, the intro cutscene of level 0, night lighting.
    void awake() override;
    // The selected vehicle, its camera, and the cargo or jeep set-up.
    void start() override;
    // Third-person camera values of the selected vehicle (other indices change nothing).
    void TPSCameraSetting();
    // Freezes the selected tractor and shows the level's objectives.
    void Objectives_Start();
    // The objectives panel's OK button: hides the objectives and releases the tractor.
    void Ok_Objectives();
    // The jeep notice from 3 s to 6 s.
    Routine JeepLevelStart();

    // ---- outcome and menus ----
    // A won level: interstitial and banners, the panel, the next level opened, 100 coins.
    void LevelComplete();
    void LevelFailed();
    void PauseButton();
    void ResumeButton();
    void RestartButton();
    // Loads the menu 2 s later (delayed call "homewait"); the home button stops reacting.
    void HomeButton();
    // Called by the delayed call only.
    void homewait();
    // The level-complete panel: the next level 0.5 s later, the same level again, or the menu 2 s
    // later. The first press of these three decides; later presses do nothing.
    void NextButton();
    void Restart_LvlComplete();
    void Home_LvlComplete();

    // ---- driving controls and ambience ----
    // One drive lever step.
    void Custom();
    // The lever's pointer events.
    void OnPointerDown();
    void OnPointerUp();
    void OnPointerDrag();
    void onEndDrag();
    void ChangeCamera();
    void PlayHorn1();
    void PlayHorn2();
    // Shows the radio panel for 4 s.
    void Radio();
    void Music1();
    void Music2();
    void StopMusic();
    void WheelDriveButton();
    void DaynNightButton();

    // ---- cutscene hand-overs ----
    void miniOff();
    void adsshowonskip();
    void offCutSeen();
    void cutseentwo();
    // The black cover for 1 s, then the static interstitial.
    Routine showads();

    // Whether a level-complete button has been pressed (the scene is on its way out).
    bool leaving() const { return leaving_; }

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<GamePlayHandler>& type);

private:
    void MiniMapIndicators();
    // Waits 0.5 s, then loads the driving scene again (the next level), or the menu when the
    // last level was played.
    Routine nextlevel(bool another);
    Routine homescen();
    Routine MusicType();
    Routine skipwait();
    Routine offcutscenewait();

    SceneObject& selectedVehicle() const;
    SceneObject& objectivesPanel() const;
    SceneObject& objectivePage() const;
    // Puts the selection state inside the scene's lists: a tractor and a level that exist.
    void settleSelection();
    // Whether a cargo level follows the selected one.
    bool hasNextLevel() const;
    // Hides the level-complete panel's next buttons on the last level.
    void offerNextLevel();
    void applyLeverStep(const lever::Step& s);
    // Claims the level-complete panel's way out; false when another press already claimed it.
    bool claimExit();

    bool leaving_ = false;
};

}  // namespace furrow
