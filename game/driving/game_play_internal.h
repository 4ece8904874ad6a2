#pragma once
// What the parts of GamePlayHandler share: banner slots, lighting and the objectives panel's
// place on the game canvas.

#include "engine/render/material.h"

namespace furrow {

class GamePlayHandler;

namespace driving_detail {

// Banner slots of the ad service.
inline constexpr int kMenuBanner = 0;  // beside the pause menu and the level-complete panel
inline constexpr int kPlayBanner = 1;  // while driving
inline constexpr int kWideBanner = 2;  // with slot 0 on the menus

inline constexpr float kNightIntensity = 0.5f;
inline constexpr float kDayIntensity = 1.5f;

// Child of gameCanvas.
inline constexpr int kObjectivesPanel = 5;

// The scene's sky material and the sun light's intensity.
void setSkyAndSun(GamePlayHandler& g, const MaterialRef& sky, float intensity);

}  // namespace driving_detail
}  // namespace furrow
