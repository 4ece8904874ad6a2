// The cargo bot: sets a level up as the menu does, taps what a player taps and drives the tractor
// from goal to goal of the level with the game's own controls.
#include "app/autoplay/cargo_autoplay.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string_view>

#include <glm/geometric.hpp>

#include "app/autoplay/cargo_driver.h"
#include "app/autoplay/cargo_hands.h"
#include "app/autoplay/cargo_route.h"
#include "app/host.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/prefs.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_query.h"
#include "game/driving/direction_arrow.h"
#include "game/driving/game_play_handler.h"
#include "game/state/global_script.h"
#include "game/state/saved_keys.h"
#include "game/state/scene_names.h"
#include "game/state/tags.h"
#include "services/vehicle/trailer.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

namespace {

// The level whose workshop ends it (the rescue tow); a workshop met elsewhere is passed by.
constexpr int kRescueLevel = 3;
// The child of the chase camera rig that carries the direction arrow.
constexpr int kArrowChild = 1;
// A goal this near the point the direction arrow aims at is the one the arrow shows.
constexpr float kArrowMatchMetres = 15.0f;
// A jump of the tractor further than this in one frame is the game moving it, not driving.
constexpr float kSnapMetres = 1.0f;
constexpr double kTapRetrySeconds = 3.0;
constexpr double kGoalCheckSeconds = 1.0;
// At the goal with no contact for this long: drive through it again.
constexpr double kNoContactSeconds = 3.0;
// The route's remaining length must shrink by kProgressMetres within kProgressSeconds.
constexpr double kProgressSeconds = 20.0;
constexpr float kProgressMetres = 2.0f;
// Backing onto a drawbar: how far out the stage point lies (the first with free ground), how
// square to the drawbar the tractor must face there, the widest turn into it, its radius, and how
// many tries before the tractor drives straight in instead.
constexpr std::array<float, 4> kStageMetres{12.0f, 10.0f, 8.0f, 15.0f};
constexpr float kDockAlignDegrees = 35.0f;
constexpr float kStageReachMetres = 3.0f;
constexpr float kMaxTurnDegrees = 200.0f;
constexpr float kMinTurnRadius = 6.0f;
constexpr float kTurnRoom = 1.6f;
constexpr float kBackPastMetres = 0.3f;
constexpr float kStraightenMetres = 7.0f;
constexpr float kStraightenDegrees = 100.0f;
constexpr float kBackAnywayDegrees = 70.0f;
constexpr float kNoseRoomMetres = 4.0f;
constexpr int kDockTries = 4;
// Traffic: a body moving faster than this (and slower than a jump) is traffic; the tractor waits
// while one would come within kClearMetres of its nose (or tail, backing) in the next
// kWatchSeconds, and kClearSeconds after the last such one.
constexpr float kMovingMetresPerSecond = 0.5f;
constexpr float kTeleportMetresPerSecond = 60.0f;
constexpr float kWatchMetres = 45.0f;
constexpr float kWatchSeconds = 3.0f;
constexpr float kClearMetres = 4.5f;
constexpr double kClearSeconds = 0.5;
constexpr float kNoseMetres = 3.5f;
constexpr float kTailMetres = 1.5f;
constexpr float kCreepMetresPerSecond = 2.0f;

// The triggers the level scripts react to, in the order a level plays them. A hitch counts only
// while nothing is in tow; an attach point or cutscene trigger around it (kSnapRank) comes before
// it.
constexpr std::array<std::string_view, 7> kGoalTags{
    tags::kAccidentTractor, tags::kTrailer,  tags::kAttachTrigger, tags::kCargo1,
    tags::kCutsceneTrigger, tags::kWorkshop, tags::kUnload};

constexpr int kSnapRank = -1;
constexpr float kSnapMarginMetres = 2.0f;

bool isHitch(std::string_view tag) {
    return tag == tags::kTrailer || tag == tags::kAccidentTractor;
}

int goalRank(std::string_view tag) {
    for (std::size_t i = 0; i < kGoalTags.size(); ++i)
        if (kGoalTags[i] == tag) return static_cast<int>(i);
    return -1;
}

glm::vec2 ground(glm::vec3 p) {
    return {p.x, p.z};
}

std::string at(glm::vec2 p) {
    char text[48];
    std::snprintf(text, sizeof text, "(%.1f, %.1f)", p.x, p.y);
    return text;
}

// Whether a button's click is bound to one of these methods.
bool boundTo(const Button& button, std::initializer_list<std::string_view> methods) {
    for (const EventBinding& b : button.onClick.bindings)
        for (std::string_view m : methods)
            if (b.method == m) return true;
    return false;
}

}  // namespace

