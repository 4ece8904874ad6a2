// Player: the rescue of level index 3. The broken-down tractor is hitched behind the player's
// tractor and towed to the workshop, where the level is won.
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

// Children of the broken-down tractor's root switched at the hitch.
constexpr int kOnWhenHitched = 12;
constexpr int kOffWhenHitched = 1;

constexpr double kLeverSeconds = 3.0;
constexpr double kCompleteSeconds = 5.0;
constexpr double kRepairSeconds = 12.0;

constexpr float kTowDistance = 35.0f;
constexpr float kTowHeight = 14.0f;

}  // namespace

void Player::accidentTractor(SceneObject& trigger) {
    if (level() == kRescueLevel) trigger.setTag(tags::kUntag);
    logLine("count Accident");
    SceneObject& towed = towedRoot(trigger);
    towed.requireComponent<MinimapMarker>().setEnabled(false);
    handler().fadeScreen->setActive(true);
    towed.requireComponent<Joint>().connectedBody = &requireComponent<Rigidbody>();
    towed.requireComponent<Trailer>().setEnabled(true);
    towed.child(kOnWhenHitched).setActive(true);
    towed.setParent(&object(), true);
    // Outside the rescue level the tag stays, but the solid collider can fire no second time.
    trigger.requireComponent<BoxCollider>().isTrigger = false;
    applyTowingPower(requireComponent<VehicleController>());
    towed.requireComponent<Rigidbody>().isKinematic = false;
    towed.child(kOffWhenHitched).setActive(false);
    handler().Lvl4P1->setActive(false);
    handler().Lvl4P2->setActive(true);
    startRoutine(TractorAttachment());
}

Routine Player::TractorAttachment() {
    handler().fadeScreen->setActive(false);
    showObjective(1);
    co_await waitSeconds(kLeverSeconds);
    leverToNeutral();
    ChaseCamera& camera = handler().rcc_Camera->requireComponent<ChaseCamera>();
    camera.distance = kTowDistance;
    camera.height = kTowHeight;
    aimArrow(levelRoot(kRescueLevel).child(6));
}

void Player::workshop(SceneObject& trigger) {
    logLine("count Workshop");
    // The workshop ends the rescue only. Elsewhere its stop would fade the screen and freeze the
    // tractor with nothing to undo it (and aim at the rescue level's objects), so a workshop
    // met in another level is passed by.
    if (level() != kRescueLevel) return;
    SceneObject& tractor = selectedTractor();
    parkAt(tractor, trigger);
    AccidentTractorRb->isKinematic = true;
    trigger.setActive(false);
    setKinematic(tractor, true);
    levelRoot(kRescueLevel).child(2).setActive(true);
    logLine("why");
    handler().winnSound->play();
    handler().bgAudio->stop();
    invoke("complete", kCompleteSeconds);
}

void Player::complete() {
    handler().LevelComplete();
}

Routine Player::Tractor_Workshop() {
    co_await waitSeconds(kRepairSeconds);
    GamePlayHandler& g = handler();
    SceneObject& root = levelRoot(kRescueLevel);
    root.child(4).setActive(false);
    root.child(7).setActive(true);
    root.child(5).child(1).setActive(true);
    release(selectedTractor());
    aimArrow(root.child(5));
    g.fadeScreen->setActive(false);
    showObjective(2);
    root.child(10).setActive(true);
    g.TPSCameraSetting();
    // The repaired tractor leaves the tow: the first hitched object.
    if (const int slot = hitchSlot(tractor()); slot >= 0)
        selectedTractor().child(slot).setActive(false);
    g.Lvl4P2->setActive(false);
    g.Lvl4P3->setActive(true);
}

}  // namespace furrow
