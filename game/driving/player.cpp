// Player: registration, the first frame, the trigger dispatcher and the traffic zones; and the
// places and common steps every level script uses.
#include "game/driving/player.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>

#include "engine/core/contact.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/slider.h"
#include "game/driving/direction_arrow.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/player_internal.h"
#include "game/state/global_script.h"
#include "game/state/tags.h"
#include "services/minimap/minimap.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

Handle<Player> Player::Instance;

namespace {

using namespace player_detail;

// The traffic groups (entries of trafficArray) each zone "T1".."T5" switches on; every other
// entry goes off.
const std::array<std::initializer_list<int>, 5> kTrafficSets{{
    {0, 1, 2, 3, 4, 5, 8},
    {1, 2, 5, 6, 8},
    {1, 4, 5, 6, 7, 8},
    {0, 1, 3, 4, 5, 8},
    {3, 4, 5, 7, 10},
}};

}  // namespace

// ---- the places the scripts reach ----

namespace player_detail {

int level() {
    return GlobalScript::selectedLevel;
}

int tractor() {
    return GlobalScript::selectedTractor;
}

bool scriptedLevel() {
    return level() >= 0 && level() < kLevels;
}

// Hitched objects follow the tractor's own children, so the index is that count plus the slot:
// tractor 2 owns 27, giving 27 for the first and 28 for the second. Adding or removing an own
// child in a tractor model means changing kOwnChildren too. Tractor 4 gives -1, which callers must
// test before using it as a child index.
int hitchSlot(int t, int slot) {
    if (t < 0 || t >= kTractors) return -1;
    return kOwnChildren[t] + slot;
}

// Dereferences Instance without a test, so every helper below that goes through it needs a live
// GamePlayHandler.
GamePlayHandler& handler() {
    return *GamePlayHandler::Instance;
}

SceneObject& levelRoot(int index) {
    return handler().mainLevels->child(index);
}

SceneObject& selectedLevelRoot() {
    return levelRoot(level());
}

SceneObject& tractorAt(int index) {
    return handler().Tractors->child(index);
}

SceneObject& selectedTractor() {
    return tractorAt(tractor());
}

SceneObject& objectivesPanel() {
    return handler().gameCanvas->child(kObjectivesPanel);
}

// For level 3 the path is child 5 of the game canvas, its child 0, then child 3 of that.
SceneObject& objectivePage() {
    return objectivesPanel().child(kObjectivePages).child(level());
}

// Nothing is hidden here, so lines shown by an earlier call stay on beside the new one.
void showObjective(int line) {
    objectivesPanel().setActive(true);
    SceneObject& page = objectivePage();
    page.setActive(true);
    page.child(line).setActive(true);
}

// Control and physics are two separate switches. Some steps change only one: lvl3cutseen makes the
// body dynamic again while control stays off.
void freeze(SceneObject& vehicle) {
    vehicle.requireComponent<VehicleController>().canControl = false;
    setKinematic(vehicle, true);
}

void release(SceneObject& vehicle) {
    vehicle.requireComponent<VehicleController>().canControl = true;
    setKinematic(vehicle, false);
}

void setKinematic(SceneObject& vehicle, bool kinematic) {
    vehicle.requireComponent<Rigidbody>().isKinematic = kinematic;
}

// Only the transform moves. Callers that must hold the vehicle there also make its body kinematic.
void parkAt(SceneObject& vehicle, const SceneObject& trigger) {
    const Transform& pose = trigger.transform();
    vehicle.transform().setPositionAndRotation(pose.position(), pose.rotation());
}

void applyTowingPower(VehicleController& vehicle) {
    vehicle.maxEngineTorque = 10000.0f;
    vehicle.maxEngineTorqueAtRPM = 12000.0f;
    vehicle.maxEngineRPM = 12000.0f;
}

void leverToNeutral() {
    handler().FSlider->setValue(lever::kNeutral);
}

// Goes up one parent only. Callers take the Joint and Trailer from the result, so a trigger nested
// deeper would yield the wrong object.
SceneObject& towedRoot(SceneObject& trigger) {
    if (SceneObject* root = trigger.parent()) return *root;
    throw SceneError(errc::kMissingChild,
                     trigger.path() + ": a hitch trigger must be a direct child of what is towed");
}

}  // namespace player_detail