struct CargoSession::State {
    struct Goal {
        Handle<SceneObject> object;
        Handle<Collider> trigger;
        std::string tag;
        std::string path;
        glm::vec2 point{0.0f};
        int rank = 0;  // lower goes first
    };

    CargoAutoplayDef def;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<CargoHands> hands;
    CargoDriver driver;
    int level = 0;
    int tractor = 0;
    std::string problem;
    double started = 0.0;
    int coinsBefore = 0;

    std::optional<glm::vec2> lastPivot;
    double distance = 0.0;

    std::vector<Handle<Button>> skipButtons, okButtons;
    std::map<std::uint64_t, double> shownSince, tappedAt;

    // Backing onto a drawbar: out to a stage point on the line the drawbar points along, facing
    // away from it (turning there if the road arrives the other way), then back along that line.
    enum class Dock { Off, Stage, Back };

    std::optional<Goal> goal;
    Dock dock = Dock::Off;
    glm::vec2 dockOut{0.0f, 1.0f};  // the way the drawbar points, on the ground
    glm::vec2 dockStage{0.0f};
    int dockTries = 0;
    double nextGoalCheck = 0.0;
    double arrivedAt = -1.0;
    int throughAgain = 0;
    float bestRemaining = 1e30f;
    double bestRemainingAt = 0.0;
    std::vector<CargoLeg> legs;
    std::string doing;  // what the bot is doing now, for a report of where it stopped

    struct Mover {
        glm::vec2 at, velocity;
    };
    std::map<std::uint64_t, glm::vec2> lastSeen;  // every other body, last frame
    std::vector<Mover> movers;                    // those that moved
    bool yielding = false;
    double clearSince = -1.0;

    // The level scripts' triggers still waiting to be met.
    struct LiveTrigger {
        Handle<Collider> trigger;
        std::string tag, path;
    };
    std::vector<LiveTrigger> live;
    bool liveKnown = false;

    explicit State(const CargoAutoplayDef& d) : def(d) {}

    World& world() { return host->world(); }
    double now() { return world().time().time - started; }

    void trace(const std::string& line) {
        if (!def.trace) return;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%7.2f s  ", now());
        *def.trace << "[level " << level << " tractor " << tractor << "] " << stamp << line << "\n";
    }

    GamePlayHandler* handler() { return GamePlayHandler::Instance.get(); }

    SceneObject* tractorObject() {
        GamePlayHandler* g = handler();
        SceneObject* all = g ? g->Tractors.get() : nullptr;
        if (!all || tractor < 0 || tractor >= all->childCount()) return nullptr;
        return &all->child(tractor);
    }

    Slider* lever() {
        GamePlayHandler* g = handler();
        return g ? g->FSlider.get() : nullptr;
    }

    bool won() {
        GamePlayHandler* g = handler();
        SceneObject* panel = g ? g->levelCompletePanel.get() : nullptr;
        return panel && panel->activeInHierarchy();
    }

    // ---- what the bot sees ----

    glm::vec2 rearAxle(const SceneObject& tractorObj) {
        const auto* vc = tractorObj.getComponent<VehicleController>();
        const SceneObject* l = vc ? vc->rearLeftWheel.get() : nullptr;
        const SceneObject* r = vc ? vc->rearRightWheel.get() : nullptr;
        if (!l || !r) return ground(tractorObj.transform().position());
        return ground((l->transform().position() + r->transform().position()) * 0.5f);
    }

