// Many run-time changes in random order, every tick, while bodies touch, hang on joints and sit
// in triggers: the simulation must stay consistent with the scene (and, under the sanitizers,
// never touch anything that is gone).
#include <gtest/gtest.h>

#include <random>

#include "tests/engine/physics/physics_fixture.h"

namespace furrow::test {
namespace {

// Grows a random scene and alters it while it is being simulated, then compares the simulation's
// counts with a recount of the scene. spawn adds objects with random parents, bodies, colliders
// and joints, change applies one of ten alterations, and both reach existing objects through any,
// which draws from the shared list of handles. All choices come from one generator seeded by the
// test parameter, so a failing seed can be run again with the same sequence of draws.
class ChurnTest : public PhysicsTest, public ::testing::WithParamInterface<unsigned> {
protected:
    std::mt19937 random{GetParam()};
    // Handles, because objects are destroyed while they are still listed here: a handle then
    // compares equal to none, where a plain pointer would dangle.
    std::vector<Handle<SceneObject>> objects;

    // The distribution includes both ends, hence n - 1. n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    float uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    }

    SceneObject* any() {
        // Dropping dead handles first means that the drawn one can be dereferenced. An object
        // whose destruction is pending may still come back.
        std::erase_if(objects, [](const Handle<SceneObject>& h) { return h == none; });
        if (objects.empty()) return nullptr;
        return objects[static_cast<std::size_t>(pick(static_cast<int>(objects.size())))].get();
    }

    void spawn() {
        glm::vec3 at{uniform(-4, 4), uniform(0.5f, 6), uniform(-4, 4)};
        SceneObject* parent = pick(4) == 0 ? any() : nullptr;
        // A parent about to be destroyed would take the new object with it, so the object becomes
        // a root.
        if (parent && parent->destroyPending()) parent = nullptr;
        SceneObject& o = make("O", at, parent);
        if (pick(2)) o.addComponent<Rigidbody>().isKinematic = pick(3) == 0;
        switch (pick(3)) {
            case 0:
                o.addComponent<BoxCollider>().isTrigger = pick(4) == 0;
                break;
            case 1:
                o.addComponent<SphereCollider>().isTrigger = pick(4) == 0;
                break;
            case 2:
                o.addComponent<CapsuleCollider>().direction = pick(3);
                break;
        }
        if (pick(5) == 0 && o.getComponent<Rigidbody>()) {
            // Both branches are cast to Joint&, since the conditional operator needs one common
            // type for the two joint classes.
            auto& joint = pick(2) ? static_cast<Joint&>(o.addComponent<FixedJoint>())
                                  : static_cast<Joint&>(o.addComponent<HingeJoint>());
            // The new object is not in the list until the end of spawn, so the joint cannot be
            // tied to its own body here.
            if (SceneObject* other = any())
                if (auto* body = other->getComponent<Rigidbody>()) joint.connectedBody = body;
            if (pick(2)) joint.breakForce = uniform(10, 500);
        }
        logOn(o);
        objects.push_back(o.handle());
    }

    void change(SceneObject& o) {
        switch (pick(10)) {
            case 0:
                world.destroy(o);
                break;
            case 1:
                o.setActive(!o.activeSelf());
                break;
            case 2:
                if (auto* c = o.getComponent<Collider>()) c->setEnabled(!c->enabled());
                break;
            case 3:
                if (auto* c = o.getComponent<Collider>()) c->isTrigger = !c->isTrigger;
                break;
            case 4:
                if (auto* r = o.getComponent<Rigidbody>()) r->isKinematic = !r->isKinematic;
                break;
            case 5: {
                SceneObject* p = any();
                // Parenting to itself or to a descendant would close a loop in the hierarchy, so
                // those draws detach the object instead.
                if (p && p != &o && !p->isDescendantOf(o) && !p->destroyPending())
                    o.setParent(p);
                else
                    o.setParent(nullptr);
                break;
            }
            case 6:
                teleport(o, {uniform(-4, 4), uniform(0, 6), uniform(-4, 4)}, glm::quat(1, 0, 0, 0));
                break;
            case 7:
                o.transform().setLocalScale(glm::vec3(uniform(0.5f, 2.0f)));
                break;
            case 8:
                // Toggles the body: colliders lose the one they belonged to, or gain a new one.
                if (auto* r = o.getComponent<Rigidbody>())
                    world.destroy(*r);
                else
                    o.addComponent<Rigidbody>();
                break;
            case 9:
                if (auto* c = o.getComponent<Collider>()) world.destroy(*c);
                break;
        }
    }
};

TEST_P(ChurnTest, TheSimulationFollowsEveryChangeAndKeepsCount) {
    floor();
    for (int i = 0; i < 30; ++i) spawn();
    for (int frame = 0; frame < 400; ++frame) {
        if (pick(3) == 0) spawn();
        for (int k = 0; k < 3; ++k)
            if (SceneObject* o = any()) change(*o);
        tick();
        if (frame % 7 == 0) physics().raycastAll({uniform(-5, 5), 10, uniform(-5, 5)}, {0, -1, 0});

        // Changes at the end of the frame (a destroyed body leaves its colliders to be re-homed)
        // reach the simulation at its next sync.
        physics().syncTransforms();
        // Counted afresh from the components on every frame, floor included, so the expected
        // numbers share no state with the simulation.
        int bodies = 0, colliders = 0;
        for (SceneObject* o : world.allObjects()) {
            for (Rigidbody* r : o->getComponents<Rigidbody>()) bodies += r->isActiveAndEnabled();
            for (Collider* c : o->getComponents<Collider>()) colliders += c->isActiveAndEnabled();
        }
        PhysicsStats s = physics().stats();
        // ASSERT stops at the first frame that differs, which is the one closest to the cause.
        ASSERT_EQ(s.bodies, bodies) << "frame " << frame;
        // Every active collider has to fall into exactly one of the three groups: a trigger on a
        // body counts as a trigger and not as a body collider as well.
        ASSERT_EQ(s.staticColliders + s.bodyColliders + s.triggers, colliders) << "frame " << frame;
    }
    EXPECT_GT(physics().stats().ticks, 0);
}

// Seeds that once caught a fault (a second body left waiting forever), and a few more.
INSTANTIATE_TEST_SUITE_P(Seeds, ChurnTest, ::testing::Values(1u, 5u, 7u, 42u, 20240611u));

}  // namespace
}  // namespace furrow::test
