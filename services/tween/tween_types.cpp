// Registry entries of the tween service.
#include "services/tween/tween_types.h"

#include "engine/core/registry.h"
#include "services/tween/path_tween.h"

namespace furrow {

void registerTweenTypes(Registry& reg) {
    reg.component<PathTween>("PathTween")
        .field("waypoints", &PathTween::waypoints)
        .field("duration", &PathTween::duration)
        .field("ease", &PathTween::ease)
        .field("loops", &PathTween::loops)
        .field("yoyo", &PathTween::yoyo)
        .field("orientToPath", &PathTween::orientToPath)
        .field("local", &PathTween::local)
        .field("unscaledTime", &PathTween::unscaledTime)
        .field("autoPlay", &PathTween::autoPlay)
        .field("onWaypoint", &PathTween::onWaypoint)
        .field("onComplete", &PathTween::onComplete)
        .property("isPlaying", [](const PathTween& p) { return p.isPlaying(); })
        .property("lastWaypoint", [](const PathTween& p) { return p.lastWaypoint(); })
        .op("Play", &PathTween::Play)
        .op("Kill", &PathTween::Kill)
        .needs([](const PathTween& p, Needs& n) {
            n.listLength(p.waypoints.size(), 1, "waypoints");
            if (!tweenEaseFromName(p.ease))
                n.problem("scene.need-value", "ease", "a tween ease name (linear, inOutQuad, ...)",
                          "\"" + p.ease + "\"");
        });
}

}  // namespace furrow