    VehicleState vehicleState(SceneObject& tractorObj) {
        VehicleState v;
        auto& vc = tractorObj.requireComponent<VehicleController>();
        v.rearAxle = rearAxle(tractorObj);
        glm::vec2 heading = ground(tractorObj.transform().forward());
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
        const float high = std::clamp(vc.highSpeedSteerAngle, 1.0f, low);
        const float t = std::clamp(vc.speedKmh() / std::max(1.0f, vc.maxSpeedKmh), 0.0f, 1.0f);
        v.steerLockDegrees = low + (high - low) * t;
        v.maxSpeedKmh = vc.maxSpeedKmh;
        v.towing = towing(tractorObj);
        return v;
    }

    static bool towing(const SceneObject& tractorObj) {
        for (const Trailer* t : tractorObj.getComponentsInChildren<Trailer>())
            if (t->isActiveAndEnabled()) return true;
        return false;
    }

    bool drivable() {
        GamePlayHandler* g = handler();
        SceneObject* t = tractorObject();
        if (!g || !t || !t->activeInHierarchy()) return false;
        SceneObject* canvas = g->RccKaCanvas.get();
        Slider* l = lever();
        if (!canvas || !canvas->activeInHierarchy() || !l || !l->isUsable()) return false;
        if (!l->screenPointFor(l->value())) return false;
        const auto* vc = t->getComponent<VehicleController>();
        const auto* body = t->getComponent<Rigidbody>();
        return vc && body && vc->canControl && !body->isKinematic;
    }

    void observe() {
        SceneObject* t = tractorObject();
        if (!t || !t->activeInHierarchy()) return;
        const glm::vec2 p = ground(t->transform().position());
        if (lastPivot) {
            const float d = glm::distance(p, *lastPivot);
            if (d < kSnapMetres) distance += d;
        }
        lastPivot = p;
    }

    // ---- buttons ----

    void findButtons() {
        skipButtons.clear();
        okButtons.clear();
        for (SceneObject* o : world().allObjects(true))
            for (Button* b : o->getComponents<Button>()) {
                if (boundTo(*b, {"offCutSeen", "miniOff", "cutseentwo", "adsshowonskip"}))
                    skipButtons.emplace_back(b);
                if (boundTo(*b, {"Ok_Objectives"})) okButtons.emplace_back(b);
            }
    }

    // The screen point of the first of these buttons a player sees and can press.
    std::optional<std::pair<Button*, glm::vec2>> shown(const std::vector<Handle<Button>>& buttons) {
        for (const Handle<Button>& h : buttons) {
            Button* b = h.get();
            if (!b || !b->isUsable() || !b->object().activeInHierarchy()) {
                if (b) shownSince.erase(b->id());
                continue;
            }
            if (auto p = uiScreenPointOf(b->object())) return std::make_pair(b, *p);
            shownSince.erase(b->id());
        }
        return std::nullopt;
    }

    // Taps a shown button once it has been on the screen `after` seconds, and again each
    // kTapRetrySeconds while it stays.
    void tapWhenDue(Button& b, glm::vec2 p, double after, const char* what) {
        const double t = now();
        auto [since, fresh] = shownSince.try_emplace(b.id(), t);
        if (fresh) trace(std::string(what) + " shows: " + b.object().path());
        if (t - since->second < after) return;
        auto last = tappedAt.find(b.id());
        if (last != tappedAt.end() && t - last->second < kTapRetrySeconds &&
            last->second >= since->second)
            return;
        if (hands->tap(p)) {
            tappedAt[b.id()] = t;
            trace("tap " + b.object().path());
        }
    }

    // Skips or confirms what the screen shows; true when the bot is busy with a button.
    bool handleButtons() {
        if (auto skip = shown(skipButtons)) {
            doing = "watching a cutscene";
            if (def.skipCutscenes)
                tapWhenDue(*skip->first, skip->second, def.watchSeconds, "skip button");
            return true;
        }
        if (auto ok = shown(okButtons)) {
            doing = "reading the objectives";
            tapWhenDue(*ok->first, ok->second, def.readSeconds, "objectives");
            return true;
        }
        return false;
    }

    // ---- goals ----

    bool stillThere(const Goal& g) {
        SceneObject* o = g.object.get();
        Collider* c = g.trigger.get();
        return o && c && o->activeInHierarchy() && c->isActiveAndEnabled() && c->isTrigger &&
               o->tag() == g.tag;
    }

