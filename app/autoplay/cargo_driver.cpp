// The cargo bot's driver: pure pursuit on the route, speed for the bends and the goal, backing
// off when stuck.
#include "app/autoplay/cargo_driver.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace furrow {

namespace {

// How far ahead of and behind its last place the vehicle is looked for on the route, so that a
// route passing the same spot twice does not make it jump.
constexpr float kSearchBehindMetres = 5.0f;
constexpr float kSearchAheadMetres = 40.0f;
// Off the route by this much, the driver asks for a new one.
constexpr float kStrayMetres = 12.0f;
// Bends sharper than this (degrees of heading change) slow the vehicle.
constexpr float kBendDegrees = 20.0f;
constexpr float kBendLookMetres = 30.0f;
// Aiming further off the heading than this slows to a crawl.
constexpr float kSharpAimDegrees = 35.0f;
// Hysteresis of the speed control, km/h.
constexpr float kGasBelow = 1.5f;
constexpr float kBrakeAbove = 4.0f;
constexpr float kStillKmh = 1.0f;

float cross(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Signed angle from a to b in degrees, positive clockwise seen from above (to the right).
float angleTo(glm::vec2 a, glm::vec2 b) {
    // x east, y north: a turn from north to east (clockwise) has a negative cross product.
    return glm::degrees(std::atan2(-cross(a, b), glm::dot(a, b)));
}

}  // namespace

void CargoDriver::follow(Route route, bool reversing) {
    route_ = std::move(route);
    reversing_ = reversing;
    along_.assign(route_.points.size(), 0.0f);
    for (std::size_t i = 1; i < route_.points.size(); ++i)
        along_[i] = along_[i - 1] + glm::distance(route_.points[i - 1], route_.points[i]);
    progress_ = 0.0f;
    remaining_ = along_.empty() ? 0.0f : along_.back();
    arrived_ = false;
    wantsNewRoute_ = false;
    stuckFor_ = 0.0;
    backingFor_ = -1.0;
    backOffs_ = 0;
}

glm::vec2 CargoDriver::pointAt(float s) const {
    const auto& p = route_.points;
    if (p.size() == 1) return p[0];
    if (s <= 0.0f) return p[0];
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (s <= along_[i] || i + 1 == p.size()) {
            const float leg = along_[i] - along_[i - 1];
            const float t = leg > 1e-4f ? (s - along_[i - 1]) / leg : 1.0f;
            return p[i - 1] + (p[i] - p[i - 1]) * t;
        }
    }
    return p.back();
}

glm::vec2 CargoDriver::directionAt(float s) const {
    const auto& p = route_.points;
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (s <= along_[i] || i + 1 == p.size()) {
            const glm::vec2 d = p[i] - p[i - 1];
            const float l = glm::length(d);
            if (l > 1e-4f) return d / l;
        }
    }
    return {0.0f, 1.0f};
}

void CargoDriver::locate(glm::vec2 p) {
    const auto& pts = route_.points;
    float best = 1e30f, bestS = progress_;
    auto search = [&](float lo, float hi) {
        for (std::size_t i = 1; i < pts.size(); ++i) {
            if (along_[i] < lo || along_[i - 1] > hi) continue;
            const glm::vec2 a = pts[i - 1], b = pts[i];
            const glm::vec2 ab = b - a;
            const float l2 = glm::dot(ab, ab);
            const float t = l2 > 1e-8f ? std::clamp(glm::dot(p - a, ab) / l2, 0.0f, 1.0f) : 0.0f;
            const float d = glm::distance(p, a + ab * t);
            if (d < best) {
                best = d;
                bestS = along_[i - 1] + t * std::sqrt(l2);
            }
        }
    };
    search(progress_ - kSearchBehindMetres, progress_ + kSearchAheadMetres);
    if (best > kStrayMetres) search(-1.0f, 1e30f);
    if (pts.size() == 1) {
        best = glm::distance(p, pts[0]);
        bestS = 0.0f;
    }
    progress_ = bestS;
    offRoute_ = best;
    remaining_ =
        std::max(0.0f, along_.back() - progress_) + (progress_ >= along_.back() ? best : 0.0f);
}

