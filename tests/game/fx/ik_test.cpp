// The driver's hand and gaze placement: the weights each hand behaviour sets with ikActive on and
// off (the two share the look-at), the bones the animator's pass then moves, and the game's driver
// figure at its wheel, on its own and in the garage's tractors.
#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "engine/anim/animator.h"
#include "engine/core/registry.h"
#include "game/fx/ik_control.h"
#include "tests/game/fx/fx_fixture.h"

namespace furrow::test {
namespace {

struct IkCase {
    const char* name;
    friend void PrintTo(const IkCase& c, std::ostream* os) { *os << c.name; }
    bool left, right;  // ikActive of each
    float lookWeight;  // the later behaviour on the figure (the right) decides the shared look
};

class IkTest : public FxTest {
protected:
    // A figure: a head and two hands under an animator with no controller of its own (the rest
    // pose is the animated pose), the left and right placement in that order, and their targets.
    void figure(bool left, bool right) {
        SceneObject& root = object("Figure", {0, 0, 0});
        head = &object("Head", {0, 1.6f, 0}, &root);
        handL = &object("HandL", {-0.3f, 1.0f, 0}, &root);
        handR = &object("HandR", {0.3f, 1.0f, 0}, &root);
        gripL = &object("GripL", {-0.2f, 1.2f, 0.5f});
        gripL->transform().setEulerAngles({-50, 0, 90});
        gripR = &object("GripR", {0.2f, 1.2f, 0.5f});
        gripR->transform().setEulerAngles({-50, 0, -90});
        look = &object("Look", {2, 1.6f, 5});
        animator = &root.addComponent<Animator>();
        animator->headBone = "Head";
        animator->leftHandBone = "HandL";
        animator->rightHandBone = "HandR";
        auto& l = root.addComponent<IKControlLeft>();
        l.ikActive = left;
        l.leftHandObj = gripL->transform();
        l.lookObj = look->transform();
        auto& r = root.addComponent<IKControlRight>();
        r.ikActive = right;
        r.rightHandObj = gripR->transform();
        r.lookObj = look->transform();
        wake(root);
        leftControl = &l;
        rightControl = &r;
    }
    bool gazesAt(const SceneObject& target) const {
        glm::vec3 to = glm::normalize(target.transform().position() - head->transform().position());
        return glm::dot(head->transform().forward(), to) > 0.9999f;
    }
    static bool sameTurn(const SceneObject& a, const SceneObject& b) {
        return std::fabs(glm::dot(a.transform().rotation(), b.transform().rotation())) > 0.9999f;
    }

