#pragma once
// What the parts of the cargo bot share: the state of one game with the bot's hands on it
// (CargoSession::State) and the helpers its parts use. The parts: cargo_autoplay.cpp (set-up,
// what the bot sees, the frame step and the play loop), cargo_goals.cpp (buttons to tap, the
// level's goals, the triggers met), cargo_dock.cpp (backing onto a drawbar) and
// cargo_traffic.cpp (road traffic).

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "app/autoplay/cargo_autoplay.h"
#include "app/autoplay/cargo_driver.h"
#include "app/autoplay/cargo_hands.h"
#include "app/autoplay/cargo_route.h"
#include "app/host.h"
#include "engine/core/handle.h"
#include "engine/core/world.h"
#include "game/driving/game_play_handler.h"
#include "game/state/tags.h"

namespace furrow {

class Button;
class Collider;
class SceneObject;
class Slider;

namespace cargo_detail {

// The triggers the level scripts react to, in the order a level plays them. A hitch counts only
// while nothing is in tow; an attach point or cutscene trigger around it (kSnapRank) comes before
// it.
inline constexpr std::array<std::string_view, 7> kGoalTags{
    tags::kAccidentTractor, tags::kTrailer,  tags::kAttachTrigger, tags::kCargo1,
    tags::kCutsceneTrigger, tags::kWorkshop, tags::kUnload};
inline constexpr int kSnapRank = -1;
// At a goal with no contact for this long, the bot tries it again.
inline constexpr double kNoContactSeconds = 3.0;

inline bool isHitch(std::string_view tag) {
    return tag == tags::kTrailer || tag == tags::kAccidentTractor;
}

// The place of a tag in kGoalTags, or -1 for a tag the bot does not drive to.
inline int goalRank(std::string_view tag) {
    for (std::size_t i = 0; i < kGoalTags.size(); ++i)
        if (kGoalTags[i] == tag) return static_cast<int>(i);
    return -1;
}

// A world point on the ground plane (x east, y = the world's z).
inline glm::vec2 ground(glm::vec3 p) {
    return {p.x, p.z};
}

// "(x, y)" for the trace and the reports.
inline std::string at(glm::vec2 p) {
    char text[48];
    std::snprintf(text, sizeof text, "(%.1f, %.1f)", p.x, p.y);
    return text;
}

}  // namespace cargo_detail

struct CargoSession::State {
    // A trigger of the level the bot drives to.
    struct Goal {
        Handle<SceneObject> object;
        Handle<Collider> trigger;
        std::string tag;
        std::string path;
        glm::vec2 point{0.0f};
        int rank = 0;  // lower goes first
    };
    // Backing onto a drawbar: out to a stage point on the line the drawbar points along, facing
    // away from it (turning there if the road arrives the other way), then back along that line.
    enum class Dock { Off, Stage, Back };
    struct Mover {
        glm::vec2 at, velocity;
    };
    struct LiveTrigger {
        Handle<Collider> trigger;
        std::string tag, path;
    };

    // ---- the game ----
    CargoAutoplayDef def;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<CargoHands> hands;
    int level = 0;
    int tractor = 0;
    std::string problem;
    double started = 0.0;  // game time of the scene's start
    int coinsBefore = 0;

    // ---- what was seen ----
    std::optional<glm::vec2> lastPivot;
    double distance = 0.0;
    std::vector<CargoLeg> legs;
    std::vector<LiveTrigger> live;  // the level scripts' triggers still waiting to be met
    bool liveKnown = false;
    std::string doing;  // what the bot is doing now, for a report of where it stopped

    // ---- buttons ----
    std::vector<Handle<Button>> skipButtons, okButtons;
    std::map<std::uint64_t, double> shownSince, tappedAt;

    // ---- the goal and the way there ----
    CargoDriver driver;
    std::optional<Goal> goal;
    double nextGoalCheck = 0.0;
    double arrivedAt = -1.0;
    int throughAgain = 0;
    float bestRemaining = 1e30f;
    double bestRemainingAt = 0.0;
    Dock dock = Dock::Off;
    glm::vec2 dockOut{0.0f, 1.0f};  // the way the drawbar points, on the ground
    glm::vec2 dockStage{0.0f};
    int dockTries = 0;

