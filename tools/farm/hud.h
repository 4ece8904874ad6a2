#pragma once
// The driving scene's canvases: the driving controls (drive lever, pedals, the three steering
// schemes), the game canvas (buttons, objectives, jeep notice, minimap), the menus (pause, level
// complete, level failed, loading, the ad countdown) and the full-screen covers.
#include <string>

#include "tools/farm/farm_layout.h"
#include "tools/farm/json_text.h"

namespace furrow::farm {

// Where the scene's controller sits; every button binds to it.
inline constexpr const char* kHandler = "/GamePlayHandler";

// Paths of what the controller is wired to.
namespace hud {
inline constexpr const char* kControls = "/RccKaCanvas";
inline constexpr const char* kLever = "/RccKaCanvas/FSlider";
inline constexpr const char* kGas = "/RccKaCanvas/Pedals/Gas";
inline constexpr const char* kBrake = "/RccKaCanvas/Pedals/brake";
inline constexpr const char* kReverse = "/RccKaCanvas/Pedals/reversebrake";
inline constexpr const char* kGame = "/GameCanvas";
inline constexpr const char* kRadio = "/GameCanvas/Radio";
inline constexpr const char* kWheelDrive = "/GameCanvas/WheelDriveButton";
inline constexpr const char* kDayNight = "/GameCanvas/DayNightButton";
inline constexpr const char* kMinimap = "/GameCanvas/Minimap";
inline constexpr const char* kPause = "/PanelsCanvas/PausePanel";
inline constexpr const char* kHomeButton = "/PanelsCanvas/PausePanel/Card/HomeButton";
inline constexpr const char* kComplete = "/PanelsCanvas/LevelCompletePanel";
inline constexpr const char* kFailed = "/PanelsCanvas/LevelFailedPanel";
inline constexpr const char* kLoading = "/PanelsCanvas/LoadingPanel";
inline constexpr const char* kLoadingAds = "/PanelsCanvas/LoadingAds";
inline constexpr const char* kFade = "/CoversCanvas/FadeScreen";
inline constexpr const char* kBlack = "/CoversCanvas/BlackImg";
inline constexpr const char* kBlack1 = "/CoversCanvas/BlackImg1";
inline constexpr const char* kCutsceneCover = "/CoversCanvas/CutseenImg";
}  // namespace hud

// What the minimap centres on (the chase camera rig, which follows the driven vehicle).
inline constexpr const char* kMinimapTarget = "/rcc_Camera";

Json drivingControlsCanvas();
Json gameCanvas(const Layout& layout);
Json panelsCanvas();
Json coversCanvas();
// A cutscene's own canvas: letterbox bars and a skip button bound to its hand-over (and, when
// asked, to the skip interstitial).
Json cutsceneCanvas(const std::string& handOver, bool skipShowsAd);
// Letterbox bars alone, for the fixed-time cutscenes of the levels (nothing skips them).
Json letterboxCanvas();

}  // namespace furrow::farm
