// The cargo bot: road traffic, watched so that the tractor waits for what crosses ahead of it.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "app/autoplay/cargo_session.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"

namespace furrow {

using namespace cargo_detail;

namespace {

// Traffic: a body moving faster than this (and slower than a jump) is traffic; the tractor waits
// while one would come within kClearMetres of its nose (or tail, backing) in the next
// kWatchSeconds, and kClearSeconds after the last such one.
constexpr float kMovingMetresPerSecond = 0.5f;
constexpr float kTeleportMetresPerSecond = 60.0f;
constexpr float kWatchMetres = 45.0f;
constexpr float kWatchSeconds = 3.0f;
constexpr float kClearMetres = 4.5f;
constexpr double kClearSeconds = 0.5;
constexpr float kNoseMetres = 3.5f;
constexpr float kTailMetres = 1.5f;
constexpr float kCreepMetresPerSecond = 2.0f;
constexpr float kBrushMetres = 3.5f;

}  // namespace

void CargoSession::State::watchTraffic(const SceneObject& tractorObj) {
    const double dt = world().time().deltaTime;
    if (!(dt > 0.0)) return;
    std::map<std::uint64_t, glm::vec2> seen;
    movers.clear();
    for (Rigidbody* b : world().findObjectsOfType<Rigidbody>()) {
        const SceneObject& o = b->object();
        if (!o.activeInHierarchy() || &o == &tractorObj || o.isDescendantOf(tractorObj)) continue;
        const glm::vec2 p = ground(o.transform().position());
        seen[o.id()] = p;
        auto last = lastSeen.find(o.id());
        if (last == lastSeen.end()) continue;
        const glm::vec2 velocity = (p - last->second) / static_cast<float>(dt);
        const float speed = glm::length(velocity);
        if (speed > kMovingMetresPerSecond && speed < kTeleportMetresPerSecond)
            movers.push_back({p, velocity});
    }
    lastSeen = std::move(seen);
    // For the trace: traffic brushing past the tractor.
    const glm::vec2 here = ground(tractorObj.transform().position());
    for (const Mover& m : movers)
        if (glm::distance(m.at, here) < kBrushMetres && now() - lastBrush > 1.0) {
            lastBrush = now();
            trace("traffic " + std::to_string(glm::distance(m.at, here)).substr(0, 4) +
                  " m from the tractor at " + at(here));
        }
}

bool CargoSession::State::trafficInTheWay(const VehicleState& v) {
    const glm::vec2 way = driver.reversing() ? -v.heading : v.heading;
    const glm::vec2 front = v.rearAxle + way * (driver.reversing() ? kTailMetres : kNoseMetres);
    const float speed = std::max(kCreepMetresPerSecond, std::fabs(v.forwardSpeedKmh) / 3.6f);
    bool threat = false;
    for (const Mover& m : movers) {
        if (glm::distance(m.at, front) > kWatchMetres) continue;
        if (glm::dot(m.at - v.rearAxle, way) < 0.0f) continue;  // behind
        for (float t = 0.0f; t <= kWatchSeconds && !threat; t += 0.25f)
            threat = glm::distance(front + way * (speed * t), m.at + m.velocity * t) < kClearMetres;
    }
    if (threat) clearSince = -1.0;
    if (!threat && yielding) {
        if (clearSince < 0.0) clearSince = now();
        threat = now() - clearSince < kClearSeconds;
    }
    return threat;
}

}  // namespace furrow