float CargoDriver::speedTarget(const VehicleState& v, float headingError) const {
    float target = v.towing ? def_.towingKmh : def_.cruiseKmh;
    target = std::min(target, 0.85f * std::max(5.0f, v.maxSpeedKmh));
    // Bends ahead: slow enough to take them, later the further off they are.
    const glm::vec2 here = directionAt(progress_);
    for (float ahead = 2.0f; ahead <= kBendLookMetres; ahead += 2.0f) {
        if (progress_ + ahead > along_.back()) break;
        const float bend = std::fabs(angleTo(here, directionAt(progress_ + ahead)));
        if (bend < kBendDegrees) continue;
        const float sharp = std::clamp((bend - kBendDegrees) / 50.0f, 0.0f, 1.0f);
        const float corner = def_.cornerKmh + (target - def_.cornerKmh) * (1.0f - sharp);
        target = std::min(target, corner + def_.slowDownPerMetre * ahead);
    }
    if (std::fabs(headingError) > kSharpAimDegrees) target = std::min(target, def_.cornerKmh);
    target = std::min(target, def_.arriveKmh + def_.slowDownPerMetre * remaining_);
    target = std::max(target, def_.arriveKmh);
    return reversing_ ? std::min(target, def_.reverseKmh) : target;
}

DriveCommand CargoDriver::step(const VehicleState& v, double dt, bool yield) {
    DriveCommand cmd;
    if (route_.points.empty()) return cmd;
    locate(v.rearAxle);
    arrived_ = remaining_ <= def_.arriveMetres;
    if (offRoute_ > kStrayMetres) wantsNewRoute_ = true;

    // Moving the way the route is driven: the lever position that drives that way, and the one
    // that brakes it (the accelerator brakes a vehicle rolling backwards).
    const LeverAsk go = reversing_ ? LeverAsk::Reverse : LeverAsk::Gas;
    const LeverAsk stop = reversing_ ? LeverAsk::Gas : LeverAsk::Brake;
    const LeverAsk away = reversing_ ? LeverAsk::Gas : LeverAsk::Reverse;

    // Backing off: the other way with the wheels turned the other way, then a new route.
    if (backingFor_ >= 0.0) {
        backingFor_ += dt;
        cmd.lever = away;
        cmd.steer = backOffSteer_;
        if (backingFor_ >= def_.backOffSeconds) {
            backingFor_ = -1.0;
            stuckFor_ = 0.0;
            wantsNewRoute_ = true;
            cmd.lever = LeverAsk::Coast;
        }
        return cmd;
    }

    // Backing, the rear leads: the route is followed with the heading turned round, and the
    // wheels steer the other way (turned right, a reversing tractor's tail swings left of the
    // way it backs).
    const glm::vec2 heading = reversing_ ? -v.heading : v.heading;
    const float speed = reversing_ ? -v.forwardSpeedKmh : v.forwardSpeedKmh;
    const float lookAhead = std::min(
        def_.maxLookAheadMetres, def_.lookAheadMetres + def_.lookAheadPerKmh * std::fabs(speed));
    const glm::vec2 aim = pointAt(progress_ + lookAhead);
    glm::vec2 toAim = aim - v.rearAxle;
    const float distance = glm::length(toAim);
    float headingError = 0.0f;
    if (distance > 1e-3f) {
        toAim /= distance;
        headingError = angleTo(heading, toAim);
        // Pure pursuit: the arc through the aim point, as a front wheel angle.
        const float alpha = glm::radians(headingError);
        const float wheel =
            std::atan2(2.0f * v.wheelbaseMetres * std::sin(alpha), std::max(distance, 1.0f));
        cmd.steer =
            std::clamp(glm::degrees(wheel) / std::max(1.0f, v.steerLockDegrees), -1.0f, 1.0f);
        // Aiming behind: full lock towards it.
        if (std::fabs(headingError) > 90.0f) cmd.steer = headingError > 0.0f ? 1.0f : -1.0f;
        if (reversing_) cmd.steer = -cmd.steer;
    }
    lastSteer_ = cmd.steer;

    if (yield) {
        stuckFor_ = 0.0;
        cmd.lever = speed > kStillKmh ? stop : LeverAsk::Coast;
        return cmd;
    }

    const float target = speedTarget(v, headingError);
    if (speed < target - kGasBelow)
        cmd.lever = go;
    else if (speed > target + kBrakeAbove)
        cmd.lever = stop;
    else
        cmd.lever = LeverAsk::Coast;

    // Stuck: asking to move and not moving.
    if (cmd.lever == go && std::fabs(speed) < kStillKmh)
        stuckFor_ += dt;
    else
        stuckFor_ = 0.0;
    if (stuckFor_ >= def_.stuckSeconds) {
        backingFor_ = 0.0;
        backOffSteer_ = lastSteer_ >= 0.0f ? -1.0f : 1.0f;
        ++backOffs_;
        cmd.lever = away;
        cmd.steer = backOffSteer_;
    }
    return cmd;
}

}  // namespace furrow
