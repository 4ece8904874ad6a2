// The cargo bot: backing onto a drawbar where no trigger parks the tractor at a hitch, so that the
// trailer hangs behind it.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "app/autoplay/cargo_session.h"
#include "engine/core/object.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

using namespace cargo_detail;

namespace {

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

// The way the route runs into its end.
glm::vec2 lastLeg(const Route& r, glm::vec2 fallback) {
    for (std::size_t i = r.points.size(); i >= 2; --i) {
        const glm::vec2 d = r.points[i - 1] - r.points[i - 2];
        if (glm::length(d) > 0.5f) return glm::normalize(d);
    }
    return fallback;
}

// Clockwise (seen from above) by `degrees`.
glm::vec2 turned(glm::vec2 v, float degrees) {
    const float c = std::cos(glm::radians(degrees)), s = std::sin(glm::radians(degrees));
    return {v.x * c + v.y * s, -v.x * s + v.y * c};
}

// Signed angle from a to b, degrees, positive clockwise seen from above.
float angleTo(glm::vec2 a, glm::vec2 b) {
    return glm::degrees(std::atan2(-(a.x * b.y - a.y * b.x), glm::dot(a, b)));
}

// A comfortable turning radius for the tractor at low speed, metres.
float turnRadius(const SceneObject& tractorObj, const VehicleState& v) {
    const auto& vc = tractorObj.requireComponent<VehicleController>();
    const float lock = glm::radians(std::clamp(vc.steerAngle, 10.0f, 60.0f));
    return std::max(kMinTurnRadius, kTurnRoom * v.wheelbaseMetres / std::tan(lock));
}

}  // namespace

void CargoSession::State::startDock() {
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
}

void CargoSession::State::planDock(SceneObject& tractorObj) {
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

std::optional<std::vector<glm::vec2>> CargoSession::State::turnInto(const DriveMap& map,
                                                                    glm::vec2 from,
                                                                    glm::vec2 heading, int side,
                                                                    float r) {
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

void CargoSession::State::startBack(SceneObject& tractorObj) {
    const glm::vec2 from = rearAxle(tractorObj);
    trace("dock: backing onto the drawbar at " + at(goal->point));
    driver.follow(Route{{from, goal->point + dockOut * kBackPastMetres}}, true);
    dock = Dock::Back;
    bestRemaining = 1e30f;
    bestRemainingAt = now();
    arrivedAt = -1.0;
}

void CargoSession::State::driveDock(SceneObject& tractorObj) {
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

}  // namespace furrow
