#pragma once
// The cargo bot's driver: follows a planned route with pure pursuit and keeps a speed fitted to
// the bends ahead, the goal and whether a load is in tow. It only decides what a player's hands
// do (how far to steer, and whether the drive lever asks for gas, nothing, braking or reverse);
// the hands (cargo_hands.h) put that on the game's controls. A route may also be backed along
// (to put the tractor's hitch to a trailer's drawbar). When the vehicle stops against something
// while asking to move it backs off the other way for a moment and asks for a new route.

#include <glm/vec2.hpp>

#include "app/autoplay/cargo_route.h"

namespace furrow {

// What the drive lever is asked for. Brake and Reverse are the same lever position (below
// neutral): rolling forward the vehicle brakes, at rest it backs up.
enum class LeverAsk { Gas, Coast, Brake, Reverse };

struct DriveCommand {
    float steer = 0.0f;  // -1 full left .. 1 full right
    LeverAsk lever = LeverAsk::Coast;
};

// What the driver reads off the vehicle each frame.
struct VehicleState {
    glm::vec2 rearAxle{0.0f};        // the middle of the rear axle, on the ground
    glm::vec2 heading{0.0f, 1.0f};   // unit forward on the ground
    float forwardSpeedKmh = 0.0f;    // signed along the heading
    float steerLockDegrees = 35.0f;  // the front wheels' lock at this speed
    float wheelbaseMetres = 2.5f;
    float maxSpeedKmh = 35.0f;
    bool towing = false;
};

struct CargoDriverDef {
    float cruiseKmh = 26.0f;        // on a clear straight
    float towingKmh = 18.0f;        // with a trailer or a tractor in tow
    float cornerKmh = 9.0f;         // through a sharp bend
    float arriveKmh = 6.0f;         // at the goal
    float reverseKmh = 5.0f;        // backing along a route
    float slowDownPerMetre = 1.3f;  // km/h more allowed per metre before a bend or the goal
    float lookAheadMetres = 5.0f;   // pure pursuit look-ahead at rest
    float lookAheadPerKmh = 0.3f;   // and its growth with speed
    float maxLookAheadMetres = 16.0f;
    float arriveMetres = 1.5f;    // the route counts as driven this near its end
    double stuckSeconds = 2.0;    // asking for gas without moving this long means stuck
    double backOffSeconds = 2.5;  // how long it reverses to get free
};

class CargoDriver {
public:
    explicit CargoDriver(CargoDriverDef def = {}) : def_(def) {}

    // Starts following a new route (from the vehicle's position to the goal), driving forward or
    // backing along it (the rear leading).
    void follow(Route route, bool reversing = false);
    bool reversing() const { return reversing_; }
    bool hasRoute() const { return !route_.points.empty(); }
    const Route& route() const { return route_; }

    // One frame's decision. With `yield` the vehicle is brought to a stop and held where it is
    // (traffic in the way), which does not count as being stuck.
    DriveCommand step(const VehicleState& vehicle, double dt, bool yield = false);

    // Metres of route left from the nearest point to the goal.
    float remainingMetres() const { return remaining_; }
    // Whether the vehicle is within arriveMetres of the route's end.
    bool arrived() const { return arrived_; }
    // Set after a back-off and when the vehicle strays far from the route; cleared by follow.
    bool wantsNewRoute() const { return wantsNewRoute_; }
    // How far the vehicle is from the route, metres.
    float offRouteMetres() const { return offRoute_; }
    // Times it backed off since the last route.
    int backOffs() const { return backOffs_; }

private:
    // The point `s` metres along the route (past the end: on along the last leg).
    glm::vec2 pointAt(float s) const;
    glm::vec2 directionAt(float s) const;
    void locate(glm::vec2 p);
    float speedTarget(const VehicleState& v, float headingError) const;

    CargoDriverDef def_;
    Route route_;
    std::vector<float> along_;  // arc length at each route point
    float progress_ = 0.0f;     // arc length of the nearest point
    float remaining_ = 0.0f;
    float offRoute_ = 0.0f;
    bool arrived_ = false;
    bool wantsNewRoute_ = false;
    bool reversing_ = false;
    double stuckFor_ = 0.0;
    double backingFor_ = -1.0;  // >= 0 while backing off
    float backOffSteer_ = 0.0f;
    float lastSteer_ = 0.0f;
    int backOffs_ = 0;
};

}  // namespace furrow
