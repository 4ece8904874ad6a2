// The tween service: eases (tweeny), move, rotate and path tweens stepped each frame.
#include "services/tween/tween_service.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include <tweeny/tweeny.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace furrow {

namespace {

// Keeps a list of tweens and advances them once per frame. The public calls go through add, which
// stores the tween and, without a delay, captures its start pose in begin. From then on frameStart
// hands each live tween to step, which turns its clock into a pass and a progress, lets apply
// write the pose and calls finish at the end. User callbacks run in the middle of this and may add
// or kill tweens, so an ended tween is only marked dead and leaves the list after the frame's
// walk.
constexpr double kTimeEpsilon = 1e-9;
constexpr float kTieDegrees = 1e-3f;

struct EaseEntry {
    TweenEase ease;
    const char* name;
    float (*run)(float);
};

template <class E>
float runEase(float t) {
    // Fixing the range at 0 to 1 gives the easings one plain signature, so their addresses fit the
    // run column of the table.
    return E::run(t, 0.0f, 1.0f);
}

using E = tweeny::easing;
// Both lookups, by value and by name, read this table. Linear has to stay first, because entryOf
// falls back to the first row.
constexpr EaseEntry kEases[] = {
    {TweenEase::Linear, "linear", runEase<E::linearEasing>},
    {TweenEase::InQuad, "inQuad", runEase<E::quadraticInEasing>},
    {TweenEase::OutQuad, "outQuad", runEase<E::quadraticOutEasing>},
    {TweenEase::InOutQuad, "inOutQuad", runEase<E::quadraticInOutEasing>},
    {TweenEase::InCubic, "inCubic", runEase<E::cubicInEasing>},
    {TweenEase::OutCubic, "outCubic", runEase<E::cubicOutEasing>},
    {TweenEase::InOutCubic, "inOutCubic", runEase<E::cubicInOutEasing>},
    {TweenEase::InQuart, "inQuart", runEase<E::quarticInEasing>},
    {TweenEase::OutQuart, "outQuart", runEase<E::quarticOutEasing>},
    {TweenEase::InOutQuart, "inOutQuart", runEase<E::quarticInOutEasing>},
    {TweenEase::InQuint, "inQuint", runEase<E::quinticInEasing>},
    {TweenEase::OutQuint, "outQuint", runEase<E::quinticOutEasing>},
    {TweenEase::InOutQuint, "inOutQuint", runEase<E::quinticInOutEasing>},
    {TweenEase::InSine, "inSine", runEase<E::sinusoidalInEasing>},
    {TweenEase::OutSine, "outSine", runEase<E::sinusoidalOutEasing>},
    {TweenEase::InOutSine, "inOutSine", runEase<E::sinusoidalInOutEasing>},
    {TweenEase::InExpo, "inExpo", runEase<E::exponentialInEasing>},
    {TweenEase::OutExpo, "outExpo", runEase<E::exponentialOutEasing>},
    {TweenEase::InOutExpo, "inOutExpo", runEase<E::exponentialInOutEasing>},
    {TweenEase::InCirc, "inCirc", runEase<E::circularInEasing>},
    {TweenEase::OutCirc, "outCirc", runEase<E::circularOutEasing>},
    {TweenEase::InOutCirc, "inOutCirc", runEase<E::circularInOutEasing>},
    {TweenEase::InBack, "inBack", runEase<E::backInEasing>},
    {TweenEase::OutBack, "outBack", runEase<E::backOutEasing>},
    {TweenEase::InOutBack, "inOutBack", runEase<E::backInOutEasing>},
    {TweenEase::InElastic, "inElastic", runEase<E::elasticInEasing>},
    {TweenEase::OutElastic, "outElastic", runEase<E::elasticOutEasing>},
    {TweenEase::InOutElastic, "inOutElastic", runEase<E::elasticInOutEasing>},
    {TweenEase::InBounce, "inBounce", runEase<E::bounceInEasing>},
    {TweenEase::OutBounce, "outBounce", runEase<E::bounceOutEasing>},
    {TweenEase::InOutBounce, "inOutBounce", runEase<E::bounceInOutEasing>},
};

const EaseEntry& entryOf(TweenEase ease) {
    for (const EaseEntry& e : kEases)
        if (e.ease == ease) return e;
    return kEases[0];
}

// The short way from one angle to another: (-180, 180], a half turn going the positive way.
float shortestDelta(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    // The tolerance makes a half turn blurred by rounding go the positive way: 180.0005 stays as
    // it is and -179.9995 becomes 180.0005. Clear cases wrap as usual, 270 to -90 and -270 to 90.
    if (d > 180.0f + kTieDegrees) d -= 360.0f;
    if (d <= -180.0f + kTieDegrees) d += 360.0f;
    return d;
}

glm::vec3 snapped(glm::vec3 p) {
    return {std::round(p.x), std::round(p.y), std::round(p.z)};
}

}  // namespace

