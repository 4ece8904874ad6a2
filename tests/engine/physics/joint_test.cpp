// Joints: a fixed joint keeps two bodies together, a hinge lets one swing about its axis, a
// joint connects at run time (hitching), a swinging hinge also tips within its limit, holds to the
// world without a connected body, breaks under too much force, and lets go when a body it holds
// goes away.
#include <gtest/gtest.h>

#include "tests/engine/physics/physics_fixture.h"

namespace furrow::test {
namespace {

class JointTest : public PhysicsTest {
protected:
    // B's position in A's frame.
    glm::vec3 offsetIn(SceneObject& a, SceneObject& b) {
        return glm::inverse(a.transform().rotation()) *
               (b.transform().position() - a.transform().position());
    }
};

TEST_F(JointTest, AFixedJointKeepsTwoBodiesTogetherThroughAFallAndAKnock) {
    floor();
    SceneObject& a = bodyBox("A", {0.0f, 5.0f, 0.0f});
    SceneObject& b = bodyBox("B", {1.5f, 5.0f, 0.0f});
    auto& joint = a.addComponent<FixedJoint>();
    joint.connectedBody = &bodyOf(b);
    tick();
    EXPECT_TRUE(joint.isConnected());
    glm::vec3 offset = offsetIn(a, b);

    tick(100);
    bodyOf(a).addForce({0.0f, 0.0f, 4.0f}, ForceMode::VelocityChange);
    tick(100);
    expectNear(offsetIn(a, b), offset, 0.03f);
    expectSameRotation(glm::inverse(a.transform().rotation()) * b.transform().rotation(),
                       glm::quat(1, 0, 0, 0), 2e-3f);
    EXPECT_GT(b.transform().position().z, 0.5f) << "the knock moved both";
}

TEST_F(JointTest, ConnectingABodyAtRunTimeHitchesATrailer) {
    SceneObject& tractor = bodyBox("Tractor", {0.0f, 0.0f, 0.0f});
    SceneObject& trailer = bodyBox("Trailer", {0.0f, 0.0f, -3.0f}, true);
    for (SceneObject* o : {&tractor, &trailer}) bodyOf(*o).useGravity = false;
    auto& hitch = trailer.addComponent<FixedJoint>();
    hitch.anchor = {0.0f, 0.0f, 1.5f};
    tick(5);
    EXPECT_FALSE(hitch.isConnected()) << "a kinematic trailer on the world holds nothing";

    hitch.connectedBody = &bodyOf(tractor);
    bodyOf(trailer).isKinematic = false;
    tick();
    EXPECT_TRUE(hitch.isConnected());
    // The tractor drives ahead along the hitch line; the trailer comes along behind it.
    for (int i = 0; i < 50; ++i) {
        bodyOf(tractor).setVelocity({0.0f, 0.0f, 2.0f});
        tick();
    }
    EXPECT_NEAR(tractor.transform().position().z, 2.0f, 0.05f);
    expectNear(trailer.transform().position(),
               tractor.transform().position() + glm::vec3(0.0f, 0.0f, -3.0f), 0.05f);
}

TEST_F(JointTest, WithNoConnectedBodyAJointHoldsTheBodyToTheWorld) {
    SceneObject& sign = bodyBox("Sign", {0.0f, 10.0f, 0.0f});
    sign.addComponent<FixedJoint>();
    tick(100);
    expectNear(sign.transform().position(), {0.0f, 10.0f, 0.0f}, 0.02f);
}

TEST_F(JointTest, AHingeSwingsAboutItsAxisAndKeepsItsReach) {
    SceneObject& bob = bodyBox("Bob", {0.0f, 5.0f, 0.0f}, false, glm::vec3(0.5f));
    auto& hinge = bob.addComponent<HingeJoint>();
    hinge.anchor = {0.0f, 2.0f, 0.0f};  // the pivot 2 m above
    hinge.axis = {0.0f, 0.0f, 1.0f};
    tick();
    bodyOf(bob).setVelocity({3.0f, 0.0f, 0.0f});

    float widest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        tick();
        glm::vec3 p = bob.transform().position();
        EXPECT_NEAR(glm::length(p - glm::vec3(0.0f, 7.0f, 0.0f)), 2.0f, 0.02f);
        EXPECT_NEAR(p.z, 0.0f, 1e-3f);
        widest = std::max(widest, std::fabs(hinge.angle()));
    }
    EXPECT_GT(widest, 30.0f);
}

TEST_F(JointTest, AHingeWithLimitsStopsAtThem) {
    SceneObject& door = bodyBox("Door", {0.0f, 5.0f, 0.0f}, false, glm::vec3(0.5f));
    bodyOf(door).useGravity = false;
    auto& hinge = door.addComponent<HingeJoint>();
    hinge.anchor = {0.0f, 2.0f, 0.0f};
    hinge.axis = {0.0f, 0.0f, 1.0f};
    hinge.useLimits = true;
    hinge.minAngle = -20.0f;
    hinge.maxAngle = 20.0f;
    tick();
    for (int i = 0; i < 60; ++i) {
        bodyOf(door).addForce({40.0f, 0.0f, 0.0f});
        tick();
    }
    EXPECT_GT(std::fabs(hinge.angle()), 15.0f);
    EXPECT_LT(std::fabs(hinge.angle()), 23.0f);
}

// A hitch: a body held at its front end to a vertical hinge, tail free to droop under gravity,
// then spun about the hinge. A plain hinge keeps it level; a swinging one lets it tip to its
// swing limit (80 degrees at most) and no further; both turn about the hinge.
TEST_F(JointTest, ASwingingHingeAlsoTipsAcrossItsAxisUpToItsLimit) {
    struct Row {
        float swingLimit;
        float minTip, maxTip;  // degrees the tail droops
    };
    const Row rows[] = {{0.0f, 0.0f, 1.0f}, {20.0f, 17.0f, 23.0f}, {200.0f, 76.0f, 82.0f}};
    float x = 0.0f;
    for (const Row& r : rows) {
        SceneObject& bar = bodyBox("Bar", {x, 5.0f, 0.0f}, false, glm::vec3(0.4f, 0.4f, 3.0f));
        x += 10.0f;
        auto& hinge = bar.addComponent<HingeJoint>();
        hinge.anchor = {0.0f, 0.0f, 1.5f};
        hinge.axis = {0.0f, 1.0f, 0.0f};
        hinge.swingLimit = r.swingLimit;
        tick(150);
        float tip = glm::degrees(std::asin(std::clamp(bar.transform().forward().y, -1.0f, 1.0f)));
        EXPECT_GE(tip, r.minTip) << "swing " << r.swingLimit;
        EXPECT_LE(tip, r.maxTip) << "swing " << r.swingLimit;
        glm::vec3 front = bar.transform().transformPoint(hinge.anchor);
        expectNear(front, {x - 10.0f, 5.0f, 1.5f}, 0.03f);
        if (tip > 30.0f) continue;  // hanging nearly straight down: nothing to turn
        // Sideways at the centre, 2 radians a second about the hinge.
        float reach = 1.5f * std::cos(glm::radians(tip));
        bodyOf(bar).setVelocity({2.0f * reach, 0.0f, 0.0f});
        tick(25);
        EXPECT_GT(std::fabs(hinge.angle()), 30.0f)
            << "turns about the hinge, swing " << r.swingLimit;
    }
}

TEST_F(JointTest, TooMuchForceBreaksTheJointWhichDestroysItself) {
    SceneObject& light = bodyBox("Light", {0.0f, 10.0f, 0.0f});
    SceneObject& heavy = bodyBox("Heavy", {5.0f, 10.0f, 0.0f});
    bodyOf(light).mass = 1.0f;
    bodyOf(heavy).mass = 50.0f;  // about 490 N on a 200 N joint
    for (SceneObject* o : {&light, &heavy}) o->addComponent<FixedJoint>().breakForce = 200.0f;
    Handle<FixedJoint> holding = light.getComponent<FixedJoint>();
    Handle<FixedJoint> breaking = heavy.getComponent<FixedJoint>();
    tick(30);

    EXPECT_EQ(breaking, none);
    EXPECT_TRUE(holding);
    EXPECT_LT(heavy.transform().position().y, 9.0f) << "it fell once the joint let go";
    expectNear(light.transform().position(), {0.0f, 10.0f, 0.0f}, 0.02f);
}

TEST_F(JointTest, WhenTheConnectedBodyGoesTheJointLetsGo) {
    SceneObject& a = bodyBox("A", {0.0f, 10.0f, 0.0f});
    SceneObject& post = bodyBox("Post", {2.0f, 10.0f, 0.0f}, true);
    auto& joint = a.addComponent<FixedJoint>();
    joint.connectedBody = &bodyOf(post);
    tick(10);
    EXPECT_TRUE(joint.isConnected());
    expectNear(a.transform().position(), {0.0f, 10.0f, 0.0f}, 0.02f);

    world.destroy(post);
    tick(30);
    EXPECT_FALSE(joint.isConnected());
    EXPECT_LT(a.transform().position().y, 9.0f) << "not held to the world either";
}

}  // namespace
}  // namespace furrow::test