    std::optional<glm::vec2> arrowAim() {
        GamePlayHandler* g = handler();
        SceneObject* rig = g ? g->rcc_Camera.get() : nullptr;
        if (!rig || rig->childCount() <= kArrowChild) return std::nullopt;
        const auto* arrow = rig->child(kArrowChild).getComponent<DirectionArrow>();
        const Transform* target = arrow ? arrow->target.get() : nullptr;
        if (!target) return std::nullopt;
        return ground(target->position());
    }

    std::vector<Goal> candidates(SceneObject& tractorObj) {
        std::vector<Goal> out;
        const bool inTow = towing(tractorObj);
        for (Collider* c : world().findObjectsOfType<Collider>()) {
            if (!c->isTrigger || !c->isActiveAndEnabled()) continue;
            SceneObject& o = c->object();
            if (&o == &tractorObj || o.isDescendantOf(tractorObj)) continue;
            const std::string& tag = o.tag();
            if (goalRank(tag) < 0) continue;
            if (isHitch(tag) && inTow) continue;
            if (tag == tags::kWorkshop && level != kRescueLevel) continue;
            Goal g{o.handle(),
                   Handle<Collider>(c),
                   tag,
                   o.path(),
                   ground(c->transform().transformPoint(c->center)),
                   goalRank(tag)};
            out.push_back(std::move(g));
        }
        // An attach point or cutscene trigger around a hitch parks the tractor where it stands
        // hitched: it comes first, and the hitch follows from there.
        for (Goal& snap : out) {
            if (snap.tag != tags::kAttachTrigger && snap.tag != tags::kCutsceneTrigger) continue;
            const auto* box = dynamic_cast<const BoxCollider*>(snap.trigger.get());
            if (!box) continue;
            for (const Goal& hitch : out) {
                if (!isHitch(hitch.tag)) continue;
                const Collider* h = hitch.trigger.get();
                const glm::vec3 local = box->transform().inverseTransformPoint(
                                            h->transform().transformPoint(h->center)) -
                                        box->center;
                if (std::fabs(local.x) <= box->size.x * 0.5f + kSnapMarginMetres &&
                    std::fabs(local.z) <= box->size.z * 0.5f + kSnapMarginMetres)
                    snap.rank = kSnapRank;
            }
        }
        return out;
    }

    // The next goal: the one the direction arrow points at, else the first in the scripts'
    // order, nearest first.
    std::optional<Goal> chooseGoal(SceneObject& tractorObj) {
        std::vector<Goal> all = candidates(tractorObj);
        if (all.empty()) return std::nullopt;
        const glm::vec2 here = rearAxle(tractorObj);
        const Goal* best = nullptr;
        if (std::optional<glm::vec2> aim = arrowAim()) {
            float nearest = kArrowMatchMetres;
            for (const Goal& g : all)
                if (float d = glm::distance(g.point, *aim); d < nearest) {
                    nearest = d;
                    best = &g;
                }
            // The arrow only picks among goals of the first rank present: it may still point at
            // the last goal while an earlier one waits.
            if (best) {
                int first = best->rank;
                for (const Goal& g : all) first = std::min(first, g.rank);
                if (best->rank != first) best = nullptr;
            }
        }
        if (!best)
            for (const Goal& g : all) {
                if (!best) {
                    best = &g;
                    continue;
                }
                const int rg = g.rank, rb = best->rank;
                if (rg < rb ||
                    (rg == rb && glm::distance(g.point, here) < glm::distance(best->point, here)))
                    best = &g;
            }
        return *best;
    }

    // ---- driving ----

    void planTo(SceneObject& tractorObj, glm::vec2 to, const char* why) {
        DriveMap map = DriveMap::fromScene(world(), &tractorObj);
        const glm::vec2 from = rearAxle(tractorObj);
        std::optional<Route> route = map.plan(from, to);
        if (!route) {
            trace(std::string("no route from ") + at(from) + " to " + at(to) + ": straight on");
            route = Route{{from, to}};
        }
        trace(std::string("route (") + why + ") from " + at(from) + " to " + at(to) + ": " +
              std::to_string(route->points.size()) + " points, " +
              std::to_string(static_cast<int>(route->lengthMetres())) + " m");
        driver.follow(std::move(*route));
        bestRemaining = driver.remainingMetres();
        bestRemainingAt = now();
        arrivedAt = -1.0;
    }

