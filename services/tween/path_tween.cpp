// PathTween: the scene's path tweens, played through the World's tween service.
#include "services/tween/path_tween.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

// Turns the component's scene fields into a TweenDef and hands it to the world's tween service,
// which does the moving. Play validates, ends an earlier run and keeps the returned id_, through
// which Kill and isPlaying then work. The service's callbacks record the waypoint before raising
// the scene event. Enabling may start a run, and disabling ends it.
void PathTween::bind(TypeBuilder<PathTween>& type) {
    type FURROW_FIELDS(PathTween, waypoints, duration, ease, loops, yoyo, orientToPath, local,
                       unscaledTime, autoPlay, onWaypoint, onComplete);
    type.property("isPlaying", [](const PathTween& p) { return p.isPlaying(); })
        .property("lastWaypoint", [](const PathTween& p) { return p.lastWaypoint(); });
    type FURROW_OPS(PathTween, Play, Kill);
    type.needs([](const PathTween& p, Needs& n) {
        n.listLength(p.waypoints.size(), 1, "waypoints");
        if (!tweenEaseFromName(p.ease))
            n.problem("scene.need-value", "ease", "a tween ease name (linear, inOutQuad, ...)",
                      "\"" + p.ease + "\"");
    });
}

void PathTween::Play() {
    std::optional<TweenEase> e = tweenEaseFromName(ease);
    if (!e)
        throw SceneError(errc::kBadValue, "ease \"" + ease +
                                              "\" is not a tween ease (linear, "
                                              "inQuad, outQuad, inOutQuad, ... inOutBounce)");
    if (waypoints.empty())
        throw SceneError(errc::kMissingEntry,
                         "waypoints is empty: a path needs at least one point");
    // Ending the old run only after both checks means that a Play that throws leaves it going.
    Kill();
    lastWaypoint_ = -1;
    TweenDef def;
    def.seconds = duration;
    def.ease = *e;
    def.space = local ? TweenSpace::Local : TweenSpace::World;
    def.unscaledTime = unscaledTime;
    def.loops = loops == 0 ? 1 : loops;
    def.yoyo = yoyo;
    def.orientToPath = orientToPath;
    def.owner = Handle<Component>(this);
    // The callbacks look the component up through a handle on each call, so they do nothing once
    // it is gone.
    Handle<PathTween> self(this);
    def.onWaypoint = [self](int index) {
        if (PathTween* p = self.get()) {
            p->lastWaypoint_ = index;
            p->onWaypoint.invoke(index);
        }
    };
    def.onComplete = [self] {
        if (PathTween* p = self.get()) p->onComplete.invoke();
    };
    id_ = tweens(world()).movePath(object(), waypoints, def);
}

void PathTween::Kill() {
    if (id_.valid()) tweens(world()).kill(id_);
    id_ = {};
}

bool PathTween::isPlaying() const {
    // id_ stays set after a run completes by itself, so the service has to be asked too.
    return id_.valid() && tweens(world()).isActive(id_);
}

void PathTween::onEnable() {
    if (autoPlay) Play();
}

void PathTween::onDisable() {
    Kill();
}

}  // namespace furrow
