// The cargo bot: sets a level up as the menu does, taps what a player taps and drives the tractor
// from goal to goal of the level with the game's own controls. This part: what the bot sees of the
// tractor, the frame step and the play loop.
#include "app/autoplay/cargo_autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>

#include <glm/geometric.hpp>

#include "app/autoplay/cargo_session.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/prefs.h"
#include "engine/ui/slider.h"
#include "game/state/global_script.h"
#include "game/state/saved_keys.h"
#include "game/state/scene_names.h"
#include "services/vehicle/trailer.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

using namespace cargo_detail;

namespace {

// A jump of the tractor further than this in one frame is the game moving it, not driving.
constexpr float kSnapMetres = 1.0f;
// Game seconds between two looks for a better goal while one is held. Without a goal, playFrame()
// looks on every frame it can drive.
constexpr double kGoalCheckSeconds = 1.0;
// The route's remaining length must shrink by kProgressMetres within kProgressSeconds.
constexpr double kProgressSeconds = 20.0;
constexpr float kProgressMetres = 2.0f;

}  // namespace

// Each line carries the level, the tractor and the game time, so the traces of several runs can
// share one stream.
void CargoSession::State::trace(const std::string& line) {
    if (!def.trace) return;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%7.2f s  ", now());
    *def.trace << "[level " << level << " tractor " << tractor << "] " << stamp << line << "\n";
}

// The tractor number is a child index under Tractors. Null means no handler, no Tractors object or
// an index out of range, and callers test for it each time they look the tractor up.
SceneObject* CargoSession::State::tractorObject() {
    GamePlayHandler* g = handler();
    SceneObject* all = g ? g->Tractors.get() : nullptr;
    if (!all || tractor < 0 || tractor >= all->childCount()) return nullptr;
    return &all->child(tractor);
}

Slider* CargoSession::State::lever() {
    GamePlayHandler* g = handler();
    return g ? g->FSlider.get() : nullptr;
}

// Winning is read from the panel the player would see, not from the goals the bot has met. A panel
// under an inactive parent does not count.
bool CargoSession::State::won() {
    GamePlayHandler* g = handler();
    SceneObject* panel = g ? g->levelCompletePanel.get() : nullptr;
    return panel && panel->activeInHierarchy();
}

// The midpoint between the rear wheels, on the ground. Routes start from this point and driveTo()
// measures arrival with it. If either wheel is missing, the tractor's own position stands in.
glm::vec2 CargoSession::State::rearAxle(const SceneObject& tractorObj) {
    const auto* vc = tractorObj.getComponent<VehicleController>();
    const SceneObject* l = vc ? vc->rearLeftWheel.get() : nullptr;
    const SceneObject* r = vc ? vc->rearRightWheel.get() : nullptr;
    if (!l || !r) return ground(tractorObj.transform().position());
    return ground((l->transform().position() + r->transform().position()) * 0.5f);
}

// Gathers what the driver needs for one frame. Heading and wheelbase keep their VehicleState
// defaults when they cannot be measured.
VehicleState CargoSession::State::vehicleState(SceneObject& tractorObj) {
    VehicleState v;
    auto& vc = tractorObj.requireComponent<VehicleController>();
    v.rearAxle = rearAxle(tractorObj);
    glm::vec2 heading = ground(tractorObj.transform().forward());
    // A tractor pointing almost straight up or down has next to no heading on the ground, and
    // normalizing that would divide by nearly zero.
    if (glm::length(heading) > 1e-4f) v.heading = glm::normalize(heading);
    v.forwardSpeedKmh = vc.forwardSpeedKmh();
    const SceneObject* fl = vc.frontLeftWheel.get();
    const SceneObject* fr = vc.frontRightWheel.get();
    if (fl && fr) {
        const glm::vec2 front =
            ground((fl->transform().position() + fr->transform().position()) * 0.5f);
        v.wheelbaseMetres = std::max(1.0f, glm::distance(front, v.rearAxle));
    }
    // The lock the front wheels have at this speed, as the vehicle blends it.
    const float low = std::max(1.0f, vc.steerAngle);
    // low is at least 1, so the bounds of this clamp are in order. With a steerAngle of 40, a
    // highSpeedSteerAngle of 10 and half the top speed, t is 0.5 and the lock is 40 + (10 - 40) *
    // 0.5 = 25 degrees.
    const float high = std::clamp(vc.highSpeedSteerAngle, 1.0f, low);
    const float t = std::clamp(vc.speedKmh() / std::max(1.0f, vc.maxSpeedKmh), 0.0f, 1.0f);
    v.steerLockDegrees = low + (high - low) * t;
    v.maxSpeedKmh = vc.maxSpeedKmh;
    v.towing = towing(tractorObj);
    return v;
}