    // One frame of driving towards `to`: the hands get the driver's command.
    void driveFrame(SceneObject& tractorObj) {
        const VehicleState v = vehicleState(tractorObj);
        const bool yield = trafficInTheWay(v);
        if (yield != yielding) trace(yield ? "traffic in the way: waiting" : "the way is clear");
        yielding = yield;
        const DriveCommand cmd = driver.step(v, host->frameSeconds(), yield);
        hands->lever(lever(), cmd.lever);
        hands->steer(cmd.steer);
    }

    // ---- traffic ----

    // Notes where every other body is and which of them move (road traffic), once a frame.
    void watchTraffic(const SceneObject& tractorObj) {
        const double dt = world().time().deltaTime;
        if (!(dt > 0.0)) return;
        std::map<std::uint64_t, glm::vec2> seen;
        movers.clear();
        for (Rigidbody* b : world().findObjectsOfType<Rigidbody>()) {
            const SceneObject& o = b->object();
            if (!o.activeInHierarchy() || &o == &tractorObj || o.isDescendantOf(tractorObj))
                continue;
            const glm::vec2 p = ground(o.transform().position());
            seen[o.id()] = p;
            auto last = lastSeen.find(o.id());
            if (last == lastSeen.end()) continue;
            const glm::vec2 velocity = (p - last->second) / static_cast<float>(dt);
            const float speed = glm::length(velocity);
            if (speed > kMovingMetresPerSecond && speed < kTeleportMetresPerSecond)
                movers.push_back({p, velocity});
        }
        lastSeen = std::move(seen);
    }

    // Whether something moving will be where the tractor is about to be, in front of it: then
    // the tractor waits for it to pass. What comes from behind is left to the route (the verge).
    bool trafficInTheWay(const VehicleState& v) {
        const glm::vec2 way = driver.reversing() ? -v.heading : v.heading;
        const glm::vec2 front = v.rearAxle + way * (driver.reversing() ? kTailMetres : kNoseMetres);
        const float speed = std::max(kCreepMetresPerSecond, std::fabs(v.forwardSpeedKmh) / 3.6f);
        bool threat = false;
        for (const Mover& m : movers) {
            if (glm::distance(m.at, front) > kWatchMetres) continue;
            if (glm::dot(m.at - v.rearAxle, way) < 0.0f) continue;  // behind
            for (float t = 0.0f; t <= kWatchSeconds && !threat; t += 0.25f)
                threat =
                    glm::distance(front + way * (speed * t), m.at + m.velocity * t) < kClearMetres;
        }
        if (threat) clearSince = -1.0;
        if (!threat && yielding) {
            if (clearSince < 0.0) clearSince = now();
            threat = now() - clearSince < kClearSeconds;
        }
        return threat;
    }

    // Whether the route's remaining length has not shrunk for a while.
    bool stalled() {
        const float remaining = driver.remainingMetres();
        if (remaining < bestRemaining - kProgressMetres) {
            bestRemaining = remaining;
            bestRemainingAt = now();
        }
        return now() - bestRemainingAt > kProgressSeconds;
    }

    // Keeps the route fresh: after a back-off, off the route, or no progress for a while.
    void keepRoute(SceneObject& tractorObj, glm::vec2 to) {
        if (!driver.hasRoute()) return planTo(tractorObj, to, "new goal");
        if (driver.wantsNewRoute()) return planTo(tractorObj, to, "back on the road");
        if (stalled()) planTo(tractorObj, to, "no progress");
    }

    // ---- backing onto a drawbar ----

    void startDock(SceneObject& tractorObj) {
        const SceneObject* trigger = goal->object.get();
        const SceneObject* towed = trigger ? trigger->parent() : nullptr;
        glm::vec2 out = towed ? goal->point - ground(towed->transform().position()) : glm::vec2(0);
        if (glm::length(out) < 0.1f && towed) out = ground(towed->transform().forward());
        if (glm::length(out) < 0.1f) {
            dock = Dock::Off;
            return;
        }
        dockOut = glm::normalize(out);
        dock = Dock::Stage;
        dockTries = 0;
        driver = CargoDriver();
        (void)tractorObj;
    }

