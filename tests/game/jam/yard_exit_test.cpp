// The yard border and the remover: a vehicle reaching the border is handed to its path follower
// while still sliding and no longer takes swipes; the remover destroys it; anything not tagged
// "Player" is left alone; and both hear kinematic vehicles because their own body is dynamic.
#include "game/jam/border.h"
#include "game/jam/destroy.h"

#include <gtest/gtest.h>

#include "engine/core/registry.h"
#include "engine/physics/rigidbody.h"
#include "tests/game/jam/jam_fixture.h"

namespace furrow::test {
namespace {

class YardExitTest : public JamYard {
protected:
    // A prop like the scene's: a frozen dynamic body, with a box collider, at `at`.
    template <class Prop>
    SceneObject& prop(const char* name, glm::vec3 at, glm::vec3 size) {
        SceneObject& o = world().createObject(name);
        o.setLayer(2);
        o.transform().setPosition(at);
        auto& body = o.addComponent<Rigidbody>();
        body.useGravity = false;
        body.constraints = rigidbody_constraints::kFreezeAll;
        auto& box = o.addComponent<BoxCollider>();
        box.size = size;
        box.center = {0, 1, 0};
        o.addComponent<Prop>();
        world().wake(o);
        return o;
    }
    // The route the scene's vehicles find by name: straight on up past the yard.
    void exitRoute(std::vector<glm::vec3> points) {
        SceneObject& r = world().createObject("ExitRoute");
        for (glm::vec3 p : points) world().createObject("Waypoint", &r).transform().setPosition(p);
        world().wake(r);
    }
};

TEST_F(YardExitTest, AVehicleSlidingIntoTheBorderIsHandedOverAndTakesNoMoreSwipes) {
    exitRoute({{-3, 0, 12.5}, {-3, 0, 30}});
    SceneObject& border = prop<Border>("Border", {0, 0, 9}, {15, 2, 1});
    SceneObject& v = vehicle("tractor", "Tractor_1", 1, 4, true, true);
    SceneObject& other = vehicle("trailer", "Trailer_1", 4, 0, true, true);
    // Long enough for the border's body to fall asleep first.
    seconds(3.0);
    ASSERT_TRUE(border.requireComponent<Rigidbody>().isSleeping());
    swipe(v, kUp);
    PathFollower& follower = v.requireComponent<PathFollower>();
    for (int i = 0; i < 120 && control(v).enabled(); ++i) frames(1);
    EXPECT_FALSE(control(v).enabled());
    EXPECT_TRUE(follower.enabled());
    EXPECT_TRUE(control(v).driving()) << "handed over while still sliding";
    const float z = v.transform().position().z;
    frames(10);
    EXPECT_GT(v.transform().position().z, z + 2.0f) << "the path follower drives it on";
    // A swipe down on the trailer no longer reaches the handed-over tractor.
    swipe(other, kDown);
    EXPECT_EQ(control(v).dir, 1);
}

TEST_F(YardExitTest, TheRemoverDestroysAVehicleWithEverythingBeneathIt) {
    prop<Destroy>("Remover", {-3, 0, 12}, {3, 2, 3});
    SceneObject& v = vehicle("harvester", "Harvester_1", 1, 4, true, true);
    const Handle<SceneObject> harvester = v.handle();
    const Handle<SceneObject> model = v.findChild("Model")->handle();
    frames(2);
    swipe(v, kUp);
    seconds(1.5);
    EXPECT_EQ(harvester, none);
    EXPECT_EQ(model, none);
    EXPECT_EQ(world().countWithTag(tags::kPlayer), 0);
}

struct StrangerCase {
    const char* name;
    friend void PrintTo(const StrangerCase& c, std::ostream* os) { *os << c.name; }
    const char* tag;
    bool remover;
};

class YardExitStrangerTest : public YardExitTest,
                             public ::testing::WithParamInterface<StrangerCase> {};

TEST_P(YardExitStrangerTest, ItLeavesAnythingNotTaggedPlayerAlone) {
    if (GetParam().remover)
        prop<Destroy>("Remover", {-3, 0, 12}, {3, 2, 3});
    else
        prop<Border>("Border", {0, 0, 9}, {15, 2, 1});
    // A vehicle in every other respect, moved into the prop by hand.
    SceneObject& v = vehicle("tractor", "Stranger", 1, 4, true, true);
    v.setTag(GetParam().tag);
    frames(2);
    for (int i = 0; i < 40; ++i) {
        v.transform().translate({0, 0, 0.2f});
        frames(1);
    }
    ASSERT_NE(v.handle(), none);
    EXPECT_TRUE(control(v).enabled());
    EXPECT_FALSE(v.requireComponent<PathFollower>().enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Tags, YardExitStrangerTest,
    ::testing::Values(StrangerCase{"ObstacleAtTheBorder", tags::kObstacle, false},
                      StrangerCase{"UntagAtTheBorder", tags::kUntag, false},
                      StrangerCase{"ObstacleAtTheRemover", tags::kObstacle, true},
                      StrangerCase{"UntagAtTheRemover", tags::kUntag, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(YardExitTest, TheValidatorAsksForADynamicBodyThatKinematicVehiclesCanTouch) {
    SceneObject& bare = world().createObject("Border");
    bare.addComponent<BoxCollider>();
    Border& border = bare.addComponent<Border>();
    SceneObject& kinematic = world().createObject("Remover");
    kinematic.addComponent<Rigidbody>().isKinematic = true;
    kinematic.addComponent<BoxCollider>();
    Destroy& remover = kinematic.addComponent<Destroy>();
    auto issues = [](const Component& c) {
        std::vector<std::string> found;
        for (const NeedIssue& i : needsOf(c)) found.push_back(i.found);
        return found;
    };
    EXPECT_EQ(issues(border), std::vector<std::string>{"none"});
    EXPECT_EQ(issues(remover), std::vector<std::string>{"a kinematic one"});
}

}  // namespace
}  // namespace furrow::test