    // ---- traffic ----
    std::map<std::uint64_t, glm::vec2> lastSeen;  // every other body, last frame
    std::vector<Mover> movers;                    // those that moved
    bool yielding = false;
    double clearSince = -1.0;
    double lastBrush = -10.0;

    explicit State(const CargoAutoplayDef& d) : def(d) {}

    World& world() { return host->world(); }
    // Game seconds since the scene started.
    double now() { return world().time().time - started; }
    void trace(const std::string& line);

    // ---- what the bot sees (cargo_autoplay.cpp) ----
    GamePlayHandler* handler() { return GamePlayHandler::Instance.get(); }
    SceneObject* tractorObject();
    Slider* lever();
    bool won();
    glm::vec2 rearAxle(const SceneObject& tractorObj);
    VehicleState vehicleState(SceneObject& tractorObj);
    static bool towing(const SceneObject& tractorObj);
    // The controls are on the screen and the tractor is free to move.
    bool drivable();
    // The distance driven, from the tractor's motion.
    void observe();
    // What the bot is doing and where the tractor is, for a report.
    std::string where();

    // ---- one frame (cargo_autoplay.cpp) ----
    // What the hands do this frame.
    void playFrame();
    // Feeds the hands to the game, runs the frame and looks at what changed.
    void step();
    void planTo(SceneObject& tractorObj, glm::vec2 to, const char* why);
    // One frame of driving the route: the hands get the driver's command.
    void driveFrame(SceneObject& tractorObj);
    // Whether the route's remaining length has not shrunk for a while.
    bool stalled();
    // Keeps the route fresh: after a back-off, off the route, or no progress for a while.
    void keepRoute(SceneObject& tractorObj, glm::vec2 to);

    // ---- buttons and goals (cargo_goals.cpp) ----
    void findButtons();
    // The first of these buttons a player sees and can press, and its screen point.
    std::optional<std::pair<Button*, glm::vec2>> shown(const std::vector<Handle<Button>>& buttons);
    // Taps a shown button once it has been on the screen `after` seconds, and again each
    // kTapRetrySeconds while it stays.
    void tapWhenDue(Button& b, glm::vec2 p, double after, const char* what);
    // Skips or confirms what the screen shows; true when the bot is busy with a button.
    bool handleButtons();
    // Whether the game has not consumed the goal yet.
    bool stillThere(const Goal& g);
    // Where the direction arrow points.
    std::optional<glm::vec2> arrowAim();
    std::vector<Goal> candidates(SceneObject& tractorObj);
    // The next goal: the one the direction arrow points at, else the first in the scripts'
    // order, nearest first.
    std::optional<Goal> chooseGoal(SceneObject& tractorObj);
    // Notes the level's triggers the game consumed since the last frame (deactivated, renamed or
    // made solid), as legs in the order met. Two in one frame go in the order the scripts play
    // them: a parking trigger before the hitch it parks at, a hitch before the rest.
    void watchTriggers(const SceneObject& tractorObj);

    // ---- backing onto a drawbar (cargo_dock.cpp) ----
    void startDock();
    // Plans the way out to the stage point, arriving there facing away from the drawbar.
    void planDock(SceneObject& tractorObj);
    // The points of a turn of radius r that ends at the stage point facing away from the drawbar,
    // entered heading `heading`, turning right (side 1) or left (-1); nullopt when it sweeps more
    // than a half turn or crosses blocked ground.
    std::optional<std::vector<glm::vec2>> turnInto(const DriveMap& map, glm::vec2 from,
                                                   glm::vec2 heading, int side, float r);
    void startBack(SceneObject& tractorObj);
    // One frame of the docking: out to the stage point, then back onto the drawbar.
    void driveDock(SceneObject& tractorObj);

    // ---- traffic (cargo_traffic.cpp) ----
    // Notes where every other body is and which of them move (road traffic), once a frame.
    void watchTraffic(const SceneObject& tractorObj);
    // Whether something moving will be where the tractor is about to be, in front of it: then
    // the tractor waits for it to pass. What comes from behind is left to the route (the verge).
    bool trafficInTheWay(const VehicleState& v);
};

}  // namespace furrow