    // Plans the way out to the stage point, arriving there facing away from the drawbar.
    void planDock(SceneObject& tractorObj) {
        const VehicleState v = vehicleState(tractorObj);
        DriveMap map = DriveMap::fromScene(world(), &tractorObj);
        const glm::vec2 from = v.rearAxle, tongue = goal->point;
        // The first stage point with room for the tractor's nose beyond it.
        float stage = kStageMetres[0];
        for (float s : kStageMetres)
            if (!map.blocked(tongue + dockOut * s) &&
                !map.blocked(tongue + dockOut * (s + kNoseRoomMetres))) {
                stage = s;
                break;
            }
        dockStage = tongue + dockOut * stage;
        std::optional<Route> direct = map.plan(from, dockStage);
        if (!direct) direct = Route{{from, dockStage}};
        bestRemainingAt = now();
        bestRemaining = 1e30f;
        const glm::vec2 arriving = lastLeg(*direct, v.heading);
        if (glm::dot(arriving, dockOut) > std::cos(glm::radians(kDockAlignDegrees))) {
            trace("dock: out to " + at(dockStage) + ", arriving facing away");
            return driver.follow(std::move(*direct));
        }
        // Arriving the wrong way: the route ends at a point from which a turn of radius R ends at
        // the stage point facing away, on whichever side has room.
        const float radius = turnRadius(tractorObj, v);
        const int firstSide = angleTo(arriving, dockOut) >= 0.0f ? 1 : -1;
        for (int side : {firstSide, -firstSide}) {
            std::optional<std::vector<glm::vec2>> arc = turnInto(map, from, arriving, side, radius);
            if (!arc) continue;
            std::optional<Route> toTurn = map.plan(from, arc->front());
            if (!toTurn) continue;
            // Once more with the heading the route really arrives with.
            if (auto again = turnInto(map, from, lastLeg(*toTurn, v.heading), side, radius))
                if (auto toAgain = map.plan(from, again->front())) {
                    arc = again;
                    toTurn = toAgain;
                }
            Route route = std::move(*toTurn);
            route.points.insert(route.points.end(), arc->begin() + 1, arc->end());
            // On a little way past it where there is room, so that the tractor comes out of the
            // turn square.
            if (!map.blocked(dockStage + dockOut * (kStraightenMetres + kNoseRoomMetres)))
                route.points.push_back(dockStage + dockOut * kStraightenMetres);
            trace("dock: out to " + at(dockStage) + " turning " + (side > 0 ? "right" : "left") +
                  " from " + at(arc->front()));
            return driver.follow(std::move(route));
        }
        trace("dock: out to " + at(dockStage) + " (no room to turn there)");
        driver.follow(std::move(*direct));
    }

    // The points of a turn of radius r that ends at the stage point facing away from the drawbar,
    // entered heading `heading`, turning right (side 1) or left (-1); nullopt when it sweeps more
    // than a half turn or crosses blocked ground.
    std::optional<std::vector<glm::vec2>> turnInto(const DriveMap& map, glm::vec2 from,
                                                   glm::vec2 heading, int side, float r) {
        const float a = angleTo(heading, dockOut);
        const float sweep = side > 0 ? (a >= 0.0f ? a : a + 360.0f) : (a <= 0.0f ? -a : 360.0f - a);
        if (sweep > kMaxTurnDegrees) return std::nullopt;
        const glm::vec2 right{heading.y, -heading.x};
        const glm::vec2 centre = right * (static_cast<float>(side) * r);
        std::vector<glm::vec2> rel;
        const int steps = std::max(2, static_cast<int>(std::ceil(sweep / 10.0f)));
        for (int i = 0; i <= steps; ++i)
            rel.push_back(centre + turned(-centre, static_cast<float>(side) * sweep * i / steps));
        const glm::vec2 start = dockStage - rel.back();
        std::vector<glm::vec2> points;
        for (glm::vec2 p : rel) {
            if (map.blocked(start + p)) return std::nullopt;
            points.push_back(start + p);
        }
        if (glm::distance(start, from) < r) return std::nullopt;  // no room to line up first
        return points;
    }