const char* tweenEaseName(TweenEase ease) {
    return entryOf(ease).name;
}

// The match is exact, including case, so "InQuad" finds nothing.
std::optional<TweenEase> tweenEaseFromName(std::string_view name) {
    for (const EaseEntry& e : kEases)
        if (name == e.name) return e.ease;
    return std::nullopt;
}

float applyEase(TweenEase ease, float t) {
    // Pinning both ends makes a tween start and finish exactly on its poses, whatever the curve
    // returns there. In between, the back and elastic curves may leave the range 0 to 1.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return entryOf(ease).run(t);
}

// ---- the service ----

struct TweenService::Tween {
    std::uint64_t id = 0;
    Kind kind = Kind::Move;
    Handle<SceneObject> target;
    // Remembers that an owner was given, so that an owner that has since gone can be told from
    // none at all.
    bool owned = false;
    TweenDef def;
    std::vector<glm::vec3> goals;  // Move: the point; Rotate: the angles; Path: the points
    double createdAt = 0.0;
    bool begun = false;
    // Set when the tween ends; the object itself stays until frameStart erases it, so references
    // held during callbacks remain valid.
    bool dead = false;
    glm::vec3 from{0.0f};
    glm::vec3 turn{0.0f};         // Rotate: the angle to turn on each axis
    std::vector<glm::vec3> path;  // Path: the start, then the points
    std::vector<float> along;     // Path: distance of each point from the start
    // The pass whose waypoint events are being raised; step moves it up to the pass the clock has
    // reached.
    int pass = 0;
    int fired = 0;  // waypoint events raised in this pass
};

TweenService::TweenService(World& world) : world_(world) {
    world_.addSystem(this);
}

TweenService::~TweenService() {
    world_.removeSystem(this);
}

TweenService& tweens(World& world) {
    return world.service<TweenService>();
}

// Start time and later readings must come from the same clock, so both go through here.
double TweenService::now(const Tween& tw) const {
    return tw.def.unscaledTime ? world_.time().unscaledTime : world_.time().time;
}

TweenId TweenService::add(Kind kind, SceneObject& target, std::vector<glm::vec3> goals,
                          const TweenDef& def) {
    auto tw = std::make_unique<Tween>();
    tw->id = ++nextId_;
    tw->kind = kind;
    tw->target = target.handle();
    tw->owned = def.owner.id() != 0;
    tw->def = def;
    tw->goals = std::move(goals);
    // now reads def.unscaledTime, so def has to be stored before this line.
    tw->createdAt = now(*tw);
    TweenId id{tw->id};
    // The tween lives on the heap, so this reference survives the move of its pointer into the
    // list.
    Tween& ref = *tw;
    tweens_.push_back(std::move(tw));
    // Without a delay the start pose is the one it has now, not the one it has next frame.
    if (def.delaySeconds <= 0.0) begin(ref);
    return id;
}

TweenId TweenService::moveTo(SceneObject& target, glm::vec3 point, const TweenDef& def) {
    return add(Kind::Move, target, {point}, def);
}

TweenId TweenService::rotateTo(SceneObject& target, glm::vec3 eulerDegrees, const TweenDef& def) {
    return add(Kind::Rotate, target, {eulerDegrees}, def);
}

TweenId TweenService::movePath(SceneObject& target, std::vector<glm::vec3> points,
                               const TweenDef& def) {
    if (points.empty())
        throw SceneError(errc::kMissingEntry, "a path tween needs at least one point");
    return add(Kind::Path, target, std::move(points), def);
}

// Needs a live target, which it reads without a check. The start pose is taken in the tween's own
// space, the one apply later writes in.
void TweenService::begin(Tween& tw) {
    tw.begun = true;
    const Transform& t = tw.target->transform();
    bool world = tw.def.space == TweenSpace::World;
    switch (tw.kind) {
        case Kind::Move:
            tw.from = world ? t.position() : t.localPosition();
            break;
        case Kind::Rotate: {
            tw.from = world ? t.eulerAngles() : t.localEulerAngles();
            glm::vec3 goal = tw.goals[0];
            // Turning from 350 to 10 degrees gives a raw difference of -340, which becomes +20, so
            // the axis does not spin back almost a full circle.
            tw.turn = {shortestDelta(goal.x - tw.from.x), shortestDelta(goal.y - tw.from.y),
                       shortestDelta(goal.z - tw.from.z)};
            break;
        }
        case Kind::Path: {
            tw.from = world ? t.position() : t.localPosition();
            tw.path.assign(1, tw.from);
            tw.path.insert(tw.path.end(), tw.goals.begin(), tw.goals.end());
            // Running distances: a start at (0,0,0) with points (3,0,0) and (3,4,0) gives 0, 3, 7.
            tw.along.assign(1, 0.0f);
            for (std::size_t i = 1; i < tw.path.size(); ++i)
                tw.along.push_back(tw.along.back() + glm::length(tw.path[i] - tw.path[i - 1]));
            break;
        }
    }
}

