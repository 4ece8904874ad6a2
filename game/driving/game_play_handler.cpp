// GamePlayHandler: the scene's wake and first frame, the camera rows, the objectives panel.
#include "game/driving/game_play_handler.h"

#include <optional>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "engine/store/prefs.h"
#include "game/driving/game_play_internal.h"
#include "game/state/global_script.h"
#include "game/state/saved_keys.h"
#include "services/ads/ad_service.h"
#include "services/minimap/minimap.h"
#include "services/vehicle/chase_camera.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

// Prepares the driving scene for the vehicle, level and mode chosen beforehand. awake() first
// brings the stored selection into range, then sets the intro cutscene and the night look; start()
// relies on that selection to find the vehicle, aim the camera and set up either a cargo level or
// the jeep. In cargo mode the tractor is frozen while its objectives page is open, and
// Ok_Objectives() closes the page and frees it. The helpers look the selection up in GlobalScript
// on each call, so a change there takes effect at once.
Handle<GamePlayHandler> GamePlayHandler::Instance;

namespace {

constexpr int kJeep = 4;  // the child of Tractors (and the selectedTractor) of the jeep
constexpr int kIntroCutscene = 0;
constexpr int kDirectionArrow = 1;  // child of rcc_Camera
constexpr int kJeepNotice = 6;      // child of gameCanvas
constexpr int kPages = 0;           // child of the objectives panel holding a page per level
constexpr int kRescueLevel = 3;     // its page has lines 2 and 3 too
constexpr int kLastCargoLevel = 4;  // its page has line 2 too
constexpr float kMusicShare = 0.5f;
constexpr double kJeepNoticeDelaySeconds = 3.0;
constexpr double kJeepNoticeSeconds = 3.0;

// Third-person values of one vehicle; a vertical offset of nullopt keeps what the camera has.
struct CameraRow {
    float distance;
    float height;
    std::optional<float> heightOffset;
    float pitchAngle;
};

// By selectedTractor: the four garage tractors, then the jeep.
const CameraRow kCameraRows[] = {
    {33.0f, 12.0f, std::nullopt, -4.5f}, {26.0f, 10.0f, std::nullopt, -2.6f},
    {26.0f, 10.0f, std::nullopt, -6.0f}, {23.0f, 11.5f, 1.0f, -2.6f},
    {18.0f, 8.0f, 2.5f, -2.6f},
};

// Blocks both ways of moving: the player's control and, by making the body kinematic, the physics.
// Both parts must be on the vehicle.
void freeze(SceneObject& vehicle, bool frozen) {
    vehicle.requireComponent<VehicleController>().canControl = !frozen;
    vehicle.requireComponent<Rigidbody>().isKinematic = frozen;
}

}  // namespace

// Shared by awake() and the day and night button, so sky and sun change together.
void driving_detail::setSkyAndSun(GamePlayHandler& g, const MaterialRef& sky, float intensity) {
    RenderSettings::require(g.world()).skybox = sky;
    g.directionalLight->requireComponent<Light>().setIntensity(intensity);
}

// ---- wake ----

void GamePlayHandler::awake() {
    AdService::Instance().hideAllBanners();
    AdService::Instance().showBanner(driving_detail::kPlayBanner);
    if (!Instance) Instance = this;
    // Must come before the lines below and before start(), which use the selected level and
    // tractor as indexes.
    settleSelection();
    entryOf(CutseenOne, kIntroCutscene, *this, "CutseenOne")
        ->setActive(GlobalScript::selectedLevel == 0);
    driving_detail::setSkyAndSun(*this, night_Skybox, driving_detail::kNightIntensity);
}

void GamePlayHandler::settleSelection() {
    // A reference, so the correction reaches GlobalScript and every later reader. With five
    // vehicles, a selection of 5 or -1 becomes 0.
    int& tractor = GlobalScript::selectedTractor;
    const int vehicles = Tractors->childCount();
    if (tractor < 0 || tractor >= vehicles) {
        logLine("selectedTractor " + std::to_string(tractor) + " has no vehicle under Tractors (" +
                std::to_string(vehicles) + "): driving tractor 0");
        tractor = 0;
    }
    // Only the cargo set-up reads the level; the jeep keeps whatever the menu left.
    if (prefs().getInt(keys::kMode) != kModeCargo || cargoLevels.empty()) return;
    int& level = GlobalScript::selectedLevel;
    const int levels = static_cast<int>(cargoLevels.size());
    if (level >= 0 && level < levels) return;
    // Takes the closest end of the list: with five levels, 7 becomes 4 and -2 becomes 0.
    const int nearest = level < 0 ? 0 : levels - 1;
    logLine("selectedLevel " + std::to_string(level) + " has no cargo level (" +
            std::to_string(levels) + " levels): playing level " + std::to_string(nearest));
    level = nearest;
}

// ---- first frame ----