    static glm::vec2 lastLeg(const Route& r, glm::vec2 fallback) {
        for (std::size_t i = r.points.size(); i >= 2; --i) {
            const glm::vec2 d = r.points[i - 1] - r.points[i - 2];
            if (glm::length(d) > 0.5f) return glm::normalize(d);
        }
        return fallback;
    }

    // Clockwise (seen from above) by `degrees`.
    static glm::vec2 turned(glm::vec2 v, float degrees) {
        const float c = std::cos(glm::radians(degrees)), s = std::sin(glm::radians(degrees));
        return {v.x * c + v.y * s, -v.x * s + v.y * c};
    }

    // Signed angle from a to b, degrees, positive clockwise seen from above.
    static float angleTo(glm::vec2 a, glm::vec2 b) {
        return glm::degrees(std::atan2(-(a.x * b.y - a.y * b.x), glm::dot(a, b)));
    }

    // A comfortable turning radius for the tractor at low speed, metres.
    static float turnRadius(const SceneObject& tractorObj, const VehicleState& v) {
        const auto& vc = tractorObj.requireComponent<VehicleController>();
        const float lock = glm::radians(std::clamp(vc.steerAngle, 10.0f, 60.0f));
        return std::max(kMinTurnRadius, kTurnRoom * v.wheelbaseMetres / std::tan(lock));
    }

    void startBack(SceneObject& tractorObj) {
        const glm::vec2 from = rearAxle(tractorObj);
        trace("dock: backing onto the drawbar at " + at(goal->point));
        driver.follow(Route{{from, goal->point + dockOut * kBackPastMetres}}, true);
        dock = Dock::Back;
        bestRemaining = 1e30f;
        bestRemainingAt = now();
        arrivedAt = -1.0;
    }

    void driveDock(SceneObject& tractorObj) {
        if (dock == Dock::Stage) {
            if (!driver.hasRoute() || driver.wantsNewRoute() || stalled()) planDock(tractorObj);
            const VehicleState v = vehicleState(tractorObj);
            const glm::vec2 end = driver.route().points.back();
            if (driver.arrived() || glm::distance(v.rearAxle, end) < kStageReachMetres) {
                const float off = std::fabs(angleTo(v.heading, dockOut));
                const glm::vec2 onward = dockStage + dockOut * kStraightenMetres;
                const bool room = !DriveMap::fromScene(world(), &tractorObj)
                                       .blocked(onward + dockOut * kNoseRoomMetres);
                if (off < kDockAlignDegrees || (off < kBackAnywayDegrees && !room)) {
                    startBack(tractorObj);
                } else if (off < kStraightenDegrees && room &&
                           glm::distance(end, dockStage) < kStageReachMetres) {
                    // Half round: on along the line squares the tractor up.
                    trace("dock: straightening out along the drawbar's line");
                    driver.follow(Route{{v.rearAxle, onward}});
                } else {
                    ++dockTries;
                    trace("dock: at the stage point facing the wrong way (" +
                          std::to_string(dockTries) + ")");
                    planDock(tractorObj);
                }
            }
        } else {
            if (driver.arrived() && arrivedAt < 0.0) arrivedAt = now();
            const bool noContact = arrivedAt >= 0.0 && now() - arrivedAt > kNoContactSeconds;
            if (driver.wantsNewRoute() || stalled() || noContact) {
                ++dockTries;
                trace("dock: no hitch while backing (" + std::to_string(dockTries) + ")");
                dock = Dock::Stage;
                planDock(tractorObj);
            }
        }
        if (dockTries > kDockTries) {
            trace("dock: giving up backing; straight into the hitch");
            dock = Dock::Off;
            driver = CargoDriver();
        }
        driveFrame(tractorObj);
    }