bool CargoSession::State::towing(const SceneObject& tractorObj) {
    // A Trailer counts only while active and enabled, so one that is merely present under the
    // tractor does not make it tow.
    for (const Trailer* t : tractorObj.getComponentsInChildren<Trailer>())
        if (t->isActiveAndEnabled()) return true;
    return false;
}

// All of these must hold at once: the tractor and the control canvas are shown, the lever is
// usable, the vehicle accepts control and its body is not kinematic. The callers let go of the
// controls when the answer is false.
bool CargoSession::State::drivable() {
    GamePlayHandler* g = handler();
    SceneObject* t = tractorObject();
    if (!g || !t || !t->activeInHierarchy()) return false;
    SceneObject* canvas = g->RccKaCanvas.get();
    Slider* l = lever();
    if (!canvas || !canvas->activeInHierarchy() || !l || !l->isUsable()) return false;
    // The lever must also have a place on the screen for its present value.
    if (!l->screenPointFor(l->value())) return false;
    const auto* vc = t->getComponent<VehicleController>();
    const auto* body = t->getComponent<Rigidbody>();
    return vc && body && vc->canControl && !body->isKinematic;
}

// Adds up the path driven from the change of position between calls. Steps of 0.2 m are added,
// while a 5 m jump is left out.
void CargoSession::State::observe() {
    SceneObject* t = tractorObject();
    if (!t || !t->activeInHierarchy()) return;
    const glm::vec2 p = ground(t->transform().position());
    if (lastPivot) {
        const float d = glm::distance(p, *lastPivot);
        if (d < kSnapMetres) distance += d;
    }
    // Updated after a jump too, so the next step is measured from where the game put the tractor.
    lastPivot = p;
}

// Maps the scene anew and leaves the driver with a route in every case: when the map finds none, a
// straight line from the rear axle to the target is used.
void CargoSession::State::planTo(SceneObject& tractorObj, glm::vec2 to, const char* why) {
    DriveMap map = DriveMap::fromScene(world(), &tractorObj);
    const glm::vec2 from = rearAxle(tractorObj);
    std::optional<Route> route = map.plan(from, to);
    if (!route) {
        trace(std::string("no route from ") + at(from) + " to " + at(to) + ": straight on");
        route = Route{{from, to}};
    }
    // Traced before the route is moved into the driver, because its points and length are read
    // here.
    trace(std::string("route (") + why + ") from " + at(from) + " to " + at(to) + ": " +
          std::to_string(route->points.size()) + " points, " +
          std::to_string(static_cast<int>(route->lengthMetres())) + " m");
    driver.follow(std::move(*route));
    // Progress is measured afresh for the new route. With the old best kept, a longer detour would
    // look like no progress from its first metre.
    bestRemaining = driver.remainingMetres();
    bestRemainingAt = now();
    arrivedAt = -1.0;
}