void TweenService::frameStart() {
    // The count is taken once, so tweens added by callbacks wait for the next frame. Indexing
    // rather than iterators keeps the walk valid when such an addition reallocates the list.
    std::size_t n = tweens_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Tween& tw = *tweens_[i];
        if (tw.dead) continue;
        if (!tw.target || (tw.owned && !tw.def.owner)) {
            tw.dead = true;  // its object or owner is gone: it ends with no callbacks
            continue;
        }
        step(tw, now(tw));
    }
    std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->dead; });
}

void TweenService::step(Tween& tw, double at) {
    double elapsed = at - tw.createdAt - std::max(0.0, tw.def.delaySeconds);
    if (elapsed < -kTimeEpsilon) return;
    if (!tw.begun) begin(tw);
    const double seconds = tw.def.seconds;
    const bool endless = tw.def.loops < 0;
    const int passes = endless ? INT_MAX : std::max(1, tw.def.loops);
    int pass = passes - 1;
    double progress = 1.0;
    bool done = true;
    // With 2 seconds and 3 loops, an elapsed time of 4.5 is below 6, so whole is 2, pass 2 and
    // progress 0.25. The epsilon lets a frame that lands a rounding error short of the end finish
    // now instead of one frame later.
    if (seconds > 0.0 && (endless || elapsed + kTimeEpsilon < seconds * passes)) {
        double whole = std::floor(std::max(0.0, elapsed) / seconds);
        // Capped while still a double, because converting a value too large for int is undefined.
        pass = static_cast<int>(std::min(whole, static_cast<double>(INT_MAX - 1)));
        progress = std::clamp((elapsed - whole * seconds) / seconds, 0.0, 1.0);
        done = false;
    } else if (endless) {
        pass = 0;  // an endless tween of no duration ends after its first pass
    }
    // Passes skipped within one frame still raise their waypoints.
    while (tw.pass < pass && !tw.dead) {
        firePassWaypoints(tw, 0.0f, true);
        ++tw.pass;
        tw.fired = 0;
    }
    // A waypoint callback above may have killed the tween, and its pose must then be left alone.
    if (tw.dead) return;
    apply(tw, pass, progress);
    // apply can raise callbacks too; checking again keeps finish from running twice.
    if (done && !tw.dead) finish(tw, true);
}

void TweenService::apply(Tween& tw, int pass, double progress) {
    // A callback raised earlier in the same step may have destroyed the target.
    SceneObject* o = tw.target.get();
    if (!o) return;
    Transform& t = o->transform();
    bool world = tw.def.space == TweenSpace::World;
    bool backward = tw.def.yoyo && pass % 2 == 1;
    float e = applyEase(tw.def.ease, static_cast<float>(progress));
    // A returning pass mirrors the eased value, not the time: with inQuad at progress 0.5, e is
    // 0.25, so f is 0.25 going out and 0.75 coming back.
    float f = backward ? 1.0f - e : e;
    auto place = [&](glm::vec3 p) {
        if (tw.def.snapping) p = snapped(p);
        world ? t.setPosition(p) : t.setLocalPosition(p);
    };
    switch (tw.kind) {
        case Kind::Move:
            place(tw.from + (tw.goals[0] - tw.from) * f);
            break;
        case Kind::Rotate: {
            glm::vec3 angles = tw.from + tw.turn * f;
            world ? t.setEulerAngles(angles) : t.setLocalEulerAngles(angles);
            break;
        }
        case Kind::Path: {
            float length = tw.along.back();
            // Clamping holds a path tween on its path when the ease overshoots; move and rotate
            // tweens use f as it is and do swing past the goal.
            float distance = std::clamp(f, 0.0f, 1.0f) * length;
            // Finds the segment that holds distance. With running distances 0, 3, 7 and f = 0.5,
            // distance is 3.5, so seg becomes 2 and u is 0.5/4 = 0.125.
            std::size_t seg = 1;
            while (seg + 1 < tw.path.size() && tw.along[seg] < distance) ++seg;
            glm::vec3 a = tw.path[seg - 1], b = tw.path[seg];
            float span = tw.along[seg] - tw.along[seg - 1];
            // Two equal points in a row give a span of zero; taking the segment's end avoids
            // dividing by it.
            float u = span > 0.0f ? (distance - tw.along[seg - 1]) / span : 1.0f;
            place(a + (b - a) * std::clamp(u, 0.0f, 1.0f));
            glm::vec3 dir = (backward ? a - b : b - a);
            if (tw.def.orientToPath && glm::length(dir) > 1e-6f) {
                // Points of a local path are in the parent's frame while lookAt is given a world
                // position, so the direction is rotated into world space first.
                if (!world && t.parent()) dir = t.parent()->rotation() * dir;
                t.lookAt(t.position() + glm::normalize(dir));
            }
            // Raised after the pose is written, so handlers see the new position. On a returning
            // pass the distance covered counts from the far end.
            firePassWaypoints(tw, backward ? length - distance : distance, false);
            break;
        }
    }
}

