// What a service that builds on Bullet (raycast vehicles) reaches through bullet_access.h: the
// dynamics world, a Rigidbody's btRigidBody and its frame, the ground body of a ray hit, and an
// action of its own stepping with the world.
#include <gtest/gtest.h>

#include "engine/physics/bullet_access.h"
#include "tests/engine/physics/physics_fixture.h"

namespace furrow::test {
namespace {

class BulletAccessTest : public PhysicsTest {};

// Holds its body up against gravity every step with impulses, as a vehicle's suspension does.
class Hover final : public btActionInterface {
public:
    explicit Hover(btRigidBody& body) : body_(body) {}
    void updateAction(btCollisionWorld*, btScalar step) override {
        body_.applyCentralImpulse(-body_.getGravity() / body_.getInvMass() * step);
    }
    void debugDraw(btIDebugDraw*) override {}

private:
    btRigidBody& body_;
};

TEST_F(BulletAccessTest, TheBodyIsInTheWorldAtTheComponentsPose) {
    SceneObject& car = make("Car", {1.0f, 5.0f, 2.0f});
    auto& body = car.addComponent<Rigidbody>();
    auto& box = car.addComponent<BoxCollider>();
    box.center = {0.0f, -0.5f, 0.0f};
    EXPECT_EQ(bulletBody(body), nullptr) << "not in the simulation before its first tick";
    tick();

    btRigidBody* rb = bulletBody(body);
    ASSERT_NE(rb, nullptr);
    auto& objects = bulletWorld(physics()).getCollisionObjectArray();
    EXPECT_LT(objects.findLinearSearch(rb), objects.size());
    expectNear(bodyFrameOffset(body), {0.0f, -0.5f, 0.0f}, 1e-5f);
    expectNear(fromBullet(rb->getCenterOfMassPosition()), body.worldCenterOfMass(), 1e-5f);
    expectNear(fromBullet(rb->getWorldTransform().getOrigin()) - bodyFrameOffset(body),
               car.transform().position(), 1e-5f);

    car.setActive(false);
    EXPECT_EQ(bulletBody(body), nullptr);
}

TEST_F(BulletAccessTest, AGroundBodyIsTheHitBodyOrBulletsFixedBody) {
    floor();
    SceneObject& crate = bodyBox("Crate", {0.0f, 3.0f, 0.0f}, true);
    tick();
    auto onCrate = physics().raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    ASSERT_TRUE(onCrate);
    EXPECT_EQ(&bulletGroundBody(*onCrate), bulletBody(bodyOf(crate)));
    auto onFloor = physics().raycast({5.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    ASSERT_TRUE(onFloor);
    EXPECT_EQ(&bulletGroundBody(*onFloor), &btTypedConstraint::getFixedBody());
}

TEST_F(BulletAccessTest, AnActionOfAServiceStepsWithTheWorld) {
    SceneObject& craft = bodyBox("Craft", {0.0f, 20.0f, 0.0f});
    tick();
    bodyOf(craft).setVelocity(glm::vec3(0.0f));
    float y = craft.transform().position().y;
    Hover hover(*bulletBody(bodyOf(craft)));
    bulletWorld(physics()).addAction(&hover);
    tick(50);
    // The action runs after each step's integration, so the body creeps by one tick of gravity
    // per tick instead of falling 5 m.
    EXPECT_NEAR(bodyOf(craft).velocity().y, 0.0f, 1e-3f);
    EXPECT_NEAR(craft.transform().position().y, y - 50 * 9.81f * 0.02f * 0.02f, 0.01f);
    bulletWorld(physics()).removeAction(&hover);
    tick(20);
    EXPECT_LT(bodyOf(craft).velocity().y, -3.0f);
}

}  // namespace
}  // namespace furrow::test