// Reads the vehicle and the traffic first, then lets the driver turn them into one lever and one
// steering command for this frame.
void CargoSession::State::driveFrame(SceneObject& tractorObj) {
    const VehicleState v = vehicleState(tractorObj);
    const bool yield = trafficInTheWay(v);
    // Traced only when the answer changes, or a long wait would write a line per frame.
    if (yield != yielding) trace(yield ? "traffic in the way: waiting" : "the way is clear");
    yielding = yield;
    const DriveCommand cmd = driver.step(v, host->frameSeconds(), yield);
    hands->lever(lever(), cmd.lever);
    hands->steer(cmd.steer);
}

// Also keeps the record it judges by, so it has to be asked regularly while driving. From a best
// of 50 m, 48.5 m changes nothing, while 47.9 m becomes the new best and restarts the 20 seconds.
bool CargoSession::State::stalled() {
    const float remaining = driver.remainingMetres();
    if (remaining < bestRemaining - kProgressMetres) {
        bestRemaining = remaining;
        bestRemainingAt = now();
    }
    return now() - bestRemainingAt > kProgressSeconds;
}

// Plans for the first reason that applies, at most once per call. stalled() comes last because the
// other two call for a new route whatever the progress.
void CargoSession::State::keepRoute(SceneObject& tractorObj, glm::vec2 to) {
    if (!driver.hasRoute()) return planTo(tractorObj, to, "new goal");
    if (driver.wantsNewRoute()) return planTo(tractorObj, to, "back on the road");
    if (stalled()) planTo(tractorObj, to, "no progress");
}

// Decides what the hands do in one frame and does not advance the game itself: play() calls step()
// afterwards. Buttons come before driving, and docking comes before following a route.
void CargoSession::State::playFrame() {
    SceneObject* t = tractorObject();
    Slider* l = lever();
    // The goal is kept until the game consumes it.
    if (goal && !stillThere(*goal)) {
        // Docking state and driver belong to the goal that is gone, so they are dropped with it.
        goal.reset();
        dock = Dock::Off;
        driver = CargoDriver();
    }
    // A frame spent on buttons is not a driving frame, so the controls are released.
    if (handleButtons()) {
        hands->letGo(l);
        return;
    }
    if (!t || !drivable()) {
        doing = "waiting while the tractor cannot be driven";
        hands->letGo(l);
        return;
    }
    if (!goal || now() >= nextGoalCheck) {
        nextGoalCheck = now() + kGoalCheckSeconds;
        std::optional<Goal> next = chooseGoal(*t);
        // Finding the same object again is not a new goal. Without this test the check would throw
        // away the route and any docking under way each second.
        if (next && (!goal || next->object != goal->object)) {
            trace("goal: " + next->tag + " " + next->path + " at " + at(next->point));
            goal = next;
            driver = CargoDriver();
            throughAgain = 0;
            dock = Dock::Off;
            if (isHitch(goal->tag)) startDock();
        }
    }
    if (!goal) {
        doing = "looking for a goal (no trigger of the level scripts is active)";
        hands->letGo(l);
        return;
    }
    doing = "driving to " + goal->tag + " " + goal->path + " at " + at(goal->point);
    if (dock != Dock::Off) {
        if (dock == Dock::Back) doing = "backing onto " + goal->path;
        // While docking, driveDock() has the controls, and the route keeping below is skipped.
        return driveDock(*t);
    }
    keepRoute(*t, goal->point);
    if (driver.arrived()) {
        // Notes the first frame of arrival only, so the wait for contact runs from there and is
        // not restarted by each later frame.
        if (arrivedAt < 0.0) arrivedAt = now();
        if (now() - arrivedAt > kNoContactSeconds) {
            // At the goal and nothing happened: drive through it once more, further on.
            ++throughAgain;
            const glm::vec2 from = rearAxle(*t);
            glm::vec2 way = goal->point - from;
            // This close to the goal the direction to it may be a zero vector, which cannot be
            // normalized, so the tractor's heading is used.
            if (glm::length(way) < 0.5f) way = vehicleState(*t).heading;
            // From (0, 0) with the goal at (10, 0), the route goes on to (16, 0), so the tractor
            // crosses the goal and does not stop on it.
            const glm::vec2 beyond = goal->point + glm::normalize(way) * 6.0f;
            trace("no contact at the goal: through it again (" + std::to_string(throughAgain) +
                  ")");
            driver.follow(Route{{from, goal->point, beyond}});
            arrivedAt = -1.0;
        }
    }
    driveFrame(*t);
}

