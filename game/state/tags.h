#pragma once
// Every object tag the game compares or assigns, each spelt once. The project's tag list
// (assets/project.json) declares all of them; a test holds the scenes and prefabs to this list.

#include <array>
#include <string_view>

namespace furrow::tags {

inline constexpr const char* kUntagged = "Untagged";      // the engine's default tag
inline constexpr const char* kMainCamera = "MainCamera";  // the camera the screen shows

// Driving scene: the player's vehicle and the triggers its Player dispatches on.
inline constexpr const char* kPlayer = "Player";  // also every swipe vehicle of a jam yard
inline constexpr const char* kT1 = "T1";          // traffic zones, along the roads
inline constexpr const char* kT2 = "T2";
inline constexpr const char* kT3 = "T3";
inline constexpr const char* kT4 = "T4";
inline constexpr const char* kT5 = "T5";
inline constexpr const char* kAttachTrigger = "AttachTrigger";  // snap, cover and cutscene
inline constexpr const char* kTrailer = "Trailer";              // a trailer's hitch trigger
inline constexpr const char* kCutsceneTrigger = "CutsceneTrigger";
inline constexpr const char* kUnload = "Unload";                    // a level's unload point
inline constexpr const char* kAccidentTractor = "AccidentTractor";  // the tow's hitch trigger
inline constexpr const char* kWorkshop = "Workshop";                // the end of the rescue tow
inline constexpr const char* kCargo1 = "Cargo1";  // the first cargo drop of the last level
// A trigger consumed by renaming: inert from then on. A tag of its own, not kUntagged.
inline constexpr const char* kUntag = "untag";

// Level props.
inline constexpr const char* kAnimChange = "animchange";  // switches a figure's animation
inline constexpr const char* kWalk = "walk";
inline constexpr const char* kGarageParticle = "garagepartical";  // shows the garage particles

// Jam yard.
inline constexpr const char* kObstacle = "Obstacle";  // stops a sliding vehicle
inline constexpr const char* kExitGate = "ExitGate";  // opens the exit gate's animation

// The traffic zones in order: kTrafficZones[i] is zone "T" + (i + 1).
inline constexpr std::array<std::string_view, 5> kTrafficZones{kT1, kT2, kT3, kT4, kT5};

// Every tag above.
// clang-format off
inline constexpr std::array<std::string_view, 21> kAll{
    kUntagged, kMainCamera,
    kPlayer, kT1, kT2, kT3, kT4, kT5, kAttachTrigger, kTrailer, kCutsceneTrigger, kUnload,
    kAccidentTractor, kWorkshop, kCargo1, kUntag,
    kAnimChange, kWalk, kGarageParticle,
    kObstacle, kExitGate};
// clang-format on

}  // namespace furrow::tags
