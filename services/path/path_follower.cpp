// PathFollower: moves and turns its object along a route in physics ticks.
#include "services/path/path_follower.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/world.h"

namespace furrow {

namespace {
constexpr float kArrived = 1e-5f;
}

std::vector<glm::vec3> PathFollower::routePoints() const {
    std::vector<glm::vec3> out;
    if (!waypoints.empty()) {
        for (const Handle<SceneObject>& w : waypoints)
            if (SceneObject* o = w.get()) out.push_back(o->transform().position());
        return out;
    }
    if (SceneObject* r = route.get())
        for (SceneObject* c : r->children())
            if (!c->destroyPending()) out.push_back(c->transform().position());
    return out;
}

void PathFollower::Restart() {
    next_ = 0;
    reachedEnd_ = false;
    travelled_ = 0.0f;
}

void PathFollower::fixedUpdate() {
    if (reachedEnd_) return;
    std::vector<glm::vec3> points = routePoints();
    if (points.empty())
        throw SceneError(errc::kMissingEntry,
                         "the route has no waypoints (set route to an object with children, or "
                         "fill waypoints)");
    const int count = static_cast<int>(points.size());
    if (next_ >= count) next_ = loop ? 0 : count - 1;

    float dt = static_cast<float>(world().time().deltaTime);
    float budget = speed * dt;
    Transform& t = transform();
    glm::vec3 position = t.position();
    glm::vec3 heading{0.0f};
    // A loop whose waypoints all coincide would never use up the budget: stop after a few laps.
    for (int step = 0; budget > 0.0f && !reachedEnd_ && step < 4 * count + 4; ++step) {
        glm::vec3 to = points[static_cast<std::size_t>(next_)] - position;
        float distance = glm::length(to);
        if (distance > kArrived) heading = to / distance;
        if (distance > budget) {
            position += heading * budget;
            travelled_ += budget;
            break;
        }
        position = points[static_cast<std::size_t>(next_)];
        budget -= distance;
        travelled_ += distance;
        if (++next_ < count) continue;
        if (loop) {
            next_ = 0;
        } else {
            next_ = count - 1;
            reachedEnd_ = true;
        }
    }
    t.setPosition(position);
    if (faceAlongPath && glm::length(heading) > 0.5f) turnToward(heading, dt);
    if (reachedEnd_) onReachedEnd.invoke();
}

void PathFollower::turnToward(glm::vec3 direction, float dt) {
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    if (std::fabs(glm::dot(direction, up)) > 0.9999f) up = glm::vec3(0.0f, 0.0f, 1.0f);
    // quatLookAtLH looks along +z, the transform's forward.
    glm::quat goal = glm::quatLookAtLH(direction, up);
    Transform& t = transform();
    glm::quat now = t.rotation();
    float cosHalf = std::fabs(glm::dot(now, goal));
    float angle = glm::degrees(2.0f * std::acos(std::fmin(1.0f, cosHalf)));
    float maxStep = rotationSpeed * dt;
    if (rotationSpeed <= 0.0f || angle <= maxStep) {
        t.setRotation(goal);
        return;
    }
    t.setRotation(glm::slerp(now, goal, maxStep / angle));
}

}  // namespace furrow