// The text that failure messages end with: what the bot was doing, where the tractor stood and how
// often the driver backed off, each left out when there is nothing to tell.
std::string CargoSession::State::where() {
    SceneObject* t = tractorObject();
    std::string text = doing.empty() ? "" : doing;
    if (t) text += (text.empty() ? "" : ", ") + std::string("tractor at ") + at(rearAxle(*t));
    if (driver.backOffs() > 0) text += ", backed off " + std::to_string(driver.backOffs()) + "x";
    return text;
}

// Each loop that waits, drives or plays passes through here once per round, so distance, traffic
// and triggers are followed whichever loop is running.
void CargoSession::State::step() {
    hands->frame();
    observe();
    if (SceneObject* t = tractorObject()) {
        watchTraffic(*t);
        watchTriggers(*t);
    }
}

CargoSession::CargoSession(const CargoAutoplayDef& def) : s_(std::make_unique<State>(def)) {}
CargoSession::~CargoSession() = default;

const std::string& CargoSession::problem() const {
    return s_->problem;
}

GameHost& CargoSession::host() {
    return *s_->host;
}

double CargoSession::distanceMetres() const {
    return s_->distance;
}

glm::vec2 CargoSession::tractorPosition() const {
    SceneObject* t = s_->tractorObject();
    return t ? s_->rearAxle(*t) : glm::vec2(0.0f);
}

// The order matters: the host must be up before the preferences are written, and those and the
// selections must be in place before the driving scene starts. A false return leaves the reason in
// problem.
bool CargoSession::start(int level, int tractor) {
    State& s = *s_;
    s.level = level;
    s.tractor = tractor;
    GameHostDef hostDef;
    hostDef.assetsDir = s.def.assetsDir;
    hostDef.frameSeconds = s.def.frameSeconds;
    s.host = std::make_unique<GameHost>(std::move(hostDef));
    if (!s.host->ok()) {
        s.problem = s.host->error().message;
        return false;
    }
    // What the menu leaves behind when a cargo level is chosen with an owned tractor.
    prefs().setInt(keys::kMode, kModeCargo);
    // Never lowers the saved value: with 4 saved, level 2 leaves 4, while with 1 saved, level 3
    // makes it 3.
    prefs().setInt(keys::kCargoLevels, std::max(prefs().getInt(keys::kCargoLevels), level));
    prefs().setInt(keys::kSelectedTractor, tractor);
    prefs().setInt(keys::tractorPurchased(tractor), 1);
    GlobalScript::selectedTractor = tractor;
    GlobalScript::selectedLevel = level;
    // Taken before the scene runs, so that play() can report the difference as the level's pay.
    s.coinsBefore = prefs().getInt(keys::kCoins);
    if (!s.host->startScene(scene_names::kGameplay)) {
        s.problem = s.host->error().message;
        return false;
    }
    s.hands = std::make_unique<CargoHands>(*s.host);
    s.started = s.world().time().time;
    s.findButtons();
    GamePlayHandler* g = s.handler();
    if (!g) {
        s.problem = "the driving scene has no GamePlayHandler";
        return false;
    }
    // The number of levels is known only from the scene's handler, so the index is checked after
    // loading.
    if (level < 0 || level >= static_cast<int>(g->cargoLevels.size())) {
        s.problem = "the driving scene has " + std::to_string(g->cargoLevels.size()) +
                    " cargo levels, none of index " + std::to_string(level);
        return false;
    }
    if (!s.tractorObject()) {
        s.problem =
            "the driving scene has no vehicle " + std::to_string(tractor) + " under Tractors";
        return false;
    }
    s.trace("started");
    return true;
}

