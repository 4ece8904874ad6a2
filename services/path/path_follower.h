#pragma once
// PathFollower: while enabled, drives its object along a route of waypoints at a set speed,
// turning toward the way it goes, and stops at the last waypoint (or loops). It moves the
// transform directly in the physics tick (game time), so a kinematic body follows it and reports
// the contacts it meets. The scene keeps it disabled until something hands the object over.
//
// The route is `waypoints` when that list is not empty, otherwise the children of `route`, in
// order. Following starts toward the first waypoint the first time the follower is enabled;
// disabling pauses it, enabling again resumes; Restart starts over from the first waypoint.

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
    Handle<SceneObject> route;                   // an object whose children are the waypoints
    std::vector<Handle<SceneObject>> waypoints;  // or the waypoints themselves
    float speed = 5.0f;                          // world units per second of game time
    float rotationSpeed = 360.0f;                // degrees per second; 0 faces the way at once
    bool faceAlongPath = true;                   // turn toward the direction of travel
    bool loop = false;                           // after the last waypoint go on to the first
    Event onReachedEnd;  // raised once when the last waypoint is reached (not looping)

    // ---- state ----
    // The waypoint it is heading to (index in the route).
    int currentWaypoint() const { return next_; }
    // Whether it arrived at the last waypoint (and stopped there).
    bool reachedEnd() const { return reachedEnd_; }
    // Distance travelled along the route since the start (world units).
    float distanceTravelled() const { return travelled_; }

    // Starts over toward the first waypoint (clears reachedEnd).
    void Restart();

    // The waypoint positions in order (world space); dead waypoints are skipped.
    std::vector<glm::vec3> routePoints() const;

    void fixedUpdate() override;

private:
    void turnToward(glm::vec3 direction, float dt);

    int next_ = 0;
    bool reachedEnd_ = false;
    float travelled_ = 0.0f;
};

}  // namespace furrow
