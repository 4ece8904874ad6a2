// PathFollower: moves and turns its object along a route in physics ticks.
#include "services/path/path_follower.h"

#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

// Carries an object along a list of points by spending a distance budget, speed times tick length,
// in each physics tick. fixedUpdate reads the point positions afresh, picks the target (the join
// point first, if there is one, then points[next_]), writes the new position, turns through
// turnToward and raises the end event last. joinRoute may choose where the route is entered; it
// runs at most once, on the first tick that finds points. Restart and fixedUpdate share the
// progress flags, so a change to one has to fit the other.
void PathFollower::bind(TypeBuilder<PathFollower>& type) {
    type FURROW_FIELDS(PathFollower, route, routeName, waypoints, speed, rotationSpeed,
                       faceAlongPath, loop, joinAlongAxis, onReachedEnd);
    type.property("reachedEnd", [](const PathFollower& p) { return p.reachedEnd(); })
        .property("currentWaypoint", [](const PathFollower& p) { return p.currentWaypoint(); })
        .property("distanceTravelled", [](const PathFollower& p) { return p.distanceTravelled(); });
    type FURROW_OPS(PathFollower, Restart);
    type.needs([](const PathFollower& p, Needs& n) {
        // Waypoints listed: each must be set (the route is not used).
        if (!p.waypoints.empty()) return requireSet(p.waypoints, "waypoints", n);
        // A route found by name is looked up in the running scene, not here.
        if (!p.route && !p.routeName.empty()) return;
        n.set(p.route, "route");
        if (SceneObject* r = p.route.get())
            if (r->childCount() == 0)
                n.problemAt(r->path(), "scene.need-child", "route", "at least 1 waypoint child",
                            "0 children");
    });
}

namespace {
// A leg no longer than this gives no heading, since dividing by a length near zero would yield a
// meaningless direction.
constexpr float kArrived = 1e-5f;

// How close the axis line must pass a segment to count as crossing it (world units).
constexpr float kCrossing = 0.01f;

// The point of segment a-b nearest to p.
glm::vec3 nearestOnSegment(glm::vec3 a, glm::vec3 b, glm::vec3 p) {
    glm::vec3 ab = b - a;
    float length2 = glm::dot(ab, ab);
    if (length2 <= 0.0f) return a;
    // t is the fraction of a-b at the foot of the perpendicular from p. With a = (0,0,0), b =
    // (10,0,0) and p = (4,3,0) it is 40/100 = 0.4, giving (4,0,0); p = (12,3,0) gives 1.2, clamped
    // to 1, which is b.
    float t = glm::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f);
    return a + ab * t;
}

struct Crossing {
    glm::vec3 point{0.0f};
    float along = 0.0f;  // signed distance from p along the axis
    float off = 0.0f;    // how far the axis passes from the point
};

// Where the line p + t * axis (axis of unit length) comes closest to segment a-b.
Crossing closestOnSegmentToLine(glm::vec3 p, glm::vec3 axis, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 e = b - a, w = p - a;
    const float dotAE = glm::dot(axis, e), lengthE2 = glm::dot(e, e);
    // This is the squared length of e times the squared sine of its angle to the axis, so it nears
    // zero as the two line up. With p at the origin, axis (0,0,1), a = (-2,0,5) and b = (6,0,5),
    // denom is 64, s is 16/64 = 0.25 and the point is (0,0,5).
    const float denom = lengthE2 - dotAE * dotAE;
    float s = 0.0f;
    if (lengthE2 > 0.0f && denom > 1e-6f * lengthE2) {
        s = glm::clamp((glm::dot(e, w) - glm::dot(axis, w) * dotAE) / denom, 0.0f, 1.0f);
    } else if (lengthE2 > 0.0f) {
        // Parallel: the segment point nearest to p.
        s = glm::clamp(glm::dot(-w, e) / lengthE2, 0.0f, 1.0f);
    }
    Crossing c;
    c.point = a + e * s;
    c.along = glm::dot(c.point - p, axis);
    c.off = glm::length(p + axis * c.along - c.point);
    return c;
}
}  // namespace

std::vector<glm::vec3> PathFollower::routePoints() const {
    std::vector<glm::vec3> out;
    // A filled list wins even when none of its objects is alive; the children of route are no
    // fallback then.
    if (!waypoints.empty()) {
        for (const Handle<SceneObject>& w : waypoints)
            if (SceneObject* o = w.get()) out.push_back(o->transform().position());
        return out;
    }
    if (SceneObject* r = route.get())
        for (SceneObject* c : r->children())
            if (!c->destroyPending()) out.push_back(c->transform().position());
    return out;
}

void PathFollower::Restart() {
    next_ = 0;
    reachedEnd_ = false;
    travelled_ = 0.0f;
    // Counting as started keeps the next tick from calling joinRoute, which could overwrite next_.
    started_ = true;
    joining_ = false;
}

void PathFollower::resolveRouteName() {
    // A name that is not found leaves route unset: the tick then has no points and throws, and the
    // next tick searches again.
    if (route || !waypoints.empty() || routeName.empty()) return;
    if (SceneObject* found = world().find(routeName)) route = found->handle();
}

