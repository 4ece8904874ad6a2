// Player: hauling. The trailer hitch and its snap, the objectives and indicators after it, the
// unload point that wins the level, the first cargo drop of level index 4 and the trailer's
// minimap marker.
#include <string>

#include <glm/vec3.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/player.h"
#include "game/driving/player_internal.h"
#include "game/state/tags.h"
#include "services/minimap/minimap.h"
#include "services/vehicle/chase_camera.h"
#include "services/vehicle/trailer.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

namespace {

using namespace player_detail;

// Where TrailerPos puts the hitched trailer, in the tractor's frame (tractors 1 to 3).
constexpr glm::vec3 kTrailerSnap{0.0f, -0.5f, -5.25f};
// TractorPos: the trailer this far ahead of tractor 0, in world axes.
constexpr glm::vec3 kAheadOfTractor0{0.0f, 0.5f, 20.0f};

constexpr double kPhysicsSettleSeconds = 0.3;
constexpr double kLevel0CutsceneDelaySeconds = 2.0;
constexpr double kTrailerSettleSeconds = 0.5;
constexpr double kUnloadSeconds = 5.0;
constexpr double kFirstCargoSeconds = 6.0;

// The chase camera once a trailer is hitched.
constexpr float kTowDistance = 35.0f;
constexpr float kTowHeight = 15.0f;
constexpr float kTowPitch = -9.0f;
constexpr float kArrowLift = 0.01f;

// Cutscene object of level 0's trailer, started once it is hitched.
constexpr int kTrailerCutscene = 4;

// After the hitch a holder child of the level swaps two of its children: one goes off, the next
// comes on.
struct HolderSwap {
    int holder;
    int off;
    int on;
};
constexpr HolderSwap kHitchSwaps[kLevels] = {{6, 0, 1}, {2, 0, 1}, {6, 0, 1}, {9, 2, 3}, {9, 0, 1}};

void swapChildren(SceneObject& root, const HolderSwap& swap) {
    SceneObject& holder = root.child(swap.holder);
    holder.child(swap.off).setActive(false);
    holder.child(swap.on).setActive(true);
}

void hideChildOfHitched(int slot, int child) {
    selectedTractor().child(slot).child(child).setActive(false);
}

}  // namespace

// ---- the hitch ----

void Player::trailerTrigger(SceneObject& trigger) {
    trigger.setTag(tags::kUntag);
    logLine("count trailor");
    SceneObject& trailer = towedRoot(trigger);
    trailer.requireComponent<Joint>().connectedBody = &requireComponent<Rigidbody>();
    trailer.requireComponent<Trailer>().setEnabled(true);
    trailer.setParent(&object(), true);
    trigger.requireComponent<BoxCollider>().setEnabled(false);
    TrailerPos();
    Objectives_Trailer();
    applyTowingPower(requireComponent<VehicleController>());
    trailer.requireComponent<Rigidbody>().isKinematic = false;
    DisableTrailerIndicator();
    startRoutine(TrailerAttached());
}

void Player::TrailerPos() {
    // Level 0's trailer keeps the pose in which it was met.
    if (level() == 0) return;
    logLine("count Pos");
    const int t = tractor();
    if (t == 0) {
        setKinematic(tractorAt(0), true);
        return;
    }
    if (t < 1 || t >= kTractors) return;
    // The first hitched object is snapped: in the rescue level that is the broken-down tractor.
    SceneObject& towing = tractorAt(t);
    Transform& trailer = towing.child(hitchSlot(t)).transform();
    trailer.setLocalPosition(kTrailerSnap);
    trailer.setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    setKinematic(towing, true);
    if (t == 1) logLine("count Pos 1");
}

