#pragma once
// Plays jam levels headless in the real "TractorJamGame" scene as a player would: one fresh game
// per level, with the saved "Level" set to that level, each planned swipe made with one finger
// on the vehicle's screen point through the gesture service, waiting for every vehicle to leave.

#include <string>
#include <vector>

#include "app/autoplay/jam_plans.h"

namespace furrow {

struct JamAutoplayDef {
    std::string assetsDir = FURROW_ASSETS_DIR;
    double frameSeconds = 1.0 / 30.0;  // game time per frame
    double leaveSeconds = 10.0;        // how long a swiped vehicle may take to leave the yard
    double clearSeconds = 60.0;        // how long the last vehicles may take to reach the remover
    int swipePixels = 200;             // how far the finger travels
};

struct JamLevelResult {
    int level = 0;
    int layout = 0;  // the template played (level numbers from 1); differs from 51 on
    bool won = false;
    int swipes = 0;  // swipes made
    int minimalSwipes = 0;
    double gameSeconds = 0.0;  // from the scene's start to the win (or to giving up)
    std::string problem;       // why it was not won
};

// Plays one level (1-based) following `plans` (the plan of the layout the scene copies).
JamLevelResult playJamLevel(int level, const JamPlans& plans, const JamAutoplayDef& def);

}  // namespace furrow