void TweenService::firePassWaypoints(Tween& tw, float travelled, bool wholePass) {
    if (tw.kind != Kind::Path) return;
    const int points = static_cast<int>(tw.path.size()) - 1;  // events per pass
    const float length = tw.along.back();
    const bool backward = tw.def.yoyo && tw.pass % 2 == 1;
    while (tw.fired < points && !tw.dead) {
        // With distances 0, 3, 7 a forward pass raises index 1 at 3 and 2 at 7; a returning pass
        // raises index 1 after 4 and index 0 after 7. The point a pass starts from is not raised
        // again.
        int index = backward ? points - 1 - tw.fired : 1 + tw.fired;
        float at = backward ? length - tw.along[static_cast<std::size_t>(index)]
                            : tw.along[static_cast<std::size_t>(index)];
        if (!wholePass && at > travelled + 1e-4f) break;
        // Counted before the call, so a callback that re-enters cannot raise the same waypoint
        // twice, and an ease that swings back does not repeat it.
        ++tw.fired;
        if (!tw.def.onWaypoint) continue;
        auto call = tw.def.onWaypoint;  // the callback may end this tween
        world_.guard("tween waypoint", tw.def.owner.get(), [&] { call(index); });
    }
}

void TweenService::finish(Tween& tw, bool runCallbacks) {
    // Marked dead before the callback, so inside it isActive is already false and another kill
    // finds nothing to end.
    tw.dead = true;
    if (!runCallbacks || !tw.def.onComplete) return;
    auto call = tw.def.onComplete;
    world_.guard("tween complete", tw.def.owner.get(), [&] { call(); });
}

// Without complete the target stays where it is and no callback runs. With complete the remaining
// waypoints are raised, the final pose is applied and onComplete follows, provided the target is
// still alive.
bool TweenService::kill(TweenId id, bool complete) {
    for (auto& p : tweens_) {
        Tween& tw = *p;
        if (tw.id != id.value || tw.dead) continue;
        if (complete && tw.target) {
            if (!tw.begun) begin(tw);
            // An endless tween has no last pass, so it completes the one it is in. Otherwise 3
            // loops end at pass 2, and a yoyo of 2 loops ends back at the start.
            int last = tw.def.loops < 0 ? tw.pass : std::max(1, tw.def.loops) - 1;
            while (tw.pass < last && !tw.dead) {
                firePassWaypoints(tw, 0.0f, true);
                ++tw.pass;
                tw.fired = 0;
            }
            if (!tw.dead) {
                apply(tw, last, 1.0);
                firePassWaypoints(tw, 0.0f, true);
            }
        }
        if (!tw.dead) finish(tw, complete && tw.target);
        // Leaving at once matters: a callback may have added a tween and reallocated the list this
        // loop walks.
        return true;
    }
    return false;
}

int TweenService::killTweensOf(const SceneObject& target, bool complete) {
    // The ids are collected first because completing a tween can run callbacks that change the
    // list. One that such a callback has already ended is not counted.
    std::vector<TweenId> ids;
    for (auto& p : tweens_)
        if (!p->dead && p->target.id() == target.id()) ids.push_back({p->id});
    int n = 0;
    for (TweenId id : ids) n += kill(id, complete) ? 1 : 0;
    return n;
}

// A tween whose target or owner is gone counts as inactive even before frameStart marks it dead,
// while one still waiting out its delay counts as active.
bool TweenService::isActive(TweenId id) const {
    for (const auto& p : tweens_)
        if (p->id == id.value) return !p->dead && p->target && (!p->owned || p->def.owner);
    return false;
}

int TweenService::activeCount() const {
    int n = 0;
    // The same test as in isActive; the two have to stay in step.
    for (const auto& p : tweens_)
        if (!p->dead && p->target && (!p->owned || p->def.owner)) ++n;
    return n;
}

}  // namespace furrow
