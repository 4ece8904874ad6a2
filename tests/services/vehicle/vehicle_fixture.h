#pragma once
// The fixture the vehicle tests share: a World with its physics, a flat static ground, a
// four-wheeled vehicle and a two-wheeled trailer built in code, on-screen driving controls with
// their pedals (no canvas: vehicles read the pressed flags), and frames of exactly one physics
// tick each.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/core_types.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "services/vehicle/chase_camera.h"
#include "services/vehicle/driving_controls.h"
#include "services/vehicle/trailer.h"
#include "services/vehicle/vehicle_controller.h"
#include "services/vehicle/vehicle_types.h"

namespace furrow::test {

inline void registerVehicleTestTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerCoreTypes(registry());
    registerPhysicsTypes(registry());
    registerVehicleTypes(registry());
}

inline void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// Heading in degrees, clockwise from +z seen from above.
inline float headingOf(const Transform& t) {
    glm::vec3 f = t.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

class VehicleTest : public ::testing::Test {
protected:
    static constexpr double kTick = 0.02;

    VehicleTest() {
        registerVehicleTestTypes();
        setSteeringScheme(kDefaultSteeringScheme);
        // Tiles of 100 m: rays against one huge box lose precision in Bullet.
        SceneObject& ground = world.createObject("Ground");
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j) {
                SceneObject& tile = world.createObject("Tile", &ground);
                tile.transform().setPosition({i * 100.0f, -0.5f, j * 100.0f});
                tile.addComponent<BoxCollider>().size = {100.0f, 1.0f, 100.0f};
            }
        world.wake(ground);
    }
    ~VehicleTest() override { setSteeringScheme(kDefaultSteeringScheme); }

    PhysicsWorld& physics() { return world.service<PhysicsWorld>(); }

    // A 3 t vehicle: a 2 x 1 x 4 m body on four wheels of 0.5 m radius, 2.8 m apart, facing +z
    // (turned by yawDegrees), standing on the ground (tiles of 100 m up to 350 m out).
    VehicleController& makeVehicle(const std::string& name = "Tractor",
                                   glm::vec3 position = {0.0f, 0.0f, 0.0f},
                                   float yawDegrees = 0.0f) {
        SceneObject& root = world.createObject(name);
        root.transform().setPosition(position);
        root.transform().setEulerAngles({0.0f, yawDegrees, 0.0f});
        Rigidbody& body = root.addComponent<Rigidbody>();
        body.mass = 3000.0f;
        body.automaticCenterOfMass = false;
        body.centerOfMass = {0.0f, 0.6f, 0.0f};
        SceneObject& chassis = world.createObject("Body", &root);
        chassis.transform().setLocalPosition({0.0f, 1.1f, 0.0f});
        chassis.addComponent<BoxCollider>().size = {2.0f, 1.0f, 4.0f};
        VehicleController& v = root.addComponent<VehicleController>();
        v.frontLeftWheel = wheel(root, "FL", {-0.9f, 0.5f, 1.4f});
        v.frontRightWheel = wheel(root, "FR", {0.9f, 0.5f, 1.4f});
        v.rearLeftWheel = wheel(root, "RL", {-0.9f, 0.5f, -1.4f});
        v.rearRightWheel = wheel(root, "RR", {0.9f, 0.5f, -1.4f});
        v.hitchPoint = {0.0f, 0.7f, -2.3f};
        world.wake(root);
        return v;
    }

    // A 1.5 t trailer box on two wheels, its tongue 2.5 m ahead of its axle, with a jack under the
    // tongue that it rests on while parked; as placed, parked (the Trailer disabled, its hinge
    // joint off).
    Trailer& makeTrailer(const std::string& name = "Trailer", glm::vec3 position = {0, 0, -6}) {
        SceneObject& root = world.createObject(name);
        root.transform().setPosition(position);
        Rigidbody& body = root.addComponent<Rigidbody>();
        body.mass = 1500.0f;
        body.automaticCenterOfMass = false;
        body.centerOfMass = {0.0f, 0.7f, 0.4f};
        SceneObject& box = world.createObject("Bed", &root);
        box.transform().setLocalPosition({0.0f, 1.1f, -0.3f});
        box.addComponent<BoxCollider>().size = {2.0f, 0.8f, 3.0f};
        SceneObject& jack = world.createObject("Jack", &root);
        jack.transform().setLocalPosition({0.0f, 0.55f, 2.2f});
        jack.addComponent<BoxCollider>().size = {0.2f, 0.3f, 0.2f};
        HingeJoint& hinge = root.addComponent<HingeJoint>();
        hinge.axis = {0.0f, 1.0f, 0.0f};
        hinge.setEnabled(false);
        Trailer& t = root.addComponent<Trailer>();
        t.wheels = {wheel(root, "WL", {-0.9f, 0.5f, 0.0f}), wheel(root, "WR", {0.9f, 0.5f, 0.0f})};
        t.hitchPoint = {0.0f, 0.7f, 2.5f};
        t.setEnabled(false);
        world.wake(root);
        return t;
    }

    // On-screen controls with all six pedals, active; vehicles read them.
    DrivingControls& makeControls() {
        SceneObject& canvas = world.createObject("DrivingControls");
        const char* names[] = {"Gas", "Brake", "Reverse", "Handbrake", "Left", "Right"};
        for (int k = 0; k < 6; ++k) {
            SceneObject& o = world.createObject(names[k], &canvas);
            o.addComponent<PedalControl>().kind = static_cast<PedalKind>(k);
        }
        DrivingControls& c = canvas.addComponent<DrivingControls>();
        world.wake(canvas);
        controls_ = Handle<DrivingControls>(&c);
        return c;
    }

    PedalControl& pedal(PedalKind kind) {
        if (!controls_) makeControls();
        DrivingControls& c = *controls_;
        Handle<PedalControl>* refs[] = {&c.accelerator, &c.brake,     &c.reverse,
                                        &c.handbrake,   &c.steerLeft, &c.steerRight};
        return **refs[static_cast<int>(kind)];
    }
    void hold(PedalKind kind, bool pressed = true) { pedal(kind).pressed = pressed; }
    void releaseAll() {
        for (int k = 0; k < 6; ++k) pedal(static_cast<PedalKind>(k)).pressed = false;
    }

    // Frames of exactly one physics tick each.
    void tick(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            world.input().beginFrame();
            world.step(kTick);
        }
    }
    void seconds(double s) { tick(static_cast<int>(std::lround(s / kTick))); }
    // Ticks until pred holds or the time runs out; the seconds it took, or -1.
    template <class F>
    double secondsUntil(F pred, double limit) {
        for (int i = 0; i * kTick < limit; ++i) {
            if (pred()) return i * kTick;
            tick();
        }
        return pred() ? limit : -1.0;
    }

    Rigidbody& bodyOf(Component& c) { return c.requireComponent<Rigidbody>(); }

    int errorsWithCode(const std::string& code) const {
        const auto& e = world.caughtErrors();
        return static_cast<int>(std::count_if(
            e.begin(), e.end(), [&](const CaughtError& x) { return x.code == code; }));
    }

    LogCapture logs;
    World world;

private:
    Handle<SceneObject> wheel(SceneObject& root, const std::string& name, glm::vec3 at) {
        SceneObject& w = world.createObject(name, &root);
        w.transform().setLocalPosition(at);
        return w.handle();
    }
    Handle<DrivingControls> controls_;
};

}  // namespace furrow::test
