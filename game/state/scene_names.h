#pragma once
// The game's scenes by name and by build index, as the project's build list (assets/project.json)
// orders them; a test holds the two together.

namespace furrow::scene_names {

inline constexpr const char* kStart = "Start";  // the start-up scene and its bar
inline constexpr const char* kMainMenu = "Main Menu";
inline constexpr const char* kGameplay = "Gameplay";              // the cargo and jeep modes
inline constexpr const char* kTractorJamGame = "TractorJamGame";  // the jam puzzle mode

inline constexpr int kStartIndex = 0;
inline constexpr int kMainMenuIndex = 1;
inline constexpr int kGameplayIndex = 2;
inline constexpr int kTractorJamGameIndex = 3;

}  // namespace furrow::scene_names
