#pragma once
// PathFollower: while enabled, drives its object along a route of waypoints at a set speed,
// turning toward the way it goes, and stops at the last waypoint (or loops). It moves the
// transform directly in the physics tick (game time), so a kinematic body follows it and reports
// the contacts it meets. The scene keeps it disabled until something hands the object over.
//
// The route is `waypoints` when that list is not empty, otherwise the children of `route`, in
// order; a prefab that cannot reference its scene names the route object in `routeName` instead.
// Following starts toward the first waypoint the first time the follower is enabled (or, with
// `joinAlongAxis`, straight along the object's own axis onto the route and on along it from
// there); disabling pauses it, enabling again resumes; Restart starts over from the first
// waypoint.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace furrow {

class PathFollower : public Component {
public:
    // ---- scene fields ----
    Handle<SceneObject> route;  // an object whose children are the waypoints
    // When route is none and waypoints is empty: the name (or path) of the route object, found
    // among the active objects the first time the follower moves.
    std::string routeName;
    std::vector<Handle<SceneObject>> waypoints;  // or the waypoints themselves
    float speed = 5.0f;                          // world units per second of game time
    float rotationSpeed = 360.0f;                // degrees per second; 0 faces the way at once
    bool faceAlongPath = true;                   // turn toward the direction of travel
    bool loop = false;                           // after the last waypoint go on to the first
    // Instead of heading for the first waypoint, join the route where the line of the object's
    // forward axis (ahead or behind it) first crosses it, as it stands when it first moves, and
    // go on along the route from there; when the line crosses no segment, at the route's point
    // nearest to the object. On the way to a crossing it keeps its facing (a vehicle leaving a
    // yard drives, or backs, straight out onto the ring road) and turns once on the route.
    bool joinAlongAxis = false;
    Event onReachedEnd;  // raised once when the last waypoint is reached (not looping)

    // ---- state ----
    // The waypoint it is heading to (index in the route).
    int currentWaypoint() const { return next_; }
    // Whether it arrived at the last waypoint (and stopped there).
    bool reachedEnd() const { return reachedEnd_; }
    // Distance travelled along the route since the start (world units).
    float distanceTravelled() const { return travelled_; }

    // Starts over toward the first waypoint (clears reachedEnd; no joining).
    void Restart();

    // The waypoint positions in order (world space); dead waypoints are skipped.
    std::vector<glm::vec3> routePoints() const;

    void fixedUpdate() override;

    static void bind(TypeBuilder<PathFollower>& type);

private:
    void turnToward(glm::vec3 direction, float dt);
    void resolveRouteName();
    void joinRoute(const std::vector<glm::vec3>& points);

    bool started_ = false;       // it has moved once: the route was joined
    bool joining_ = false;       // heading for joinPoint_ before waypoint next_
    bool joinStraight_ = false;  // joinPoint_ lies on the object's axis: no turning until there
    glm::vec3 joinPoint_{0.0f};
    int next_ = 0;
    bool reachedEnd_ = false;
    float travelled_ = 0.0f;
};

}  // namespace furrow