void GamePlayHandler::start() {
    // In level 0 the intro cutscene runs; its hand-over brings the canvases and the camera.
    if (GlobalScript::selectedLevel >= 1) {
        RccKaCanvas->setActive(true);
        gameCanvas->setActive(true);
        rcc_Camera->setActive(true);
    }
    // The saved volume is halved for the background music, so 0.8 plays at 0.4.
    bgAudio->setVolume(prefs().getFloat(keys::kBgMusic) * kMusicShare);
    logLine(std::to_string(GlobalScript::selectedTractor) + " noooo");
    // Set before the camera gets its target, which is taken from this handle.
    carController = &selectedVehicle().requireComponent<VehicleController>();
    rccTarget->setTarget(carController.get());
    TPSCameraSetting();

    if (prefs().getInt(keys::kMode) == kModeCargo) {
        MiniMapIndicators();
        SceneObject& tractor = selectedVehicle();
        tractor.setActive(true);
        // Freezes the tractor before it is moved, so it stays put at the level's start position
        // until Ok_Objectives() releases it.
        Objectives_Start();
        for (std::size_t i = 0; i < cargoLevels.size(); ++i)
            cargoLevels[i].LevelObj->setActive(false);
        const CargoLevel& level =
            entryOf(cargoLevels, GlobalScript::selectedLevel, *this, "cargoLevels");
        // Every level was hidden just above, so the chosen one is the only one left showing,
        // whatever the scene had active.
        level.LevelObj->setActive(true);
        tractor.transform().setPosition(level.startPos->position());
        tractor.transform().setRotation(level.startPos->rotation());
        prefs().setInt(keys::kCargoNext, 0);
    }
    if (prefs().getInt(keys::kMode) == kModeJeep) {
        // Addresses the jeep by its fixed place, while the controller and camera target above came
        // from selectedTractor. The two agree only when selectedTractor is 4.
        Tractors->child(kJeep).setActive(true);
        rcc_Camera->child(kDirectionArrow).setActive(false);
        startRoutine(JeepLevelStart());
    }
}

void GamePlayHandler::TPSCameraSetting() {
    const int tractor = GlobalScript::selectedTractor;
    // settleSelection() checks against the children of Tractors, not this table. A vehicle added
    // without a row passes there and keeps the camera's own values here.
    if (tractor < 0 || tractor >= static_cast<int>(std::size(kCameraRows))) return;
    const CameraRow& row = kCameraRows[tractor];
    ChaseCamera& camera = rcc_Camera->requireComponent<ChaseCamera>();
    camera.distance = row.distance;
    camera.height = row.height;
    // Tractor 0 has no offset and leaves the camera's value alone; tractor 3 sets it to 1.0.
    if (row.heightOffset) camera.heightOffset = *row.heightOffset;
    camera.pitchAngle = row.pitchAngle;
}

void GamePlayHandler::MiniMapIndicators() {
    // The trailer and unloading marks are highlighted in level 0 only.
    if (GlobalScript::selectedLevel != 0) return;
    minimapRenderer->highlight(*trailerPosMap);
    minimapRenderer->highlight(*unloadMap);
}

// ---- objectives ----

SceneObject& GamePlayHandler::selectedVehicle() const {
    // Counts on settleSelection() having put the index in range.
    return Tractors->child(GlobalScript::selectedTractor);
}

SceneObject& GamePlayHandler::objectivesPanel() const {
    return gameCanvas->child(driving_detail::kObjectivesPanel);
}

// The level number is the page's child index, so pages must stand in level order, one for each
// cargo level.
SceneObject& GamePlayHandler::objectivePage() const {
    return objectivesPanel().child(kPages).child(GlobalScript::selectedLevel);
}

void GamePlayHandler::Objectives_Start() {
    freeze(selectedVehicle(), true);
    objectivesPanel().setActive(true);
    SceneObject& page = objectivePage();
    page.setActive(true);
    // Opens the page on its first line; Ok_Objectives() hides this one and the later ones.
    page.child(0).setActive(true);
}

void GamePlayHandler::Ok_Objectives() {
    blackimg->setActive(false);
    objectivesPanel().setActive(false);
    SceneObject& page = objectivePage();
    page.setActive(false);
    page.child(0).setActive(false);
    page.child(1).setActive(false);
    // Undoes the freeze made in Objectives_Start(); until this runs the tractor cannot be driven.
    freeze(selectedVehicle(), false);
    if (GlobalScript::selectedLevel == kRescueLevel) {
        page.child(2).setActive(false);
        page.child(3).setActive(false);
    }
    if (GlobalScript::selectedLevel == kLastCargoLevel) page.child(2).setActive(false);
}

// The notice is on screen from 3 to 6 seconds after the jeep level starts.
Routine GamePlayHandler::JeepLevelStart() {
    co_await waitSeconds(kJeepNoticeDelaySeconds);
    gameCanvas->child(kJeepNotice).setActive(true);
    co_await waitSeconds(kJeepNoticeSeconds);
    gameCanvas->child(kJeepNotice).setActive(false);
}

}  // namespace furrow
