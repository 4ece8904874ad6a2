// GamePlayHandler's registry entry: its fields, operations and what it needs from the scene.
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/game_play_internal.h"
#include "game/driving/player.h"
#include "game/frontend/frontend_types.h"
#include "services/minimap/minimap.h"
#include "services/vehicle/chase_camera.h"
#include "services/vehicle/driving_controls.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

namespace {

// Registers the driving scene's controller and states what the scene must supply for it. The bind
// method lists the fields, operations and required references, then attaches check functions for
// what a plain reference test cannot express: child positions, components, list lengths and value
// ranges. These checks report problems to Needs and guard their own lookups, so one faulty
// reference does not keep the later ones from being examined. The numbers here mirror positions
// and counts that the driving code relies on, so both sides have to change together.
constexpr int kVehicles = 5;  // 0..3 the garage tractors, 4 the jeep
constexpr int kTractors = 4;
// Own children of each tractor as placed: the level scripts address a hitched trailer at the
// index right after them.
constexpr int kTractorChildren[kTractors] = {25, 16, 27, 14};
constexpr int kCutscenes = 10;
// Only these entries must hold an object; the other positions may stay empty, but they still count
// towards the list length.
constexpr int kCutscenesRead[] = {0, 1, 4, 5, 8, 9};
constexpr int kJeepNotice = 6;
constexpr int kDirectionArrow = 1;

// Gives an empty handle when the parent is empty or has too few children, so callers can test the
// result instead of checking first. Negative indices are not caught.
Handle<SceneObject> childOf(const Handle<SceneObject>& parent, int index) {
    const SceneObject* p = parent.get();
    if (!p || index >= p->childCount()) return none;
    return p->child(index).handle();
}

// Checks each vehicle in turn. All five need a controller and a body; only the tractors, indices 0
// to 3, also need a Player and a fixed child count, so the jeep leaves the loop early.
void vehicleNeeds(const GamePlayHandler& g, Needs& n) {
    for (int t = 0; t < kVehicles; ++t) {
        n.child(g.Tractors, {t, 0}, "Tractors");
        Handle<SceneObject> vehicle = childOf(g.Tractors, t);
        // The child check above has the missing vehicle covered; skipping it here avoids reading
        // through an empty handle below.
        if (!vehicle) continue;
        n.component<VehicleController>(vehicle, "Tractors");
        n.component<Rigidbody>(vehicle, "Tractors");
        if (t >= kTractors) continue;
        n.component<Player>(vehicle, "Tractors");
        int children = vehicle->childCount();
        // Equality matters, not a minimum: tractor 0 has 25 children at 0 to 24, so a hitched
        // trailer lands at 25. One extra child would move it to 26, and the level scripts would
        // address the wrong object.
        if (children != kTractorChildren[t])
            n.problemAt(vehicle->path(), "scene.need-children", "Tractors",
                        "exactly " + std::to_string(kTractorChildren[t]) + " children",
                        std::to_string(children));
    }
}

// Each level's page sits at panel 5, child 0, then the level index, with its lines below. Level 3,
// for example, needs the paths 5/0/3/0 to 5/0/3/3, so adding a cargo level also means adding a
// page with at least two lines.
void objectivesNeeds(const GamePlayHandler& g, Needs& n) {
    n.child(g.gameCanvas, {driving_detail::kObjectivesPanel, 0}, "gameCanvas");
    n.child(g.gameCanvas, {kJeepNotice}, "gameCanvas");
    for (int level = 0; level < static_cast<int>(g.cargoLevels.size()); ++level) {
        // The lines the objectives OK button hides: the rescue (3) and the last level (4) have
        // more.
        std::vector<int> lines = {0, 1};
        if (level == 3) lines = {0, 1, 2, 3};
        if (level == 4) lines = {0, 1, 2};
        for (int line : lines)
            n.child(g.gameCanvas, {driving_detail::kObjectivesPanel, 0, level, line}, "gameCanvas");
    }
}

void levelNeeds(const GamePlayHandler& g, Needs& n) {
    n.listLength(g.cargoLevels.size(), 1, "cargoLevels");
    for (std::size_t i = 0; i < g.cargoLevels.size(); ++i) {
        // The index goes into the label so that a report names the exact entry, such as
        // cargoLevels[2].startPos.
        std::string entry = "cargoLevels[" + std::to_string(i) + "]";
        n.set(g.cargoLevels[i].LevelObj, entry + ".LevelObj");
        n.set(g.cargoLevels[i].startPos, entry + ".startPos");
    }
    // Extra level roots are accepted, too few are not: five cargo levels with four roots are
    // reported. An empty mainLevels is passed over here because the required list in bind covers
    // it.
    if (const SceneObject* levels = g.mainLevels.get();
        levels && static_cast<std::size_t>(levels->childCount()) < g.cargoLevels.size())
        n.problemAt(levels->path(), "scene.need-child", "mainLevels",
                    "a level root per cargo level (" + std::to_string(g.cargoLevels.size()) + ")",
                    std::to_string(levels->childCount()) + " children");
}

void controlNeeds(const GamePlayHandler& g, Needs& n) {
    n.component<PedalControl>(g.Gas, "Gas");
    n.component<PedalControl>(g.brake, "brake");
    n.component<PedalControl>(g.reversebrake, "reversebrake");
    // The lever rule compares with exactly 0.2 and 1, so the slider must be able to reach both;
    // with a maximum below 1 the full-throttle latch could not occur.
    sliderRange(g.FSlider, 0, 1, "FSlider", n);
    n.child(g.wheelDriveButton, {0}, "wheelDriveButton");
    n.child(g.wheelDriveButton, {1}, "wheelDriveButton");
    n.child(g.daynNightButton, {0}, "daynNightButton");
    n.child(g.daynNightButton, {1}, "daynNightButton");
    n.child(g.radio, {0}, "radio");
    n.listLength(g.Sounds.size(), 2, "Sounds");
    n.listLength(g.Music.size(), 2, "Music");
    n.component<Light>(g.directionalLight, "directionalLight");
}

void cameraAndCutsceneNeeds(const GamePlayHandler& g, Needs& n) {
    n.child(g.rcc_Camera, {kDirectionArrow}, "rcc_Camera");
    n.component<ChaseCamera>(g.rcc_Camera, "rcc_Camera");
    // The two fields are wired separately but must mean the same rig. They are compared only when
    // both are set, since an empty one is already covered by the required list.
    if (const ChaseCamera* cam = g.rccTarget.get();
        cam && g.rcc_Camera && cam->object().handle() != g.rcc_Camera)
        n.problem("scene.need-value", "rccTarget", "the ChaseCamera of rcc_Camera",
                  "the one on " + cam->object().path());
    n.listLength(g.CutseenOne.size(), kCutscenes, "CutseenOne");
    // A list that is too short does not end the check, so each index is tested against the size
    // first. With six entries, 0, 1, 4 and 5 are examined and 8 and 9 are skipped.
    for (int i : kCutscenesRead)
        if (static_cast<std::size_t>(i) < g.CutseenOne.size())
            n.set(g.CutseenOne[static_cast<std::size_t>(i)],
                  "CutseenOne[" + std::to_string(i) + "]");
}

}  // namespace

