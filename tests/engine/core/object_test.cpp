// Scene objects: declared tags, layers, active flags, the transform hierarchy and world poses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include <glm/gtc/quaternion.hpp>

#include "tests/engine/core/core_fixture.h"

namespace furrow::test {
namespace {

using ::testing::HasSubstr;

// Runs fn and returns the SceneError it threw; fails the test when it throws nothing.
template <class F>
SceneError sceneErrorOf(F&& fn) {
    try {
        fn();
    } catch (const SceneError& e) {
        // This returns a copy, so the caller can look at code() and what() after the handler has
        // ended. An exception of another type is not caught here and goes on to the test
        // framework, which fails the test.
        return e;
    }
    // ADD_FAILURE records the failure but does not leave the function, so a value must still be
    // returned for the caller to go on with.
    ADD_FAILURE() << "expected a SceneError";
    return SceneError("none", "");
}

void expectNear(glm::vec3 a, glm::vec3 b) {
    // The tolerance is absolute and applies per axis. It absorbs the float rounding from turning
    // and scaling, and it suits the coordinates used here, which reach no further than 12.
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Same orientation (q and -q are the same rotation).
void expectSameRotation(glm::quat a, glm::quat b) {
    // For unit quaternions the dot product is the cosine of half the angle between the two
    // rotations, so 1 means equal. A tolerance of 1e-4 lets through a difference of about 1.6
    // degrees. Taking the absolute value folds q and -q together.
    EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-4f);
}

glm::quat degreesAbout(float degrees, glm::vec3 axis) {
    // glm wants radians and a unit axis; a longer axis would give a quaternion that is not a
    // rotation. For 90 degrees about y the result has w and y both near 0.7071.
    return glm::angleAxis(glm::radians(degrees), axis);
}

// ---- tags ----

class TagTest : public CoreTest {};

TEST_F(TagTest, ANewObjectIsUntaggedAndUntaggedIsAlwaysDeclared) {
    world.declareTags({"Player"});
    SceneObject& o = make("Tractor");
    EXPECT_EQ(o.tag(), "Untagged");
    EXPECT_TRUE(world.isTagDeclared("Untagged"));
    EXPECT_NO_THROW(o.setTag("Untagged"));
}

// The two names differ by a few letters, so a lookup that matched prefixes or ignored case could
// mix them up. After setTag each tag has exactly one holder, and a mix-up would show as a count of
// 2 or as the wrong object.
TEST_F(TagTest, UntagIsAnOrdinaryDeclaredTagDistinctFromUntagged) {
    world.declareTags({"Player", "untag"});
    SceneObject& marked = make("Marked");
    SceneObject& plain = make("Plain");
    world.wake(marked);
    world.wake(plain);

    marked.setTag("untag");

    EXPECT_EQ(marked.tag(), "untag");
    EXPECT_TRUE(marked.compareTag("untag"));
    EXPECT_FALSE(marked.compareTag("Untagged"));
    EXPECT_EQ(world.findWithTag("untag"), &marked);
    EXPECT_EQ(world.countWithTag("untag"), 1);
    EXPECT_EQ(world.findWithTag("Untagged"), &plain);
    EXPECT_EQ(world.countWithTag("Untagged"), 1);
}

TEST_F(TagTest, AnUndeclaredTagIsRefusedAndTheOldTagKept) {
    world.declareTags({"Player", "untag"});
    SceneObject& parent = make("Yard");
    // The parent makes the path two steps long, so the message check below fails if the error
    // gives just the object's own name.
    SceneObject& o = make("Tractor", &parent);
    // A valid tag other than the default is set first. Without it, a refused setTag that reset the
    // object to "Untagged" could go unnoticed.
    o.setTag("Player");
    // Tags compare exactly: case, blanks and near-misses of the declared ones are all unknown.
    for (const char* tag : {"player", "Player ", "", "untagged", "Untag", "Enemy"}) {
        SCOPED_TRACE(tag);
        SceneError e = sceneErrorOf([&] { o.setTag(tag); });
        EXPECT_EQ(e.code(), errc::kUnknownTag);
        EXPECT_THAT(e.what(), HasSubstr("/Yard/Tractor"));
        EXPECT_EQ(o.tag(), "Player");
    }
}

// ---- layers ----

TEST_F(TagTest, LayersRunFromZeroToThirtyOne) {
    SceneObject& o = make("Tractor");
    struct Case {
        int layer;
        bool accepted;
    };
    // Both ends of the range are tried along with their outer neighbours, and the int extremes
    // catch a check made after narrowing. The first element spells out Case so that the list's
    // type can be deduced; the plain braces after it convert to that type.
    for (Case c : {Case{0, true},
                   {5, true},
                   {31, true},
                   {-1, false},
                   {32, false},
                   {INT_MIN, false},
                   {INT_MAX, false}}) {
        SCOPED_TRACE(c.layer);
        // No case uses layer 3, so an accepted value cannot be left over from the previous round,
        // and a refused one must leave exactly 3 behind.
        o.setLayer(3);
        if (c.accepted) {
            o.setLayer(c.layer);
            EXPECT_EQ(o.layer(), c.layer);
        } else {
            EXPECT_EQ(sceneErrorOf([&] { o.setLayer(c.layer); }).code(), errc::kBadLayer);
            EXPECT_EQ(o.layer(), 3);
        }
    }
}

// ---- active flags ----

class HierarchyTest : public CoreTest {
protected:
    // Member initialisers run before this body, in declaration order. Farm, barn and loft are
    // therefore already linked when the farm is woken, and farm must stay declared before barn,
    // and barn before loft, because each passes the address of the one above.
    HierarchyTest() { world.wake(farm); }
    SceneObject& farm = make("Farm");
    SceneObject& barn = make("Barn", &farm);
    SceneObject& loft = make("Loft", &barn);
};

TEST_F(HierarchyTest, ActiveInHierarchyNeedsTheObjectAndEveryAncestorActive) {
    barn.setActive(false);
    EXPECT_TRUE(loft.activeSelf());
    EXPECT_FALSE(loft.activeInHierarchy());
    EXPECT_FALSE(barn.activeInHierarchy());
    EXPECT_TRUE(farm.activeInHierarchy());

    // The blocking ancestor moves from the barn to the farm, two levels above the loft. A check
    // that looked at the direct parent's own flag alone would now wrongly report the loft as
    // active.
    farm.setActive(false);
    barn.setActive(true);
    EXPECT_FALSE(loft.activeInHierarchy()) << "the farm itself is still inactive";

    farm.setActive(true);
    EXPECT_TRUE(loft.activeInHierarchy());
}

TEST_F(HierarchyTest, AnAncestorsFlagDoesNotOverwriteTheChildsOwnFlag) {
    // The loft is switched off first, then the farm goes off and on again. If the farm pushed its
    // state down by writing the children's own flags, the second call would turn the loft back on.
    loft.setActive(false);
    farm.setActive(false);
    farm.setActive(true);
    EXPECT_FALSE(loft.activeSelf());
    EXPECT_FALSE(loft.activeInHierarchy());
}

// ---- children ----

TEST_F(HierarchyTest, ChildrenKeepTheirOrderAndAnIndexReachesEach) {
    SceneObject& a = make("A", &loft);
    SceneObject& b = make("B", &loft);
    SceneObject& c = make("C", &loft);
    ASSERT_EQ(loft.childCount(), 3);
    EXPECT_EQ(&loft.child(0), &a);
    EXPECT_EQ(&loft.child(1), &b);
    EXPECT_EQ(&loft.child(2), &c);
    EXPECT_EQ(&loft.transform().child(2), &c.transform());
    EXPECT_EQ(c.siblingIndex(), 2);

    // Removing one keeps the order of the rest.
    world.destroy(b);
    // The count is read after one run following destroy, so the test does not ask for the child to
    // be gone at once.
    run(1);
    ASSERT_EQ(loft.childCount(), 2);
    EXPECT_EQ(&loft.child(0), &a);
    EXPECT_EQ(&loft.child(1), &c);

    // C moves from index 1 to 0 and A shifts to 1; the two do not merely keep their places under
    // new numbers.
    c.setSiblingIndex(0);
    EXPECT_EQ(&loft.child(0), &c);
    EXPECT_EQ(&loft.child(1), &a);
}

TEST_F(HierarchyTest, AMissingChildNamesTheObjectPathTheIndexAndTheCount) {
    make("A", &loft);
    make("B", &loft);
    // With two children the valid indexes are 0 and 1. So 2 is the first one past the end, 5 is
    // well past it and -1 lies below the range. For 5 and -1 the index differs from the count,
    // which shows that the message carries both numbers.
    for (int index : {2, 5, -1}) {
        SCOPED_TRACE(index);
        SceneError e = sceneErrorOf([&] { loft.child(index); });
        EXPECT_EQ(e.code(), errc::kMissingChild);
        EXPECT_THAT(e.what(), HasSubstr("/Farm/Barn/Loft"));
        EXPECT_TRUE(mentionsNumber(e.what(), index)) << e.what();
        EXPECT_TRUE(mentionsNumber(e.what(), 2)) << e.what();
        EXPECT_EQ(sceneErrorOf([&] { loft.transform().child(index); }).code(), errc::kMissingChild);
    }
}

TEST_F(HierarchyTest, AnObjectCannotMoveUnderItselfOrItsOwnDescendant) {
    // Moving the barn under the loft would close a loop, barn to loft to barn, and a walk up the
    // parents would not end.
    for (SceneObject* target : {&barn, &loft}) {
        SCOPED_TRACE(target->name());
        EXPECT_EQ(sceneErrorOf([&] { barn.setParent(target); }).code(), errc::kTreeEdit);
    }
    // The links are checked from both sides, since a refusal that came after detaching the barn or
    // the loft would leave parent and child lists in disagreement.
    EXPECT_EQ(barn.parent(), &farm);
    EXPECT_EQ(loft.parent(), &barn);
    ASSERT_EQ(barn.childCount(), 1);
    EXPECT_EQ(&barn.child(0), &loft);
}

TEST_F(HierarchyTest, AMovedObjectLeavesItsOldParentAndJoinsTheEndOfTheNew) {
    SceneObject& shed = make("Shed", &farm);
    loft.setParent(&shed);
    EXPECT_EQ(barn.childCount(), 0);
    ASSERT_EQ(shed.childCount(), 1);
    EXPECT_EQ(loft.path(), "/Farm/Shed/Loft");

    // A null parent makes the loft a root, so its path shrinks to its own name.
    loft.setParent(nullptr);
    EXPECT_EQ(loft.parent(), nullptr);
    EXPECT_EQ(shed.childCount(), 0);
    EXPECT_EQ(loft.path(), "/Loft");
}

// ---- poses ----

class PoseTest : public HierarchyTest {
protected:
    PoseTest() {
        barn.transform().setLocalPosition({10.0f, 0.0f, -4.0f});
        barn.transform().setLocalRotation(degreesAbout(90.0f, {0, 1, 0}));
        barn.transform().setLocalScale(glm::vec3(2.0f));
        // The cart is a root here, so setting its world pose also settles its local one, which the
        // test without pose keeping relies on.
        cart.transform().setPosition({1.0f, 2.0f, 3.0f});
        cart.transform().setRotation(degreesAbout(30.0f, {1, 0, 0}));
    }
    // This is created after the base constructor has woken the farm and before the PoseTest body
    // poses it.
    SceneObject& cart = make("Cart");
};

TEST_F(PoseTest, ReparentingKeepsTheWorldPositionAndRotation) {
    // The kept pose needs a new local position. From the barn's origin the cart lies at (-9, 2,
    // 7); undoing the 90 degree turn gives (-7, 2, -9), and dividing by the scale of 2 gives
    // (-3.5, 1, -4.5).
    cart.setParent(&barn);
    expectNear(cart.transform().position(), {1.0f, 2.0f, 3.0f});
    expectSameRotation(cart.transform().rotation(), degreesAbout(30.0f, {1, 0, 0}));
    // The local pose is now relative to the turned, scaled barn.
    expectNear(barn.transform().transformPoint(cart.transform().localPosition()),
               {1.0f, 2.0f, 3.0f});

    cart.setParent(nullptr);
    expectNear(cart.transform().position(), {1.0f, 2.0f, 3.0f});
    expectSameRotation(cart.transform().rotation(), degreesAbout(30.0f, {1, 0, 0}));
}

TEST_F(PoseTest, ReparentingWithoutKeepingThePoseKeepsTheLocalPose) {
    cart.setParent(&barn, false);
    expectNear(cart.transform().localPosition(), {1.0f, 2.0f, 3.0f});
    // Local (1, 2, 3) is scaled to (2, 4, 6), turned to (6, 4, -2) and moved to (16, 4, -6).
    expectNear(cart.transform().position(), barn.transform().transformPoint({1.0f, 2.0f, 3.0f}));
    // The parent's rotation stands on the left, so the cart's own turn applies first. Quaternion
    // products do not commute, and swapping the factors gives another orientation.
    expectSameRotation(cart.transform().rotation(),
                       degreesAbout(90.0f, {0, 1, 0}) * degreesAbout(30.0f, {1, 0, 0}));
}

TEST_F(PoseTest, WorldPosesComposeThroughEveryParent) {
    // Local (0, 0, 1) doubles to (0, 0, 2), turns to (2, 0, 0) and lands at (12, 0, -4) after the
    // barn's offset. The forward vector checked below keeps unit length despite the scale.
    loft.transform().setLocalPosition({0.0f, 0.0f, 1.0f});
    // Barn at (10,0,-4), turned 90 degrees about y (its +z points along world +x), scale 2.
    expectNear(loft.transform().position(), {12.0f, 0.0f, -4.0f});
    expectNear(loft.transform().forward(), {1.0f, 0.0f, 0.0f});

    // A world position set on a child has to be taken back through its parents: here it
    // corresponds to local (-2, 2.5, -5) under the barn.
    loft.transform().setPosition({0.0f, 5.0f, 0.0f});
    expectNear(loft.transform().position(), {0.0f, 5.0f, 0.0f});
    expectNear(loft.transform().inverseTransformPoint(loft.transform().position()), {0, 0, 0});
}

}  // namespace
}  // namespace furrow::test
