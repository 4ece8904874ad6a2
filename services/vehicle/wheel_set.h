#pragma once
// Inside services/vehicle only (it names Bullet types): a set of raycast wheels under one rigid
// body, on Bullet's raycast vehicle. Include it from this module's .cpp files, never from a header.
//
// The wheels hang from the body along its down axis and roll along its forward (+z) axis; steering
// turns a wheel clockwise seen from above for a positive angle (to the right, +x). Wheel rays skip
// the body itself, triggers, and every body a joint ties to it (a hitched trailer, its tractor).

#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "services/vehicle/suspension.h"

class btRaycastVehicle;
class btRigidBody;
class btVector3;

namespace furrow {

class PhysicsWorld;
class Rigidbody;

namespace vehicle_detail {

struct WheelDef {
    Handle<SceneObject> visual;
    glm::vec3 restOffset{0.0f};  // the wheel centre at rest, in the root's frame (metres)
    glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};  // the visual's rotation in the root's frame
    float radius = 0.5f;
    bool front = false;
};

// Takes a wheel's rest placement from where its object stands under the root now.
WheelDef wheelDefOf(const SceneObject& root, const SceneObject& wheel, float radius, bool front);

struct WheelCommand {
    float driveForce = 0.0f;  // newtons along the wheel's forward direction
    float brakeForce = 0.0f;  // newtons, at most, against its rolling
    float steerRadians = 0.0f;
};

// Suspension settings with every value finite and usable.
VehicleSuspension sanitized(const VehicleSuspension& s);

class WheelSet {
public:
    explicit WheelSet(std::vector<WheelDef> wheels);
    ~WheelSet();
    WheelSet(const WheelSet&) = delete;
    WheelSet& operator=(const WheelSet&) = delete;

    int count() const { return static_cast<int>(defs_.size()); }
    // One physics tick of the wheels under body. Commands are per wheel (missing ones are none).
    // Does nothing and returns false while the body is outside the simulation, kinematic, or
    // asleep (unless wake is set, which wakes it). With holdAtRest a body that has come to rest
    // on still ground, no wheel driven, stays put where its brakes and tyres can hold it against
    // the slope (see holdStill).
    bool step(Rigidbody& body, const VehicleSuspension& suspension,
              const std::vector<WheelCommand>& commands, double dt, bool wake,
              bool holdAtRest = false);
    const WheelReadout& readout(int wheel) const {
        return readouts_.at(static_cast<size_t>(wheel));
    }
    // Radius of wheel i, metres.
    float radius(int wheel) const { return defs_.at(static_cast<size_t>(wheel)).radius; }
    bool isFront(int wheel) const { return defs_.at(static_cast<size_t>(wheel)).front; }
    // Where wheel i's centre rests, in the root's frame.
    glm::vec3 restOffset(int wheel) const {
        return defs_.at(static_cast<size_t>(wheel)).restOffset;
    }
    // Moves each wheel's visual to its spring's length, steering angle and spin under root.
    void placeVisuals(const Transform& root) const;

private:
    class Raycaster;
    void build(btRigidBody& chassis, PhysicsWorld& physics);
    void apply(const VehicleSuspension& s, glm::vec3 com, float mass,
               const std::vector<WheelCommand>& commands);
    void read(const std::vector<WheelCommand>& commands);
    void holdStill(const VehicleSuspension& s, const std::vector<WheelCommand>& commands,
                   const btVector3& gravity, double dt);

    std::vector<WheelDef> defs_;
    std::vector<WheelReadout> readouts_;
    std::unique_ptr<Raycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
    btRigidBody* chassis_ = nullptr;
};

}  // namespace vehicle_detail
}  // namespace furrow