// The required list leaves out carController, which is filled on the first frame, and fields such
// as loadingPanel that no operation reads. cargoLevels and CutseenOne are missing from it too,
// because their own checks cover them. The operation names include homewait, which HomeButton
// reaches by name, so a rename has to be made in both places.
void GamePlayHandler::bind(TypeBuilder<GamePlayHandler>& type) {
    type.instance(&GamePlayHandler::Instance) FURROW_FIELDS(
            GamePlayHandler, Tractors, mainLevels, Gas, brake, reversebrake, pressing, FSlider,
            cargoLevels, RccKaCanvas, rcc_Camera, rccTarget, carController, pausePanel,
            levelCompletePanel, levelFailedPanel, loadingPanel, fadeScreen, gameCanvas,
            wheelDriveButton, daynNightButton, day_Skybox, night_Skybox, directionalLight,
            minimapRenderer, trailerPosMap, unloadMap, miniMapCamera, radio, Sounds, Music, Lvl4P1,
            Lvl4P2, Lvl4P3, Lvl4P4, CutseenOne, tralaOne, lvl3Cam, blackimg, blackimg1, cutseenimg,
            allTrailor, tralaTwo, bgAudio, winnSound, LoadingAds, homebutn)
        .property("leaving", [](const GamePlayHandler& g) { return g.leaving(); }) FURROW_OPS(
            GamePlayHandler, TPSCameraSetting, Objectives_Start, Ok_Objectives, JeepLevelStart,
            LevelComplete, LevelFailed, PauseButton, ResumeButton, RestartButton, HomeButton,
            homewait, NextButton, Restart_LvlComplete, Home_LvlComplete, Custom, OnPointerDown,
            OnPointerUp, OnPointerDrag, onEndDrag, ChangeCamera, PlayHorn1, PlayHorn2, Radio,
            Music1, Music2, StopMusic, WheelDriveButton, DaynNightButton, miniOff, adsshowonskip,
            offCutSeen, cutseentwo, showads)
            FURROW_REQUIRED(GamePlayHandler, Tractors, mainLevels, Gas, brake, reversebrake,
                            FSlider, RccKaCanvas, rcc_Camera, rccTarget, pausePanel,
                            levelCompletePanel, levelFailedPanel, fadeScreen, gameCanvas,
                            wheelDriveButton, daynNightButton, day_Skybox, night_Skybox,
                            directionalLight, minimapRenderer, trailerPosMap, unloadMap, radio,
                            Sounds, Music, Lvl4P1, Lvl4P2, Lvl4P3, tralaOne, blackimg, blackimg1,
                            cutseenimg, allTrailor, tralaTwo, bgAudio, winnSound, LoadingAds,
                            homebutn)
        .needs(vehicleNeeds)
        .needs(objectivesNeeds)
        .needs(levelNeeds)
        .needs(controlNeeds)
        .needs(cameraAndCutsceneNeeds)
        .needs(levelScriptNeeds);
}

}  // namespace furrow