// ---- registration ----

void Player::bind(TypeBuilder<Player>& type) {
    // The delayed calls pass "lvl3cutseen" and "complete" to invoke as strings, so renaming either
    // method means changing this list and those strings together.
    type.instance(&Player::Instance)
        FURROW_FIELDS(Player, rcc_Camera, trafficArray, AccidentTractorRb) FURROW_OPS(
            Player, MiniMapTrailerStart, TrailerPos, Objectives_Trailer, DisableTrailerIndicator,
            NonKinmtc, TrailerUnload, TractorPos, TrailerAttached, TractorUnload, FirstCargo,
            TractorAttachment, complete, Tractor_Workshop, lvl3cutseen, offblackimg, CutSceneDelay,
            Cutscene_Off_Level3)
            FURROW_REQUIRED(Player, rcc_Camera, trafficArray, AccidentTractorRb)
                .needs(playerNeeds);
}

// ---- engine steps ----

void Player::awake() {
    if (!Instance) Instance = this;
}

void Player::start() {
    MiniMapTrailerStart();
    // Outside levels 0 to 4 no level root is looked up, and the arrow keeps the target it already
    // had.
    if (scriptedLevel()) aimArrow(selectedLevelRoot().child(kArrowStart));
}

void Player::onTriggerEnter(const Contact& contact) {
    // The loop index goes straight into kTrafficSets, so the zone tags must keep the order of its
    // five rows and not outnumber them.
    for (std::size_t zone = 0; zone < std::size(tags::kTrafficZones); ++zone)
        if (touches(contact, tags::kTrafficZones[zone])) trafficZone(zone);
    if (touches(contact, tags::kAttachTrigger)) attachTrigger(*contact.other);
    if (touches(contact, tags::kTrailer)) trailerTrigger(*contact.other);
    if (touches(contact, tags::kCutsceneTrigger)) cutsceneTrigger(*contact.other);
    if (touches(contact, tags::kUnload)) unloadTrigger(*contact.other);
    // In level 3 this branch renames the trigger's tag, so the two tests after it compare against
    // the new one.
    if (touches(contact, tags::kAccidentTractor)) accidentTractor(*contact.other);
    if (touches(contact, tags::kWorkshop)) workshop(*contact.other);
    if (touches(contact, tags::kCargo1)) cargo1(*contact.other);
}

// ---- traffic ----

void Player::trafficZone(std::size_t zone) {
    // Everything goes off first, so the result doesn't depend on the zone left behind. Entering
    // "T3" (index 2) leaves 1, 4, 5, 6, 7 and 8 on. Entry 9 is in no set, so it stays off after
    // any zone.
    for (std::size_t i = 0; i < trafficArray.size(); ++i) trafficArray[i]->setActive(false);
    // The highest entry in the sets is 10, in "T5", which is why the array needs at least 11.
    for (int entry : kTrafficSets[zone])
        entryOf(trafficArray, entry, *this, "trafficArray")->setActive(true);
}

// ---- shared by the branches ----

void Player::aimArrow(SceneObject& at) {
    // Stores a handle to the transform, not a copy of its position.
    rcc_Camera->child(kDirectionArrow).requireComponent<DirectionArrow>().target =
        Handle<Transform>(&at.transform());
}

// The setting is copied once, so a later change on this tractor's marker does not reach the other
// one.
void Player::copyFollowRotation(MinimapMarker& marker) const {
    marker.followRotation = requireComponent<MinimapMarker>().followRotation;
}

}  // namespace furrow
