// The jam autoplay: a finger that swipes each planned vehicle out of its yard.
#include "app/autoplay/jam_autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "app/host.h"
#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/store/prefs.h"
#include "game/jam/game_manager.h"
#include "game/jam/player_control.h"
#include "game/state/saved_keys.h"
#include "game/state/scene_names.h"
#include "game/state/tags.h"
#include "services/gestures/gesture_service.h"

namespace furrow {

namespace {

constexpr int kMoveFrames = 4;  // frames the finger takes from the threshold to the end

glm::vec2 screenDirection(const std::string& dir) {
    if (dir == "up") return {0.0f, 1.0f};
    if (dir == "down") return {0.0f, -1.0f};
    if (dir == "left") return {-1.0f, 0.0f};
    return {1.0f, 0.0f};
}

std::string where(const SceneObject& o) {
    glm::vec3 p = o.transform().position();
    char text[64];
    std::snprintf(text, sizeof text, "(%.2f, %.2f)", p.x, p.z);
    return text;
}

// The yard's grid (6 x 8 cells of 2 units, centred on the origin) grown by the look-ahead, on XZ.
constexpr float kGridHalfWidth = 6.0f + PlayerControl::kLookAhead;
constexpr float kGridHalfDepth = 8.0f + PlayerControl::kLookAhead;

// Whether the vehicle's collider (or its pivot, without one) lies wholly outside that area.
bool clearOfTheGrid(const SceneObject& vehicle) {
    const Transform& t = vehicle.transform();
    glm::vec3 lo = t.position(), hi = t.position();
    if (const BoxCollider* box = vehicle.getComponent<BoxCollider>()) {
        lo = glm::vec3(1e9f);
        hi = glm::vec3(-1e9f);
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 sign{corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f,
                                 corner & 4 ? 1.0f : -1.0f};
            const glm::vec3 p = t.transformPoint(box->center + box->size * 0.5f * sign);
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    return lo.x >= kGridHalfWidth || hi.x <= -kGridHalfWidth || lo.z >= kGridHalfDepth ||
           hi.z <= -kGridHalfDepth;
}

class LevelPlayer {
public:
    LevelPlayer(GameHost& host, const JamAutoplayDef& def) : host_(host), def_(def) {}

    // One frame with finger 0 in this phase at pos (or no finger at all).
    void frame(std::optional<TouchPhase> phase = std::nullopt, glm::vec2 pos = {}) {
        Input& in = host_.world().input();
        in.beginFrame();
        std::vector<Touch> touches;
        if (phase) {
            glm::vec2 delta = held_ ? pos - finger_ : glm::vec2(0.0f);
            touches.push_back({0, *phase, pos, delta});
            finger_ = pos;
            held_ = *phase != TouchPhase::Ended && *phase != TouchPhase::Cancelled;
        }
        in.setTouches(std::move(touches));
        in.setPointer(finger_, held_);
        host_.stepFrame();
    }

    // Runs frames until done() or `seconds` of game time pass; whether done() held.
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const double until = host_.world().time().time + seconds;
        while (!done()) {
            if (host_.world().time().time >= until) return false;
            frame();
        }
        return true;
    }

    // A finger lands on the vehicle, moves just past the gesture threshold, on to the end, lifts.
    std::string swipe(const SceneObject& vehicle, const std::string& dir) {
        World& w = host_.world();
        const Camera* camera = Camera::main(w);
        if (!camera) return "the scene has no main camera";
        const glm::vec3 projected = camera->worldToScreenPoint(vehicle.transform().position());
        const glm::vec2 start{projected.x, projected.y};
        const glm::vec2 size{static_cast<float>(w.screen().width()),
                             static_cast<float>(w.screen().height())};
        if (projected.z <= 0.0f || start.x < 0 || start.y < 0 || start.x >= size.x ||
            start.y >= size.y)
            return vehicle.name() + " is not on the screen";
        const glm::vec2 way = screenDirection(dir);
        const float threshold = w.service<GestureService>().thresholdPixels();
        const glm::vec2 first = start + way * (threshold + 1.0f);
        // A finger stays on the glass.
        const glm::vec2 end = glm::clamp(start + way * static_cast<float>(def_.swipePixels),
                                         glm::vec2(0.0f), size - glm::vec2(1.0f));
        frame(TouchPhase::Began, start);
        frame(TouchPhase::Moved, first);
        for (int i = 1; i <= kMoveFrames; ++i)
            frame(TouchPhase::Moved, first + (end - first) * (float(i) / kMoveFrames));
        frame(TouchPhase::Ended, end);
        return "";
    }

    // Waits until the vehicle has left the yard: handed over at the border and clear of the grid
    // and of every look-ahead reaching out of it (or gone); the reason when it does not.
    std::string waitToLeave(Handle<SceneObject> vehicle, const std::string& dir) {
        std::string problem;
        auto left = [&]() {
            SceneObject* v = vehicle.get();
            if (!v) return true;
            const PlayerControl* control = v->getComponent<PlayerControl>();
            if (!control || !control->enabled()) return clearOfTheGrid(*v);
            if (!control->driving()) {
                problem = v->name() + " stopped at " + where(*v) + " before the border" +
                          blocker(*control, dir);
                return true;
            }
            return false;
        };
        if (!runUntil(left, def_.leaveSeconds))
            return vehicle->name() + " was still in the yard after " +
                   std::to_string(static_cast<int>(def_.leaveSeconds)) + " s";
        return problem;
    }

private:
    // What the stopped vehicle's look-ahead sees the way it was swiped.
    std::string blocker(const PlayerControl& control, const std::string& dir) {
        const glm::vec2 way2 = screenDirection(dir);
        const glm::vec3 way{way2.x, 0.0f, way2.y};
        const Transform& t = control.transform();
        const int sign = glm::dot(t.forward(), way) > 0.0f ? 1 : -1;
        std::optional<RaycastHit> hit = host_.world().service<PhysicsWorld>().raycast(
            t.position(), way, control.lookAheadLength(sign) + 0.5f);
        if (!hit || !hit->object) return "";
        return ", blocked by " + hit->object->path() + " at " + where(*hit->object);
    }

    GameHost& host_;
    const JamAutoplayDef& def_;
    glm::vec2 finger_{0.0f};
    bool held_ = false;
};

// The level number (from 1) of the template the manager copied, or 0.
int layoutOf(const GameManager& manager) {
    const SceneObject* yard = manager.yard().get();
    if (!yard) return 0;
    for (std::size_t i = 0; i < manager.Levels.size(); ++i)
        if (const SceneObject* t = manager.Levels[i].get(); t && t->name() == yard->name())
            return static_cast<int>(i) + 1;
    return 0;
}

std::string stillInPlay(World& w) {
    std::string names;
    for (const SceneObject* o : w.findAllWithTag(tags::kPlayer))
        names += (names.empty() ? "" : ", ") + o->name() + " at " + where(*o);
    return names;
}

}  // namespace

JamLevelResult playJamLevel(int level, const JamPlans& plans, const JamAutoplayDef& def) {
    JamLevelResult result;
    result.level = level;
    GameHostDef hostDef;
    hostDef.assetsDir = def.assetsDir;
    hostDef.frameSeconds = def.frameSeconds;
    GameHost host(std::move(hostDef));
    if (!host.ok()) {
        result.problem = host.error().message;
        return result;
    }
    World& w = host.world();
    prefs().setInt(keys::kLevel, level - 1);
    // The loading panel turns the screen before it opens the jam scene.
    w.screen().setOrientation(Orientation::Portrait);
    if (!host.startScene(scene_names::kTractorJamGame)) {
        result.problem = host.error().message;
        return result;
    }
    LevelPlayer player(host, def);
    player.frame();
    const double started = w.time().time;
    auto finish = [&](std::string problem) {
        result.gameSeconds = w.time().time - started;
        result.problem = std::move(problem);
        return result;
    };
    GameManager* manager = GameManager::Instance.get();
    if (!manager) return finish("the scene has no GameManager");
    result.layout = layoutOf(*manager);
    const JamPlan* plan = plans.find(result.layout);
    if (!plan) return finish("no plan for the layout of level " + std::to_string(result.layout));
    result.minimalSwipes = plan->minimalSwipes;
    const Handle<SceneObject> yard = manager->yard();
    for (const JamSwipe& s : plan->swipes) {
        SceneObject* vehicle = yard ? yard->findChild(s.vehicle) : nullptr;
        if (!vehicle || vehicle->destroyPending())
            return finish("the yard has no vehicle " + s.vehicle + " in play");
        const Handle<SceneObject> handle = vehicle->handle();
        if (std::string p = player.swipe(*vehicle, s.dir); !p.empty()) return finish(p);
        ++result.swipes;
        if (std::string p = player.waitToLeave(handle, s.dir); !p.empty())
            return finish(p + " (swipe " + std::to_string(result.swipes) + ", " + s.dir + ")");
    }
    auto won = [&]() { return GameManager::Instance && GameManager::Instance->won(); };
    if (!player.runUntil(won, def.clearSeconds))
        return finish("not won after " + std::to_string(static_cast<int>(def.clearSeconds)) +
                      " s; still in play: " + stillInPlay(w));
    const int saved = prefs().getInt(keys::kLevel);
    if (saved != level) return finish("won, but the saved \"Level\" is " + std::to_string(saved));
    result.won = true;
    return finish("");
}

}  // namespace furrow
