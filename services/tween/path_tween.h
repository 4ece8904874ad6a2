#pragma once
// PathTween: a path tween laid out in the scene. While its object is active it moves the object
// through its waypoints (played when enabled if autoPlay is set, or by Play), and raises
// onWaypoint (with the waypoint's index: 0 is where it started, the listed points 1..n) and
// onComplete. Deactivating the object ends the tween.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "services/tween/tween_service.h"

namespace furrow {

class PathTween : public Component {
public:
    // ---- scene fields ----
    std::vector<glm::vec3> waypoints;  // world positions (or local, with local set)
    float duration = 1.0f;             // seconds per pass
    std::string ease = "linear";       // a tween ease name ("linear", "inOutQuad", ...)
    int loops = 1;                     // passes; -1 forever
    bool yoyo = false;                 // every second pass runs back
    bool orientToPath = false;
    bool local = false;
    bool unscaledTime = false;
    bool autoPlay = true;
    Event onWaypoint;  // passes the waypoint index
    Event onComplete;

    // Plays from the start (ending a run in progress). Throws SceneError (scene.bad-value) for an
    // unknown ease and (scene.missing-entry) for an empty waypoint list.
    void Play();
    // Ends the run quietly.
    void Kill();
    bool isPlaying() const;
    // The last waypoint reached in this run, or -1.
    int lastWaypoint() const { return lastWaypoint_; }

    void onEnable() override;
    void onDisable() override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<PathTween>& type);

private:
    TweenId id_;
    int lastWaypoint_ = -1;
};

}  // namespace furrow
