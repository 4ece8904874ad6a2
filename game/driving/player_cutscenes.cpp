// Player: the cutscenes of the cargo levels. Attach points snap the tractor behind a cover image
// (level index 1 plays a cutscene there); cutscene triggers park the tractor behind the fade and
// play the level's fixed-time sequence, which hands control back or, in level index 1, wins it.
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/player.h"
#include "game/driving/player_internal.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

namespace {

using namespace player_detail;

constexpr double kCoverSeconds = 0.5;
constexpr double kAttachCutsceneSeconds = 10.5;
// The cutscene object of level index 1's attach point; cutseentwo hands it over.
constexpr int kAttachCutscene = 8;

void setChildren(SceneObject& parent, std::initializer_list<int> children, bool active) {
    for (int child : children) parent.child(child).setActive(active);
}

}  // namespace

// ---- attach points ----

void Player::attachTrigger(SceneObject& trigger) {
    startRoutine(offblackimg());
    parkAt(selectedTractor(), trigger);
    trigger.setActive(false);
    if (level() == 1) {
        GamePlayHandler& g = handler();
        g.RccKaCanvas->setActive(false);
        entryOf(g.CutseenOne, kAttachCutscene, g, "CutseenOne")->setActive(true);
        rcc_Camera->setActive(false);
        invoke("lvl3cutseen", kAttachCutsceneSeconds);
        logLine("count waittt");
    } else {
        lvl3cutseen();
        logLine("no waittt");
    }
    logLine("always wwww");
}

Routine Player::offblackimg() {
    handler().cutseenimg->setActive(true);
    co_await waitSeconds(kCoverSeconds);
    handler().cutseenimg->setActive(false);
    setKinematic(selectedTractor(), true);
}

void Player::lvl3cutseen() {
    handler().RccKaCanvas->setActive(true);
    SceneObject& tractor = selectedTractor();
    // Still without control: the objectives panel's OK button gives it back.
    tractor.requireComponent<VehicleController>().canControl = false;
    setKinematic(tractor, false);
    if (level() >= 1) objectivesPanel().setActive(true);
}

// ---- cutscene triggers ----

void Player::cutsceneTrigger(SceneObject& trigger) {
    logLine("count cutseentrigger");
    handler().fadeScreen->setActive(true);
    trigger.setActive(false);
    parkAt(object(), trigger);
    freeze(object());
    leverToNeutral();
    CutSceneAnimations();
    startRoutine(CutSceneDelay());
}

void Player::CutSceneAnimations() {
    logLine("count Animation");
    switch (level()) {
        case 0:
            setChildren(levelRoot(0).child(5), {1, 2}, true);
            break;
        case 1: {
            SceneObject& root = levelRoot(1);
            root.child(1).setActive(true);
            root.child(5).child(0).setActive(true);
            root.child(7).child(1).setActive(true);
            break;
        }
        case 2: {
            SceneObject& root = levelRoot(2);
            root.child(1).setActive(true);
            setChildren(root.child(5), {0, 1, 2}, true);
            break;
        }
        default:
            break;
    }
}

Routine Player::CutSceneDelay() {
    // Scene objects are looked up again after each wait: a routine keeps no reference across
    // frames.
    switch (level()) {
        case 1:
            // The closing cutscene: it wins the level.
            rcc_Camera->setActive(false);
            handler().winnSound->play();
            handler().bgAudio->stop();
            co_await waitSeconds(7.0);
            handler().fadeScreen->setActive(false);
            release(object());
            levelRoot(1).child(7).child(1).setActive(false);
            handler().LevelComplete();
            break;
        case 2:
            handler().fadeScreen->setActive(false);
            co_await waitSeconds(5.5);
            levelRoot(2).child(5).child(0).requireComponent<Animator>().setBool("idle", true);
            co_await waitSeconds(2.0);
            handler().fadeScreen->setActive(true);
            release(object());
            setChildren(levelRoot(2).child(5), {0, 1, 2}, false);
            co_await waitSeconds(1.0);
            handler().fadeScreen->setActive(false);
            break;
        case 3:
            handler().fadeScreen->setActive(false);
            levelRoot(3).child(12).child(0).setActive(true);
            co_await waitSeconds(12.5);
            levelRoot(3).child(9).setActive(true);
            levelRoot(3).child(12).child(0).setActive(false);
            levelRoot(3).child(12).child(1).child(1).setActive(true);
            levelRoot(3).child(12).child(2).setActive(false);
            release(object());
            break;
        case 4:
            handler().fadeScreen->setActive(false);
            levelRoot(4).child(2).setActive(true);
            co_await waitSeconds(27.5);
            levelRoot(4).child(4).setActive(true);
            levelRoot(4).child(2).setActive(false);
            release(object());
            break;
        default:
            // A level with no timed cutscene of its own (level 0 has none) gives control back at
            // once; otherwise the fade and the frozen tractor would never end.
            handler().fadeScreen->setActive(false);
            release(object());
            break;
    }
}

void Player::Cutscene_Off_Level3() {
    logLine("count lvl3");
    const int slot = hitchSlot(tractor());
    if (slot < 0) return;
    setChildren(selectedTractor().child(slot).child(0), {0, 1}, false);
}

}  // namespace furrow