void Player::Objectives_Trailer() {
    logLine("count Trailor");
    const int l = level();
    if (l == 0 || l == 1 || l == 2 || l == kLastLevel) {
        freeze(selectedTractor());
        // Levels 0 and 1 show the page under a panel that a cutscene hand-over opens.
        if (l >= 2) objectivesPanel().setActive(true);
        SceneObject& page = objectivePage();
        page.setActive(true);
        page.child(1).setActive(true);
        logLine("count Trailor 0,1,2,4");
    }
    if (l == kRescueLevel) {
        freeze(selectedTractor());
        showObjective(3);
    }
    if (l == kLastLevel) {
        freeze(selectedTractor());
        objectivesPanel().setActive(true);
        SceneObject& page = objectivePage();
        page.setActive(true);
        page.child(1).setActive(false);
        page.child(2).setActive(true);
    }
}

void Player::DisableTrailerIndicator() {
    logLine("count Indicator");
    const int t = tractor();
    if (t < 0 || t >= kTractors) return;
    const int l = level();
    if (l >= 0 && l <= kRescueLevel) {
        hideChildOfHitched(hitchSlot(t), 1);
        if (t == 1) logLine("count Indicator 1");
    }
    // Tractor 2's trailer keeps this indicator in the last level.
    if (l == kLastLevel && t != 2) hideChildOfHitched(hitchSlot(t), 2);
    // In the rescue level the trailer comes after the broken-down tractor: the indicator of that
    // second hitched object goes too.
    if (l == kRescueLevel) hideChildOfHitched(hitchSlot(t, 1), 1);
}

void Player::NonKinmtc(bool value) {
    setKinematic(selectedTractor(), value);
}

Routine Player::TrailerAttached() {
    logLine(std::to_string(level()) + "selected level");
    logLine("count attach");
    NonKinmtc(false);
    DisableTrailerIndicator();
    co_await waitSeconds(kPhysicsSettleSeconds);

    NonKinmtc(true);
    ChaseCamera& camera = handler().rcc_Camera->requireComponent<ChaseCamera>();
    camera.distance = kTowDistance;
    camera.height = kTowHeight;
    camera.pitchAngle = kTowPitch;
    logLine("count attach end 1");

    const int l = level();
    if (scriptedLevel()) {
        SceneObject& root = selectedLevelRoot();
        aimArrow(root.child(kArrowHitch));
        if (l == 0) {
            logLine("count enetr 0");
            handler().RccKaCanvas->setActive(false);
        }
        if (l == 1) {
            handler().tralaTwo->setActive(false);
            logLine("count enetr 1");
        }
        swapChildren(root, kHitchSwaps[l]);
        if (l == 0) {
            root.child(7).setActive(true);
            logLine("count enetr end");
            co_await waitSeconds(kLevel0CutsceneDelaySeconds);
            // The trailer cutscene; its hand-over (miniOff) brings the camera and controls back.
            GamePlayHandler& g = handler();
            g.tralaOne->setActive(false);
            g.RccKaCanvas->setActive(false);
            rcc_Camera->setActive(false);
            entryOf(g.CutseenOne, kTrailerCutscene, g, "CutseenOne")->setActive(true);
        }
    }
    rcc_Camera->child(kDirectionArrow)
        .child(kArrowModel)
        .transform()
        .translate({0.0f, kArrowLift, 0.0f}, true);
}

// ---- unloading ----

void Player::unloadTrigger(SceneObject& trigger) {
    logLine("count Unload");
    GamePlayHandler& g = handler();
    g.RccKaCanvas->setActive(false);
    g.fadeScreen->setActive(true);
    trigger.setActive(false);
    SceneObject& tractor = selectedTractor();
    parkAt(tractor, trigger);
    freeze(tractor);
    if (scriptedLevel()) {
        selectedLevelRoot().child(2).setActive(true);
        selectedLevelRoot().child(3).setActive(true);
    }
    g.fadeScreen->setActive(false);
    logLine("count lvl 2 inner");
    logLine("count lvl  outer" + std::to_string(level()));
    TrailerPos();
    startRoutine(TractorUnload());
}

