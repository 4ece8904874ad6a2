#pragma once
// Plays cargo levels headless in the real driving scene ("Gameplay") as a player would: the menu's
// set-up (saved "Mode" 0, the selected tractor and level), then buttons tapped on the screen (the
// cutscenes' skip buttons, the objectives OK), and the tractor driven with the drive lever and
// the steering axis along the farm's roads to each next goal of the level, until the
// level-complete panel shows. Nothing moves a body or a transform but the game itself.
//
// The goals are read from the live scene: the active trigger volumes the level scripts react to
// (trailer hitch, broken-down tractor, attach points, cutscene triggers, first cargo drop,
// workshop, unload point), taken where the direction arrow points, else in the order the scripts
// play them. Routes come from the road surfaces and solid colliders of the scene
// (cargo_route.h).

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace furrow {

class GameHost;

struct CargoAutoplayDef {
    std::string assetsDir = FURROW_ASSETS_DIR;
    double frameSeconds = 1.0 / 60.0;  // game time per frame
    double limitSeconds = 600.0;       // game time after which a run counts as lost
    double readSeconds = 1.5;          // a panel is read this long before its OK is tapped
    double watchSeconds = 1.0;         // a cutscene is watched this long before it is skipped
    bool skipCutscenes = true;         // false: every cutscene is watched to its end
    std::ostream* trace = nullptr;     // what the bot sees and does, line by line
};

// A trigger of the level scripts the tractor met (the game consumed it), in order.
struct CargoLeg {
    std::string tag;     // the trigger's tag ("Trailer", "Unload", ...)
    std::string object;  // its path in the scene
    double gameSeconds = 0.0;
    double distanceMetres = 0.0;  // driven until then
};

struct CargoRunResult {
    int level = 0;  // cargo level index, from 0
    int tractor = 0;
    bool won = false;
    int coins = 0;                // coins the level paid
    double distanceMetres = 0.0;  // summed from the tractor's motion, scripted snaps left out
    double gameSeconds = 0.0;     // from the scene's start to the level-complete panel
    double wallSeconds = 0.0;
    std::vector<CargoLeg> legs;
    std::string problem;  // why it was not won, with where the tractor was
};

// Plays one cargo level with one garage tractor in a fresh game.
CargoRunResult playCargoLevel(int level, int tractor, const CargoAutoplayDef& def);

// One game in the driving scene with the bot's hands on it; what playCargoLevel is made of, open
// to tests that drive parts of a level.
class CargoSession {
public:
    explicit CargoSession(const CargoAutoplayDef& def);
    ~CargoSession();
    CargoSession(const CargoSession&) = delete;
    CargoSession& operator=(const CargoSession&) = delete;

    // Sets up as the menu does and loads the driving scene; false with problem() set.
    bool start(int level, int tractor);
    // Taps the skip and OK buttons as they show until the tractor can be driven (at most
    // `seconds` of game time); "" when it can, else why not.
    std::string waitUntilDrivable(double seconds);
    // Drives to a point on the ground (x east, y north = world z) with the game's controls;
    // "" once the tractor's rear axle is within `withinMetres`, else why not.
    std::string driveTo(glm::vec2 goal, double seconds, float withinMetres = 3.0f);
    // Plays the level to its end (or the time limit), or until `stopWhen` holds (checked before
    // each frame).
    CargoRunResult play(const std::function<bool()>& stopWhen = nullptr);
    // Whether the tractor can be driven now (controls shown, tractor free), and whether it tows.
    bool drivable() const;
    bool towing() const;

    const std::string& problem() const;
    GameHost& host();
    // The tractor's rear axle on the ground, and its distance driven so far.
    glm::vec2 tractorPosition() const;
    double distanceMetres() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace furrow
