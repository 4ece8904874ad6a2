// The physics types as scene files and scenarios see them: registered names and fields, the
// properties scenarios read and write, needs checks, and copies made from a template.
#include <gtest/gtest.h>

#include "tests/engine/physics/physics_fixture.h"

namespace furrow::test {
namespace {

// Adds nothing to PhysicsTest. GoogleTest builds a fresh fixture, and so a fresh World, for each
// test, and the base constructor has filled the registry before a test body looks anything up.
class PhysicsTypesTest : public PhysicsTest {};

struct MemberCase {
    const char* type;
    std::vector<const char*> fields;
    std::vector<const char*> properties;
};

// The table is checked one way only: a listed name that is missing fails, while a member that
// exists but isn't listed passes, as swingLimit on HingeJoint does. An empty properties list
// checks nothing.
TEST_F(PhysicsTypesTest, EveryTypeIsRegisteredWithItsSceneFieldsAndProperties) {
    const std::vector<MemberCase> cases = {
        {"Rigidbody",
         {"mass", "drag", "angularDrag", "useGravity", "isKinematic", "automaticCenterOfMass",
          "centerOfMass", "constraints"},
         {"velocity", "angularVelocity", "isSleeping", "worldCenterOfMass"}},
        {"BoxCollider", {"center", "isTrigger", "size"}, {"attachedRigidbody"}},
        {"SphereCollider", {"center", "isTrigger", "radius"}, {"attachedRigidbody"}},
        {"CapsuleCollider", {"center", "isTrigger", "radius", "height", "direction"}, {}},
        {"FixedJoint",
         {"connectedBody", "anchor", "breakForce", "enableCollision"},
         {"isConnected"}},
        {"HingeJoint",
         {"connectedBody", "anchor", "axis", "useLimits", "minAngle", "maxAngle"},
         {"angle"}},
    };
    for (const auto& c : cases) {
        const TypeInfo* t = registry().find(c.type);
        // This must be an ASSERT, because the lines below dereference t. The EXPECTs after it let
        // one run report several missing members.
        ASSERT_NE(t, nullptr) << c.type;
        EXPECT_TRUE(t->create) << c.type << " can be made by scene files";
        for (const char* f : c.fields) EXPECT_NE(t->field(f), nullptr) << c.type << "." << f;
        for (const char* p : c.properties) EXPECT_NE(t->property(p), nullptr) << c.type << "." << p;
    }
}

TEST_F(PhysicsTypesTest, WritingIsKinematicByNameFreezesTheBodyAtTheNextTick) {
    SceneObject& box = bodyBox("Box", {0.0f, 10.0f, 0.0f});
    Rigidbody& body = bodyOf(box);
    tick(5);
    EXPECT_TRUE(readMember(body, "isKinematic") == Value(false));

    writeMember(body, "isKinematic", true);
    tick();
    // The height is read after a tick, not right after the write, because the freeze takes hold at
    // that tick. The later comparison is exact: a frozen body must not drift at all.
    float y = box.transform().position().y;
    tick(10);
    EXPECT_EQ(box.transform().position().y, y);

    writeMember(body, "isKinematic", false);
    // One tick at 20 m/s lifts the box by about 20 * 0.02 = 0.4 m, far more than gravity takes
    // back in that time.
    writeMember(body, "velocity", glm::vec3(0.0f, 20.0f, 0.0f));
    tick();
    EXPECT_GT(box.transform().position().y, y);
    EXPECT_TRUE(readMember(body, "velocity").is<glm::vec3>());
}

TEST_F(PhysicsTypesTest, WritingIsTriggerByNameTurnsASolidIntoATrigger) {
    floor();
    SceneObject& pad = staticBox("Pad", {0.0f, 0.5f, 0.0f}, {4.0f, 1.0f, 4.0f});
    SceneObject& box = bodyBox("Box", {0.0f, 3.0f, 0.0f});
    tick(100);
    EXPECT_NEAR(box.transform().position().y, 1.5f, 0.02f) << "resting on the pad";

    writeMember(*pad.getComponent<BoxCollider>(), "isTrigger", true);
    tick(100);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f) << "fell through onto the floor";
    EXPECT_TRUE(readMember(*pad.getComponent<BoxCollider>(), "isTrigger") == Value(true));
}

TEST_F(PhysicsTypesTest, AJointNeedsARigidbodyOnItsObjectButNoConnectedBody) {
    // Runs the needs checks registered for the component's type, without a scene load, and returns
    // what they reported.
    auto issuesOf = [](const Component& c) {
        Needs needs;
        for (const auto& check : c.type()->needs) check(c, needs);
        return needs.issues;
    };
    SceneObject& loose = make("Loose");
    auto& lonely = loose.addComponent<HingeJoint>();
    auto issues = issuesOf(lonely);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].code, "scene.need-component");
    EXPECT_EQ(issues[0].objectPath, "/Loose");

    SceneObject& gate = bodyBox("Gate", {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(issuesOf(gate.addComponent<FixedJoint>()).empty());
    tick(3);
    EXPECT_FALSE(lonely.isConnected()) << "without a body the joint does nothing";
}

TEST_F(PhysicsTypesTest, ACopyOfABodyFallsOnItsOwnWithTheSameSettings) {
    floor();
    SceneObject& original = bodyBox("Crate", {0.0f, 5.0f, 0.0f});
    bodyOf(original).mass = 7.0f;
    original.getComponent<BoxCollider>()->size = {2.0f, 2.0f, 2.0f};
    // Set before copying, so the template hangs at exactly y = 5 while the copy, made dynamic
    // below, falls.
    bodyOf(original).isKinematic = true;

    SceneObject& copy = world.instantiate(original);
    // Moved 10 m aside so the two-metre boxes don't overlap. A copy that lost the size would rest
    // at 0.5 if it fell back to a one-metre box, not at 1.
    copy.transform().setPosition({10.0f, 5.0f, 0.0f});
    bodyOf(copy).isKinematic = false;
    tick(150);
    EXPECT_EQ(bodyOf(copy).mass, 7.0f);
    EXPECT_NEAR(copy.transform().position().y, 1.0f, 0.02f) << "a 2 m box resting";
    EXPECT_EQ(original.transform().position().y, 5.0f);
}

// Uses createObject rather than make, so the fields are filled in before the object is woken. The
// sphere's lowest point is 0.75 + 0.25 = 1 m below the origin, hence the resting height of 1; with
// the centre ignored it would be 0.25.
TEST_F(PhysicsTypesTest, ComponentsMadeByNameAndFilledByFieldsWorkLikeScenesExpect) {
    floor();
    SceneObject& o = world.createObject("FromFile");
    o.transform().setPosition({0.0f, 4.0f, 0.0f});
    Component& body = o.addComponent(*registry().find("Rigidbody"));
    writeMember(body, "mass", 3.0);
    Component& sphere = o.addComponent(*registry().find("SphereCollider"));
    writeMember(sphere, "radius", 0.25);
    writeMember(sphere, "center", glm::vec3(0.0f, -0.75f, 0.0f));
    world.wake(o);
    tick(150);
    EXPECT_NEAR(o.transform().position().y, 1.0f, 0.02f);
}

}  // namespace
}  // namespace furrow::test