Routine Player::TractorUnload() {
    if (level() == 0) {
        // Level 0's trailer settles before the jingle.
        entryOf(handler().allTrailor, 0, handler(), "allTrailor")->isKinematic = true;
        co_await waitSeconds(kTrailerSettleSeconds);
        entryOf(handler().allTrailor, level(), handler(), "allTrailor")->isKinematic = false;
    }
    handler().winnSound->play();
    handler().bgAudio->stop();
    rcc_Camera->setActive(false);
    co_await waitSeconds(kUnloadSeconds);
    handler().LevelComplete();
}

// ---- the first cargo drop of level index 4 ----

void Player::cargo1(SceneObject& trigger) {
    logLine("unload cargo 1");
    handler().fadeScreen->setActive(true);
    trigger.setActive(false);
    SceneObject& tractor = selectedTractor();
    parkAt(tractor, trigger);
    freeze(tractor);
    SceneObject& root = levelRoot(kLastLevel);
    for (int child : {4, 5, 6}) root.child(child).setActive(true);
    root.child(9).child(1).setActive(false);
    root.child(9).child(2).setActive(true);
    startRoutine(FirstCargo());
}

Routine Player::FirstCargo() {
    co_await waitSeconds(kFirstCargoSeconds);
    handler().fadeScreen->setActive(false);
    showObjective(1);
    SceneObject& root = levelRoot(kLastLevel);
    root.child(5).setActive(true);
    aimArrow(root.child(4));
    root.child(5).setActive(false);
    root.child(10).setActive(true);
    // The first load leaves the trailer: its cargo part goes (tractors 0 and 2). Tractors 1 and
    // 3 hide one of their own parts, but only outside this level, so a drop here leaves them as
    // they are.
    switch (tractor()) {
        case 0:
            tractorAt(0).child(hitchSlot(0)).child(0).setActive(false);
            break;
        case 1:
            if (level() != kLastLevel) tractorAt(1).child(15).child(0).setActive(false);
            break;
        case 2:
            tractorAt(2).child(hitchSlot(2)).child(0).setActive(false);
            break;
        case 3:
            if (level() != kLastLevel) tractorAt(3).child(13).child(0).setActive(false);
            break;
        default:
            break;
    }
}

// ---- minimap ----

void Player::MiniMapTrailerStart() {
    const int l = level();
    GamePlayHandler& g = handler();
    if (l == 0 || l == 1 || l == 2) {
        MinimapMarker& marker =
            selectedLevelRoot().child(kLevelMarker).requireComponent<MinimapMarker>();
        g.trailerPosMap = &marker;
        logLine(std::to_string(l) + "select lllll");
        copyFollowRotation(marker);
    }
    if (l == kRescueLevel) {
        MinimapMarker& marker =
            levelRoot(kRescueLevel).child(kRescueMarker).requireComponent<MinimapMarker>();
        g.trailerPosMap = &marker;
        copyFollowRotation(marker);
    }
    if (l == kLastLevel)
        g.trailerPosMap =
            &levelRoot(kLastLevel).child(kRescueMarker).requireComponent<MinimapMarker>();
}

void Player::MiniMapUnload() {
    const int l = level();
    if (l != 0 && l != 1 && l != 2) return;
    MinimapMarker& marker =
        selectedLevelRoot().child(kLevelMarker).requireComponent<MinimapMarker>();
    handler().unloadMap = &marker;
    copyFollowRotation(marker);
}

// ---- for scene bindings ----

void Player::TrailerUnload() {
    logLine("count TrilrUnload");
}

void Player::TractorPos() {
    logLine("count TractrPos");
    const int t = tractor();
    if (t < 0 || t >= kTractors) return;
    // Always measured from tractor 0, whichever tractor is selected.
    const Transform& tractor0 = tractorAt(0).transform();
    SceneObject& trailer = tractorAt(t).child(hitchSlot(t));
    trailer.requireComponent<Rigidbody>().isKinematic = true;
    trailer.transform().setPositionAndRotation(tractor0.position(), tractor0.rotation());
    // Tractor 2's trailer is left on tractor 0's own spot.
    if (t != 2) trailer.transform().setPosition(tractor0.position() + kAheadOfTractor0);
}

}  // namespace furrow
