// Registry entries of the path service.
#include "services/path/path_types.h"

#include "engine/core/registry.h"
#include "services/path/path_follower.h"

namespace furrow {

void registerPathTypes(Registry& reg) {
    reg.component<PathFollower>("PathFollower")
        .field("route", &PathFollower::route)
        .field("routeName", &PathFollower::routeName)
        .field("waypoints", &PathFollower::waypoints)
        .field("speed", &PathFollower::speed)
        .field("rotationSpeed", &PathFollower::rotationSpeed)
        .field("faceAlongPath", &PathFollower::faceAlongPath)
        .field("loop", &PathFollower::loop)
        .field("joinAlongAxis", &PathFollower::joinAlongAxis)
        .field("onReachedEnd", &PathFollower::onReachedEnd)
        .property("reachedEnd", [](const PathFollower& p) { return p.reachedEnd(); })
        .property("currentWaypoint", [](const PathFollower& p) { return p.currentWaypoint(); })
        .property("distanceTravelled", [](const PathFollower& p) { return p.distanceTravelled(); })
        .op("Restart", &PathFollower::Restart)
        .needs([](const PathFollower& p, Needs& n) {
            if (!p.waypoints.empty()) {
                for (std::size_t i = 0; i < p.waypoints.size(); ++i)
                    n.set(p.waypoints[i], "waypoints[" + std::to_string(i) + "]");
                return;
            }
            // A route found by name is looked up in the running scene, not here.
            if (!p.route && !p.routeName.empty()) return;
            n.set(p.route, "route");
            if (SceneObject* r = p.route.get())
                if (r->childCount() == 0)
                    n.problemAt(r->path(), "scene.need-child", "route", "at least 1 waypoint child",
                                "0 children");
        });
}

}  // namespace furrow