    // Notes the level's triggers the game consumed since the last frame (deactivated, renamed or
    // made solid), as legs in the order met. Two in one frame go in the order the scripts play
    // them: a parking trigger before the hitch it parks at, a hitch before the rest.
    void watchTriggers(const SceneObject& tractorObj) {
        std::vector<LiveTrigger> seen;
        for (Collider* c : world().findObjectsOfType<Collider>()) {
            if (!c->isTrigger || !c->isActiveAndEnabled()) continue;
            const SceneObject& o = c->object();
            if (goalRank(o.tag()) < 0 || &o == &tractorObj || o.isDescendantOf(tractorObj))
                continue;
            seen.push_back({Handle<Collider>(c), o.tag(), o.path()});
        }
        if (liveKnown) {
            std::vector<const LiveTrigger*> gone;
            for (const LiveTrigger& l : live)
                if (std::none_of(seen.begin(), seen.end(), [&](const LiveTrigger& n) {
                        return n.trigger == l.trigger && n.tag == l.tag;
                    }))
                    gone.push_back(&l);
            auto order = [](const std::string& tag) {
                if (tag == tags::kAttachTrigger || tag == tags::kCutsceneTrigger) return 0;
                return isHitch(tag) ? 1 : 2 + goalRank(tag);
            };
            std::stable_sort(gone.begin(), gone.end(), [&](const auto* a, const auto* b) {
                return order(a->tag) < order(b->tag);
            });
            for (const LiveTrigger* l : gone) {
                legs.push_back({l->tag, l->path, now(), distance});
                char line[200];
                std::snprintf(line, sizeof line, "met %s %s after %.0f m", l->tag.c_str(),
                              l->path.c_str(), distance);
                trace(line);
            }
        }
        live = std::move(seen);
        liveKnown = true;
    }

    void playFrame() {
        SceneObject* t = tractorObject();
        Slider* l = lever();
        // The goal is kept until the game consumes it.
        if (goal && !stillThere(*goal)) {
            goal.reset();
            dock = Dock::Off;
            driver = CargoDriver();
        }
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
            if (next && (!goal || next->object != goal->object)) {
                trace("goal: " + next->tag + " " + next->path + " at " + at(next->point));
                goal = next;
                driver = CargoDriver();
                throughAgain = 0;
                dock = Dock::Off;
                if (isHitch(goal->tag)) startDock(*t);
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
            return driveDock(*t);
        }
        keepRoute(*t, goal->point);
        if (driver.arrived()) {
            if (arrivedAt < 0.0) arrivedAt = now();
            if (now() - arrivedAt > kNoContactSeconds) {
                // At the goal and nothing happened: drive through it once more, further on.
                ++throughAgain;
                const glm::vec2 from = rearAxle(*t);
                glm::vec2 way = goal->point - from;
                if (glm::length(way) < 0.5f) way = vehicleState(*t).heading;
                const glm::vec2 beyond = goal->point + glm::normalize(way) * 6.0f;
                trace("no contact at the goal: through it again (" + std::to_string(throughAgain) +
                      ")");
                driver.follow(Route{{from, goal->point, beyond}});
                arrivedAt = -1.0;
            }
        }
        driveFrame(*t);
    }

    std::string where() {
        SceneObject* t = tractorObject();
        std::string text = doing.empty() ? "" : doing;
        if (t) text += (text.empty() ? "" : ", ") + std::string("tractor at ") + at(rearAxle(*t));
        if (driver.backOffs() > 0)
            text += ", backed off " + std::to_string(driver.backOffs()) + "x";
        return text;
    }

    void step() {
        hands->frame();
        observe();
        if (SceneObject* t = tractorObject()) {
            watchTraffic(*t);
            watchTriggers(*t);
        }
    }
};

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
    prefs().setInt(keys::kCargoLevels, std::max(prefs().getInt(keys::kCargoLevels), level));
    prefs().setInt(keys::kSelectedTractor, tractor);
    prefs().setInt(keys::tractorPurchased(tractor), 1);
    GlobalScript::selectedTractor = tractor;
    GlobalScript::selectedLevel = level;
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

std::string CargoSession::driveTo(glm::vec2 goal, double seconds, float withinMetres) {
    State& s = *s_;
    const double until = s.now() + seconds;
    s.driver = CargoDriver();
    while (true) {
        SceneObject* t = s.tractorObject();
        if (!t) return "no tractor";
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
    r.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return r;
}

}  // namespace furrow