void PathFollower::joinRoute(const std::vector<glm::vec3>& points) {
    const int count = static_cast<int>(points.size());
    // Four points make 4 segments when looping, the last running from point 3 back to point 0, and
    // 3 otherwise. A single point without loop makes none, so next_ stays as it was.
    const int segments = loop ? count : count - 1;
    const glm::vec3 from = transform().position();
    const glm::vec3 axis = transform().forward();
    float bestCrossing = -1.0f, bestNearest = -1.0f;
    glm::vec3 nearest{0.0f};
    int nearestEnd = 0;
    for (int i = 0; i < segments; ++i) {
        const int end = (i + 1) % count;
        const glm::vec3 a = points[static_cast<std::size_t>(i)];
        const glm::vec3 b = points[static_cast<std::size_t>(end)];
        const Crossing c = closestOnSegmentToLine(from, axis, a, b);
        // Distances compare by magnitude, so a crossing 3 units behind beats one 5 units ahead. On
        // an exact tie the earlier segment is kept.
        if (c.off <= kCrossing && (bestCrossing < 0.0f || std::fabs(c.along) < bestCrossing)) {
            bestCrossing = std::fabs(c.along);
            joinPoint_ = c.point;
            next_ = end;
        }
        const glm::vec3 q = nearestOnSegment(a, b, from);
        const float d = glm::length(q - from);
        if (bestNearest < 0.0f || d < bestNearest) {
            bestNearest = d;
            nearest = q;
            nearestEnd = end;
        }
    }
    if (segments <= 0) return;
    joining_ = true;
    joinStraight_ = bestCrossing >= 0.0f;
    if (joinStraight_) return;
    joinPoint_ = nearest;
    next_ = nearestEnd;
}

void PathFollower::fixedUpdate() {
    if (reachedEnd_) return;
    resolveRouteName();
    std::vector<glm::vec3> points = routePoints();
    if (points.empty())
        throw SceneError(errc::kMissingEntry,
                         "the route has no waypoints (set route to an object with children, fill "
                         "waypoints, or name the route object in routeName)");
    const int count = static_cast<int>(points.size());
    // The points are read anew each tick, so the list may have become shorter than next_ expects.
    if (next_ >= count) next_ = loop ? 0 : count - 1;
    if (!started_) {
        started_ = true;
        if (joinAlongAxis) joinRoute(points);
    }

    float dt = static_cast<float>(world().time().deltaTime);
    float budget = speed * dt;
    Transform& t = transform();
    glm::vec3 position = t.position();
    glm::vec3 heading{0.0f};
    // A loop whose waypoints all coincide would never use up the budget: stop after a few laps.
    for (int step = 0; budget > 0.0f && !reachedEnd_ && step < 4 * count + 5; ++step) {
        glm::vec3 target = joining_ ? joinPoint_ : points[static_cast<std::size_t>(next_)];
        glm::vec3 to = target - position;
        float distance = glm::length(to);
        if (distance > kArrived) heading = to / distance;
        // At speed 5 and a tick of 0.02 s the budget is 0.1. A waypoint 0.04 away is reached
        // exactly and the other 0.06 goes into the next leg, so corners cost no time.
        if (distance > budget) {
            position += heading * budget;
            travelled_ += budget;
            break;
        }
        position = target;
        budget -= distance;
        travelled_ += distance;
        // Arriving at the join point does not advance next_, because joinRoute has already set it
        // to the waypoint after that point.
        if (joining_) {
            joining_ = false;
            continue;
        }
        if (++next_ < count) continue;
        if (loop) {
            next_ = 0;
        } else {
            next_ = count - 1;
            reachedEnd_ = true;
        }
    }
    t.setPosition(position);
    const bool holdFacing = joining_ && joinStraight_;
    if (faceAlongPath && !holdFacing && glm::length(heading) > 0.5f) turnToward(heading, dt);
    // The pose and flags are final by now, so a handler can call Restart without its changes being
    // overwritten.
    if (reachedEnd_) onReachedEnd.invoke();
}

void PathFollower::turnToward(glm::vec3 direction, float dt) {
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    // A look rotation needs an up vector that is not parallel to the direction, so a nearly
    // vertical heading uses z instead.
    if (std::fabs(glm::dot(direction, up)) > 0.9999f) up = glm::vec3(0.0f, 0.0f, 1.0f);
    // quatLookAtLH looks along +z, the transform's forward.
    glm::quat goal = glm::quatLookAtLH(direction, up);
    Transform& t = transform();
    glm::quat now = t.rotation();
    // A quaternion and its negative are the same rotation, hence the absolute value; the fmin
    // below keeps rounding from pushing acos out of its domain.
    float cosHalf = std::fabs(glm::dot(now, goal));
    float angle = glm::degrees(2.0f * std::acos(std::fmin(1.0f, cosHalf)));
    float maxStep = rotationSpeed * dt;
    if (rotationSpeed <= 0.0f || angle <= maxStep) {
        t.setRotation(goal);
        return;
    }
    // For a turn of 90 degrees at 360 degrees per second and a tick of 0.02 s, maxStep is 7.2 and
    // the fraction 0.08. An angle of zero has already returned above, so this never divides by it.
    t.setRotation(glm::slerp(now, goal, maxStep / angle));
}

}  // namespace furrow
