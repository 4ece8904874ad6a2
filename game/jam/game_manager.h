#pragma once
// GameManager: the controller of the jam puzzle scene. It copies the saved level's yard from its
// templates, shows the level number, counts the vehicles still in play every frame and, once
// none is left, saves the win, asks for an interstitial and shows the win panel. Its buttons go
// home (LoadMenu) or play the scene again (RetryLevel: the next level after a win).

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace furrow {

class Animator;
class ParticleSystem;
class Text;

// Stable codes of the set-up faults the manager reports (through the World's error boundary).
namespace jam_errc {
inline constexpr const char* kMissingTemplate = "jam.missing-template";  // no yard for the level
inline constexpr const char* kNoStopSound = "jam.no-stop-sound";  // no "AudioManager2" source
inline constexpr const char* kNoManager = "jam.no-manager";  // a gate passed with no GameManager
}  // namespace jam_errc

class GameManager : public Behaviour {
public:
    // The levels played in order; from here on each start plays one of the first kRandomPool.
    static constexpr int kOrderedLevels = 50;
    static constexpr int kRandomPool = 49;

    // ---- scene fields ----
    Handle<SceneObject> WinUI;                // the win panel, shown 1.5 s after the win
    Handle<SceneObject> GameUI;               // the gameplay panel
    Handle<SceneObject> Cam;                  // the camera object
    Handle<ParticleSystem> Stars;             // the celebration's particles
    Handle<Text> GameWinText;                 // the level number on the win panel
    Handle<Text> LevelIndicator;              // child 1 of child 0 of gameCanvas, set at start
    Handle<Text> currentLvlTxt;               // the caption; must carry a CurvedText
    std::vector<Handle<SceneObject>> Levels;  // the yard templates, level 1 first
    std::vector<glm::vec4> color;
    Handle<SceneObject> gameCanvas;         // the scene's UI canvas
    Handle<Animator> exitGateAni;           // the exit gate; vehicles set its "GateTrigger"
    Handle<SceneObject> starsParticle;      // the celebration effect, shown at the win
    Handle<SceneObject> HomeRestartButton;  // the in-play buttons, hidden at the win
    bool isComplete = false;

    // The manager of the loaded jam scene (none once its scene is gone).
    static Handle<GameManager> Instance;

    // Saves the win, asks for an interstitial, shows the celebration and, 1.5 s later, the panel.
    void GameWin();
    // Interstitial, then the menu scene in landscape 1.5 s later.
    void LoadMenu();
    // Plays the jam scene again at once (after a win: the next level).
    void RetryLevel();

    // ---- state, for the scene tools ----
    int totalCars() const { return TotalCars; }
    int currentLevel() const { return CurrentLevel; }
    bool levelCompleted() const { return LevelCompleted; }
    bool won() const { return isActive; }
    // The yard copied for this level (none before the first frame or when there was none).
    Handle<SceneObject> yard() const { return yard_; }

    void awake() override;
    void start() override;
    void update() override;

    static void bind(TypeBuilder<GameManager>& type);

private:
    Routine CompleteDelay();
    Routine adwait1();
    // Copies template `index` of Levels, or, when it is missing, one of those present by `draw`.
    void copyYard(int index, int draw);

    int TotalCars = 0;
    int CurrentLevel = 0;
    bool LevelCompleted = false;
    bool isActive = false;
    Handle<SceneObject> yard_;
};

}  // namespace furrow
