#pragma once
// What the parts of Player share: the places the level scripts reach (level roots, tractors,
// objectives), the common steps they repeat (freeze, release, park at a trigger, towing power)
// and the child indices of what a tractor tows.

#include <string>

#include "engine/core/handle.h"

namespace furrow {

class GamePlayHandler;
class Needs;
class Player;
class SceneObject;
class VehicleController;

namespace player_detail {

// Cargo levels with a script: level index 0 to 4.
inline constexpr int kLevels = 5;
inline constexpr int kRescueLevel = 3;
inline constexpr int kLastLevel = 4;
// Garage tractors 0 to 3 (4, the jeep, carries no Player).
inline constexpr int kTractors = 4;

// Own children of each tractor model. Whatever is hitched is appended after them: the first
// hitched object lands at this index, a second one right after it.
inline constexpr int kOwnChildren[kTractors] = {25, 16, 27, 14};

// Children of a level root the scripts reach.
inline constexpr int kArrowStart = 4;    // aimed at on the first frame
inline constexpr int kArrowHitch = 1;    // aimed at once the trailer is hitched
inline constexpr int kLevelMarker = 5;   // carries the trailer's minimap marker (levels 0 to 2)
inline constexpr int kRescueMarker = 4;  // carries it in levels 3 and 4

// Children of the chase camera rig and of the game canvas.
inline constexpr int kDirectionArrow = 1;
inline constexpr int kArrowModel = 0;
inline constexpr int kObjectivesPanel = 5;
inline constexpr int kObjectivePages = 0;

// The selection, read at the moment of each decision.
int level();
int tractor();
// Whether the selected level has a script (0 to 4); other levels run the common steps only.
bool scriptedLevel();
// The index of the hitched object `slot` (0 the first, 1 the second) under tractor t, or -1 for
// a vehicle that is no garage tractor.
int hitchSlot(int t, int slot = 0);

GamePlayHandler& handler();
SceneObject& levelRoot(int index);
SceneObject& selectedLevelRoot();
SceneObject& tractorAt(int index);
SceneObject& selectedTractor();
SceneObject& objectivesPanel();
// The selected level's objective page.
SceneObject& objectivePage();
// The objectives panel, the selected level's page and its line `line`, all shown.
void showObjective(int line);

// Freeze: no control, kinematic body. Release: control, dynamic body.
void freeze(SceneObject& vehicle);
void release(SceneObject& vehicle);
void setKinematic(SceneObject& vehicle, bool kinematic);
// Moves a vehicle to the world position and rotation of `trigger`.
void parkAt(SceneObject& vehicle, const SceneObject& trigger);
// The engine settings a tractor keeps once it tows: 10000 N*m up to 12000 rpm.
void applyTowingPower(VehicleController& vehicle);
// The drive lever to neutral.
void leverToNeutral();
// The parent of a hitch trigger: the root of what is towed. Throws SceneError
// (scene.missing-child) naming the trigger when it has none.
SceneObject& towedRoot(SceneObject& trigger);

// What a Player needs from its own object, its camera rig, its traffic and the broken-down
// tractor it may tow.
void playerNeeds(const Player& player, Needs& needs);

}  // namespace player_detail
}  // namespace furrow