// Checks the tractor before the clock, so a tractor that is ready at once returns "" even with 0
// seconds allowed.
std::string CargoSession::waitUntilDrivable(double seconds) {
    State& s = *s_;
    const double until = s.now() + seconds;
    while (!s.drivable()) {
        if (s.now() >= until)
            return "not drivable after " + std::to_string(seconds) + " s: " + s.where();
        if (!s.handleButtons()) s.doing = "waiting for the game";
        s.hands->letGo(s.lever());
        s.step();
    }
    return "";
}

// Starts with a new driver, so no earlier route is followed. No buttons are tapped here: while the
// tractor is not drivable the controls are released and time runs on, so panels should be dealt
// with first by waitUntilDrivable().
std::string CargoSession::driveTo(glm::vec2 goal, double seconds, float withinMetres) {
    State& s = *s_;
    const double until = s.now() + seconds;
    s.driver = CargoDriver();
    while (true) {
        SceneObject* t = s.tractorObject();
        if (!t) return "no tractor";
        // Tested before the time limit, so arriving with the last frame still counts.
        if (glm::distance(s.rearAxle(*t), goal) <= withinMetres) return "";
        if (s.now() >= until)
            return "not there after " + std::to_string(seconds) + " s: " + s.where();
        if (s.drivable()) {
            s.doing = "driving to " + at(goal);
            s.keepRoute(*t, goal);
            s.driveFrame(*t);
        } else {
            s.hands->letGo(s.lever());
        }
        s.step();
    }
}

bool CargoSession::drivable() const {
    return s_->drivable();
}

bool CargoSession::towing() const {
    const SceneObject* t = s_->tractorObject();
    return t && State::towing(*t);
}

CargoRunResult CargoSession::play(const std::function<bool()>& stopWhen) {
    State& s = *s_;
    CargoRunResult r;
    r.level = s.level;
    r.tractor = s.tractor;
    const auto wallStart = std::chrono::steady_clock::now();
    // A game held at time scale 0 must not hold the bot for ever.
    const auto maxFrames = static_cast<std::int64_t>(
        std::ceil(s.def.limitSeconds / std::max(1e-3, s.def.frameSeconds)) * 4 + 600);
    // Counts frames as well as game time, because game time may stand still. The defaults of 600 s
    // at 60 frames a second allow about 36000 * 4 + 600 = 144600 frames.
    std::int64_t frames = 0;
    while (!s.won() && !(stopWhen && stopWhen())) {
        if (s.now() >= s.def.limitSeconds || frames >= maxFrames) {
            r.problem = "not won after " + std::to_string(static_cast<int>(s.def.limitSeconds)) +
                        " s of game time: " + s.where();
            break;
        }
        s.playFrame();
        s.step();
        ++frames;
    }
    // Asked again because the loop also ends on the limit or on stopWhen. A stop by stopWhen
    // leaves won false and problem empty.
    r.won = s.won();
    if (r.won) s.trace("level complete");
    r.coins = prefs().getInt(keys::kCoins) - s.coinsBefore;
    r.distanceMetres = s.distance;
    r.gameSeconds = s.now();
    r.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    r.legs = s.legs;
    return r;
}

// Uses a session of its own per run. When start() fails, the result still names the level and the
// tractor, next to the reason.
CargoRunResult playCargoLevel(int level, int tractor, const CargoAutoplayDef& def) {
    const auto wallStart = std::chrono::steady_clock::now();
    CargoSession session(def);
    CargoRunResult r;
    if (session.start(level, tractor)) {
        r = session.play();
    } else {
        r.level = level;
        r.tractor = tractor;
        r.problem = session.problem();
    }
    // Replaces the time play() measured, so that loading the game and the scene is included.
    r.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return r;
}

}  // namespace furrow
