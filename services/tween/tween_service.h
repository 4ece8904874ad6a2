#pragma once
// The tween service of a World: moves a transform to a point, turns it to Euler angles or moves it
// along a path of points, over a duration with an ease, in game time (or real time). Tweens are
// stepped in the frame-start step of each frame, from the time they were made; the last step puts
// the transform exactly at the target. A tween whose object (or owner) is destroyed ends quietly,
// with no callbacks. The eases are tweeny's.
//
// Rotation goes the short way round on each Euler angle: every angle turns by at most half a turn,
// and an exact half turn (within 0.001 degrees) turns the positive way. Tilt the target lacks is
// taken out by the same tween.
//
// Path tweens move at an even speed along the path (the ease shapes the whole path). Waypoint 0 is
// where the tween started and the given points are 1..n; reaching one raises onWaypoint with its
// index (a backward yoyo pass raises them in the order it meets them).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace furrow {

enum class TweenEase {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// "linear", "inQuad", "outQuad", "inOutQuad", ... "inOutBounce".
const char* tweenEaseName(TweenEase ease);
std::optional<TweenEase> tweenEaseFromName(std::string_view name);
// Eased progress for t in 0..1: 0 at 0 and 1 at 1 (back and elastic overshoot in between).
float applyEase(TweenEase ease, float t);

enum class TweenSpace { World, Local };

// Names one tween; 0 is none.
struct TweenId {
    std::uint64_t value = 0;
    bool valid() const { return value != 0; }
    friend bool operator==(const TweenId&, const TweenId&) = default;
};

struct TweenDef {
    double seconds = 1.0;  // one pass
    TweenEase ease = TweenEase::Linear;
    TweenSpace space = TweenSpace::World;  // Local: points and angles relative to the parent
    bool unscaledTime = false;             // count real time instead of game time
    bool snapping = false;                 // round positions to whole units
    double delaySeconds = 0.0;             // wait before starting; the start pose is taken then
    int loops = 1;                         // passes; -1 repeats forever
    bool yoyo = false;                     // every second pass runs backwards
    Handle<Component> owner{};             // when set, the tween ends quietly with its owner
    std::function<void()> onComplete{};
    // Path tweens only.
    std::function<void(int waypoint)> onWaypoint{};
    bool orientToPath = false;  // face the direction of travel
};

class TweenService final : public WorldSystem {
public:
    // Made by world.service<TweenService>() (or tweens(world)).
    explicit TweenService(World& world);
    ~TweenService() override;
    TweenService(const TweenService&) = delete;
    TweenService& operator=(const TweenService&) = delete;

    // Moves target to point over def.seconds.
    TweenId moveTo(SceneObject& target, glm::vec3 point, const TweenDef& def = {});
    // Turns target to the Euler angles (degrees) over def.seconds, the short way round.
    TweenId rotateTo(SceneObject& target, glm::vec3 eulerDegrees, const TweenDef& def = {});
    // Moves target through points (at least one) over def.seconds.
    TweenId movePath(SceneObject& target, std::vector<glm::vec3> points, const TweenDef& def = {});

    // Ends a tween; complete = put it at its end and run onComplete first. False when it had
    // already ended.
    bool kill(TweenId id, bool complete = false);
    // Ends every tween of target; returns how many.
    int killTweensOf(const SceneObject& target, bool complete = false);
    bool isActive(TweenId id) const;
    int activeCount() const;

    void frameStart() override;

private:
    enum class Kind { Move, Rotate, Path };
    struct Tween;

    TweenId add(Kind kind, SceneObject& target, std::vector<glm::vec3> points, const TweenDef& def);
    void step(Tween& tw, double now);
    void begin(Tween& tw);
    void apply(Tween& tw, int pass, double progress);
    void firePassWaypoints(Tween& tw, float distance, bool wholePass);
    void finish(Tween& tw, bool runCallbacks);
    double now(const Tween& tw) const;

    World& world_;
    std::vector<std::unique_ptr<Tween>> tweens_;
    std::uint64_t nextId_ = 0;
};

// The tween service of world.
TweenService& tweens(World& world);

}  // namespace furrow
