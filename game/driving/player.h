#pragma once
// Player: the level scripts on each drivable tractor of the driving scene. The set-up activates
// only the selected tractor, so in play one Player reacts to the level's triggers: traffic zones,
// the trailer hitch and the unload point, the rescue tow of level index 3 and the cutscenes. The
// scripts reach the scene by child index under the level roots, the tractors and the game canvas
// (through GamePlayHandler::Instance); what each index must hold is checked by levelScriptNeeds.
//
// Two tractors are named in the steps: the selected tractor (child selectedTractor of Tractors)
// and this tractor (the one carrying this Player). In play they are the same object.

#include <cstddef>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace furrow {

class GamePlayHandler;
class MinimapMarker;
class Needs;
class Rigidbody;
struct Contact;

class Player final : public Behaviour {
public:
    // ---- scene fields ----
    // The chase camera rig: child 1 carries the DirectionArrow, child 0 of that is the arrow
    // model. Hidden while a cutscene camera takes over.
    Handle<SceneObject> rcc_Camera;
    // The first Player that woke; replaced only once it is gone. No game code reads it.
    static Handle<Player> Instance;
    // Road traffic groups switched by the traffic zones "T1".."T5"; at least 11 entries.
    std::vector<Handle<SceneObject>> trafficArray;
    // The broken-down tractor of level index 3 (the rescue tow).
    Handle<Rigidbody> AccidentTractorRb;

    // ---- engine steps ----
    // Registers Instance when none is alive.
    void awake() override;
    // Points the trailer's minimap marker and the direction arrow at the selected level.
    void start() override;
    // The trigger dispatcher: the other object's tag against every tag of the level scripts, in
    // their fixed order, each a test of its own (a branch that renames the tag changes what the
    // later tests of the same contact see).
    void onTriggerEnter(const Contact& contact) override;

    // ---- trailer and cargo ----
    // Stores the marker of the level's trailer in trailerPosMap (run on the first frame).
    void MiniMapTrailerStart();
    // Snaps the hitched trailer behind the tractor and holds the tractor (nothing in level 0).
    void TrailerPos();
    // Shows the objective after the hitch and freezes the selected tractor.
    void Objectives_Trailer();
    // Hides the indicators carried by what is hitched to the selected tractor.
    void DisableTrailerIndicator();
    // The selected tractor's body: kinematic or not.
    void NonKinmtc(bool value);
    // Log only; for scene bindings.
    void TrailerUnload();
    // Puts the hitched trailer 20 m ahead of tractor 0; for scene bindings.
    void TractorPos();
    // After the hitch: 0.3 s under physics, then the camera, the arrow and the level's next leg.
    Routine TrailerAttached();
    // The win jingle, then LevelComplete 5 s later (5.5 s in level index 0).
    Routine TractorUnload();
    // The first cargo drop of level index 4: 6 s behind the fade, then the next objective.
    Routine FirstCargo();

    // ---- rescue tow ----
    // The towed tractor hitched: the objective at once, the lever and camera 3 s later.
    Routine TractorAttachment();
    // Ends the level; reached by the delayed call "complete" of the workshop.
    void complete();
    // Undoes a workshop stop after 12 s: releases the tractor and opens the stage after the
    // repair. No step starts it; for scene bindings.
    Routine Tractor_Workshop();

    // ---- cutscenes ----
    // Gives the controls canvas back and shows the objectives (levels 1 and up) after an attach
    // point; reached at once or by the delayed call "lvl3cutseen".
    void lvl3cutseen();
    // The cover image for 0.5 s, then the selected tractor held kinematic.
    Routine offblackimg();
    // Switches on the selected level's cutscene objects.
    static void CutSceneAnimations();
    // The selected level's timed cutscene, ending with this tractor released (or the level won).
    Routine CutSceneDelay();
    // Hides two parts of what is hitched to the selected tractor; for scene bindings.
    void Cutscene_Off_Level3();

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Player>& type);

private:
    // Stores the marker at the unload point in unloadMap (levels 0 to 2). Nothing calls it.
    void MiniMapUnload();

    // ---- dispatcher branches ----
    // Zone 0 is "T1".
    void trafficZone(std::size_t zone);
    void attachTrigger(SceneObject& trigger);
    void trailerTrigger(SceneObject& trigger);
    void cutsceneTrigger(SceneObject& trigger);
    void unloadTrigger(SceneObject& trigger);
    void accidentTractor(SceneObject& trigger);
    void workshop(SceneObject& trigger);
    void cargo1(SceneObject& trigger);

    // The direction arrow (child 1 of this Player's rcc_Camera) points at `at` from now on.
    void aimArrow(SceneObject& at);
    // This tractor's own minimap marker turns with its object: so does `marker`.
    void copyFollowRotation(MinimapMarker& marker) const;
};

// What the level scripts need from the driving scene, checked by the validator on the scene's
// GamePlayHandler: each level root's children at the indices the scripts reach (with their
// markers and animator), the trailers with their hitch parts, and no trigger that would leave
// the player stuck in a level whose script has no way on from it.
void levelScriptNeeds(const GamePlayHandler& handler, Needs& needs);

}  // namespace furrow
