#pragma once
// The fixture the physics tests share: a World with its physics, objects built in code (live at
// once, so components join the simulation as they are added), a static floor, and a behaviour
// that writes down every contact it receives.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/contact.h"
#include "engine/core/core_types.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace furrow::test {

// Every contact it gets, as "enter:Other", "exit:Other" or "hit:Other" ("none" for a destroyed
// other side); test code may react to an enter or a hit.
class ContactLog : public Behaviour {
public:
    std::vector<std::string> events;
    Contact last;
    std::function<void(ContactLog&, const Contact&)> whenEntered;

    void onTriggerEnter(const Contact& c) override { note("enter", c, true); }
    void onTriggerExit(const Contact& c) override { note("exit", c, false); }
    void onCollisionEnter(const Contact& c) override { note("hit", c, true); }

    int count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

private:
    void note(const char* kind, const Contact& c, bool entered) {
        SceneObject* other = c.other.get();
        events.push_back(std::string(kind) + ":" + (other ? other->name() : "none"));
        last = c;
        if (entered && whenEntered) whenEntered(*this, c);
    }
};

inline void registerPhysicsTestTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerCoreTypes(registry());
    registerPhysicsTypes(registry());
}

class PhysicsTest : public ::testing::Test {
protected:
    static constexpr double kTick = 0.02;

    PhysicsTest() { registerPhysicsTestTypes(); }

    PhysicsWorld& physics() { return world.service<PhysicsWorld>(); }

    // A live object at a world position (under parent when given).
    SceneObject& make(const std::string& name, glm::vec3 position = glm::vec3(0.0f),
                      SceneObject* parent = nullptr) {
        SceneObject& o = world.createObject(name, parent);
        o.transform().setPosition(position);
        world.wake(o);
        return o;
    }

    // A static box, 100 m across, whose top face is at y = 0.
    SceneObject& floor() {
        SceneObject& o = make("Floor", {0.0f, -0.5f, 0.0f});
        o.addComponent<BoxCollider>().size = {100.0f, 1.0f, 100.0f};
        return o;
    }

    SceneObject& staticBox(const std::string& name, glm::vec3 position, glm::vec3 size,
                           bool trigger = false) {
        SceneObject& o = make(name, position);
        auto& box = o.addComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return o;
    }

    // A dynamic one-metre box (unless told otherwise) with a Rigidbody.
    SceneObject& bodyBox(const std::string& name, glm::vec3 position, bool kinematic = false,
                         glm::vec3 size = glm::vec3(1.0f)) {
        SceneObject& o = make(name, position);
        auto& body = o.addComponent<Rigidbody>();
        body.isKinematic = kinematic;
        o.addComponent<BoxCollider>().size = size;
        return o;
    }

    Rigidbody& bodyOf(SceneObject& o) { return o.requireComponent<Rigidbody>(); }
    ContactLog& logOn(SceneObject& o) { return o.addComponent<ContactLog>(); }

    // Frames of exactly one physics tick each.
    void tick(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) world.step(kTick);
    }

    int errorsWithCode(const std::string& code) const {
        const auto& e = world.caughtErrors();
        return static_cast<int>(std::count_if(
            e.begin(), e.end(), [&](const CaughtError& x) { return x.code == code; }));
    }

    LogCapture logs;
    World world;
};

inline void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// Same orientation (q and -q are the same rotation).
inline void expectSameRotation(glm::quat a, glm::quat b, float tolerance = 1e-3f) {
    EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, tolerance);
}

}  // namespace furrow::test