    Animator* animator = nullptr;
    IKControlLeft* leftControl = nullptr;
    IKControlRight* rightControl = nullptr;
    SceneObject *head = nullptr, *handL = nullptr, *handR = nullptr;
    SceneObject *gripL = nullptr, *gripR = nullptr, *look = nullptr;
};

class IkWeightsTest : public IkTest, public ::testing::WithParamInterface<IkCase> {};

TEST_P(IkWeightsTest, EachHandIsOnItsTargetOnlyWhileItsPlacementIsOn) {
    const IkCase& c = GetParam();
    figure(c.left, c.right);
    const glm::vec3 restL = handL->transform().position(), restR = handR->transform().position();
    frames(1);
    // Both found the figure's animator on their own object on the first frame.
    for (const Component* control :
         {static_cast<Component*>(leftControl), static_cast<Component*>(rightControl)})
        EXPECT_EQ(readMember(*control, "animator").as<ComponentRef>().id, animator->id());
    const IKTarget& l = animator->ikTarget(IKGoal::LeftHand);
    const IKTarget& r = animator->ikTarget(IKGoal::RightHand);
    EXPECT_EQ(l.positionWeight, c.left ? 1.0f : 0.0f);
    EXPECT_EQ(l.rotationWeight, c.left ? 1.0f : 0.0f);
    EXPECT_EQ(r.positionWeight, c.right ? 1.0f : 0.0f);
    EXPECT_EQ(r.rotationWeight, c.right ? 1.0f : 0.0f);
    EXPECT_EQ(animator->lookAtTarget().weight, c.lookWeight);

    EXPECT_TRUE(
        near(handL->transform().position(), c.left ? gripL->transform().position() : restL));
    EXPECT_TRUE(
        near(handR->transform().position(), c.right ? gripR->transform().position() : restR));
    if (c.left) EXPECT_TRUE(sameTurn(*handL, *gripL));
    if (c.right) EXPECT_TRUE(sameTurn(*handR, *gripR));
    EXPECT_EQ(gazesAt(*look), c.lookWeight == 1.0f);
    EXPECT_TRUE(errorCodes().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, IkWeightsTest,
                         ::testing::Values(IkCase{"BothOn", true, true, 1.0f},
                                           IkCase{"LeftOnly", true, false, 0.0f},
                                           IkCase{"RightOnly", false, true, 1.0f},
                                           IkCase{"BothOff", false, false, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IkTest, TheHandsFollowTheirTargetsAndGoBackToTheirPoseWhenPlacementStops) {
    figure(true, true);
    const glm::vec3 restL = handL->transform().position();
    frames(1);
    gripL->transform().setPosition({-0.4f, 1.3f, 0.6f});  // the wheel turns
    look->transform().setPosition({-3, 1.8f, 4});
    frames(1);
    EXPECT_TRUE(near(handL->transform().position(), {-0.4f, 1.3f, 0.6f}));
    EXPECT_TRUE(gazesAt(*look));

    leftControl->ikActive = false;
    frames(1);
    EXPECT_TRUE(near(handL->transform().position(), restL)) << "no creeping toward the target";
    EXPECT_EQ(animator->lookAtTarget().weight, 1.0f) << "the right still looks";
    rightControl->ikActive = false;
    frames(1);
    EXPECT_EQ(animator->lookAtTarget().weight, 0.0f);
    EXPECT_FALSE(gazesAt(*look));
}

TEST_F(IkTest, WithoutTargetsThePoseIsLeftAlone) {
    figure(true, true);
    leftControl->leftHandObj = none;
    leftControl->lookObj = none;
    rightControl->rightHandObj = none;
    rightControl->lookObj = none;
    const glm::vec3 restL = handL->transform().position();
    const glm::quat restHead = head->transform().rotation();
    frames(2);
    EXPECT_TRUE(near(handL->transform().position(), restL));
    EXPECT_GT(std::fabs(glm::dot(head->transform().rotation(), restHead)), 0.99999f);
    EXPECT_TRUE(errorCodes().empty());
}

// ---- the game's driver ----

class DriverTest : public FxTest {
protected:
    // Whether the driver below `root` holds the wheel with both hands and looks at its target.
    static ::testing::AssertionResult atTheWheel(SceneObject& driver) {
        const struct {
            const char* hand;
            const char* grip;
        } hands[] = {{"Torso/ShoulderL/ElbowL/HandL", "SteeringWheel/LeftGrip"},
                     {"Torso/ShoulderR/ElbowR/HandR", "SteeringWheel/RightGrip"}};
        for (const auto& h : hands) {
            const glm::vec3 hand = below(driver, h.hand).transform().position();
            const glm::vec3 grip = below(driver, h.grip).transform().position();
            if (glm::length(hand - grip) > 1e-3f)
                return ::testing::AssertionFailure()
                       << driver.path() << ": " << h.hand << " is off its grip";
        }
        const Transform& head = below(driver, "Torso/Neck/Head").transform();
        const glm::vec3 to =
            glm::normalize(below(driver, "LookTarget").transform().position() - head.position());
        if (glm::dot(head.forward(), to) < 0.9999f)
            return ::testing::AssertionFailure() << driver.path() << ": looks elsewhere";
        return ::testing::AssertionSuccess();
    }
    // How far a hand had to move from its arm's reach to its grip (the arm's pose).
    static float stretch(SceneObject& driver, const char* elbow, const char* grip) {
        const Transform& e = below(driver, elbow).transform();
        const glm::vec3 armEnd = e.transformPoint({0, 0, 0.22f / e.lossyScale().z});
        return glm::length(armEnd - below(driver, grip).transform().position());
    }
};

TEST_F(DriverTest, TheDriverHoldsTheWheelAndLooksAheadWhereverHeSits) {
    SceneObject& driver = prefab("prefabs/fx/driver.json");
    driver.transform().setPosition({10, 1.85f, -4});
    driver.transform().setEulerAngles({0, 135, 0});
    seconds(1.0);
    EXPECT_TRUE(atTheWheel(driver));
    // The arms are posed for the wheel: the placement closes a gap of a few centimetres at most.
    EXPECT_LT(stretch(driver, "Torso/ShoulderL/ElbowL", "SteeringWheel/LeftGrip"), 0.05f);
    EXPECT_LT(stretch(driver, "Torso/ShoulderR/ElbowR", "SteeringWheel/RightGrip"), 0.05f);
    seconds(1.3);  // the sway of the torso moves the shoulders: the hands stay on the wheel
    EXPECT_TRUE(atTheWheel(driver));
    EXPECT_TRUE(errorCodes().empty());
}

TEST_F(DriverTest, EveryGarageTractorOnTheStandHasItsDriverAtTheWheel) {
    startScene("Main Menu");
    frames(5);
    click("/Canvas/MainMenuPanel/PlayButton");
    frames(5);
    click("/Canvas/ModeSelectionPanel/CargoModeButton");
    frames(5);
    SceneObject& holder = find("/GarageSet/Showroom/Holder");
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(holder.childCount(), 1);
        SceneObject& driver = below(holder.child(0), "Driver");
        EXPECT_TRUE(driver.activeInHierarchy());
        EXPECT_TRUE(atTheWheel(driver)) << "tractor " << i;
        click("/Canvas/GaragePanel/NextButton");
        frames(3);
    }
    EXPECT_TRUE(errorCodes().empty());
}

}  // namespace
}  // namespace furrow::test
