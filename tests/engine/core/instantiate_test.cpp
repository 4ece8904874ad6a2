// Copying a template: a deep copy of the object, its children and components, with every reference
// that points inside the template remapped to the copy and references outside left alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/core/core_fixture.h"

namespace furrow::test {
namespace {

// A trailer template (built in code, never woken, like a prefab) and a farmhouse in the scene.
class InstantiateTest : public CoreTest {
protected:
    InstantiateTest() {
        world.declareTags({"Cargo"});
        world.wake(farmhouse);
        // The trailer and its children are set up but not woken, so any wake counted later on
        // their probes would be a mistake.
        trailer.setTag("Cargo");
        trailer.setLayer(8);
        trailer.transform().setPosition({5.0f, 0.0f, 2.0f});
        trailer.transform().setLocalEulerAngles({0.0f, 90.0f, 0.0f});
        hitchProbe.speed = 3.5f;
        hitchProbe.level = 2;
        hitchProbe.title = "red";
        // A disabled behaviour and an inactive object are separate states, so one of each is
        // placed in the template to show that both are copied.
        wheelProbe.setEnabled(false);
        axle.setActive(false);

        // One reference of each kind: to the template's root, to a child, to an object outside, to
        // a component and to a mixed list, followed by an event binding.
        links.self = trailer.handle();
        links.inside = hitch.handle();
        links.outside = farmhouse.handle();
        links.probe = hitchProbe;
        links.list = {hitch.handle(), wheel.handle(), farmhouse.handle()};
        links.onClick.bindings.push_back({Handle<Component>(&hitchProbe), "Ping", {}});
    }

    SceneObject& farmhouse = make("Farmhouse");
    SceneObject& trailer = make("Trailer");
    Links& links = trailer.addComponent<Links>();
    SceneObject& hitch = make("Hitch", &trailer);
    Probe& hitchProbe = probeOn(hitch);
    SceneObject& wheel = make("Wheel", &trailer);
    Probe& wheelProbe = probeOn(wheel);
    SceneObject& axle = make("Axle", &wheel);
};

TEST_F(InstantiateTest, TheCopyHasItsOwnChildrenComponentsAndSettings) {
    SceneObject& copy = world.instantiate(trailer);

    ASSERT_NE(&copy, &trailer);
    EXPECT_EQ(copy.name(), "Trailer");
    EXPECT_EQ(copy.tag(), "Cargo");
    EXPECT_EQ(copy.layer(), 8);
    // Hitch and Wheel are the direct children; Axle sits beneath Wheel and is checked a level
    // further down.
    ASSERT_EQ(copy.childCount(), 2);
    EXPECT_EQ(copy.child(0).name(), "Hitch");
    EXPECT_EQ(copy.child(1).name(), "Wheel");
    ASSERT_EQ(copy.child(1).childCount(), 1);
    EXPECT_FALSE(copy.child(1).child(0).activeSelf()) << "an inactive child stays inactive";
    EXPECT_NE(&copy.child(0), &hitch);

    Probe* copiedHitch = copy.child(0).getComponent<Probe>();
    ASSERT_NE(copiedHitch, nullptr);
    // The pointer must differ while the values match, which tells a real copy from a shared
    // component.
    EXPECT_NE(copiedHitch, &hitchProbe);
    EXPECT_EQ(copiedHitch->speed, 3.5f);
    EXPECT_EQ(copiedHitch->level, 2);
    EXPECT_EQ(copiedHitch->title, "red");
    ASSERT_NE(copy.child(1).getComponent<Probe>(), nullptr);
    EXPECT_FALSE(copy.child(1).getComponent<Probe>()->enabled());

    glm::vec3 p = copy.transform().position();
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(p.z, 2.0f, 1e-5f);
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1;
    // the absolute value accepts both.
    EXPECT_NEAR(std::fabs(glm::dot(copy.transform().rotation(), trailer.transform().rotation())),
                1.0f, 1e-5f);
}

TEST_F(InstantiateTest, ReferencesInsideTheTemplateAreRemappedToTheCopy) {
    SceneObject& copy = world.instantiate(trailer);
    Links* copied = copy.getComponent<Links>();
    ASSERT_NE(copied, nullptr);
    SceneObject& copiedHitch = copy.child(0);
    SceneObject& copiedWheel = copy.child(1);

    // The reference to the template's root must lead to the copy's root, not just those to its
    // children.
    EXPECT_EQ(copied->self.get(), &copy);
    EXPECT_EQ(copied->inside.get(), &copiedHitch);
    EXPECT_EQ(copied->outside.get(), &farmhouse) << "a reference outside the template is kept";
    EXPECT_EQ(copied->probe.get(), copiedHitch.getComponent<Probe>());
    ASSERT_EQ(copied->list.size(), 3u);
    // List entries are remapped one by one: the first two lie inside the template and change,
    // while the farmhouse stays in its place.
    EXPECT_EQ(copied->list[0].get(), &copiedHitch);
    EXPECT_EQ(copied->list[1].get(), &copiedWheel);
    EXPECT_EQ(copied->list[2].get(), &farmhouse);
    ASSERT_EQ(copied->onClick.bindings.size(), 1u);
    // The binding's target is a component handle inside an event, so remapping has to reach into
    // the event's bindings too.
    EXPECT_EQ(copied->onClick.bindings[0].target.get(), copiedHitch.getComponent<Probe>());
    EXPECT_EQ(copied->onClick.bindings[0].method, "Ping");

    copied->onClick.invoke();
    EXPECT_EQ(copiedHitch.getComponent<Probe>()->pings, 1);
    EXPECT_EQ(hitchProbe.pings, 0) << "the copy's button presses the copy";
}

// Remapping must write to the copy alone; if it touched the source, a second copy would be made
// from references to the first.
TEST_F(InstantiateTest, TheTemplateKeepsItsOwnReferences) {
    world.instantiate(trailer);
    EXPECT_EQ(links.inside.get(), &hitch);
    EXPECT_EQ(links.probe.get(), &hitchProbe);
    EXPECT_EQ(links.list[1].get(), &wheel);
    EXPECT_EQ(links.onClick.bindings[0].target.get(), &hitchProbe);
}

TEST_F(InstantiateTest, AnActiveCopyWakesAtOnceAndTheTemplateStaysAsleep) {
    SceneObject& copy = world.instantiate(trailer);
    Probe& copiedHitch = *copy.child(0).getComponent<Probe>();
    Probe& copiedWheel = *copy.child(1).getComponent<Probe>();

    // No frame has run yet, so the wake and enable counted here happened inside instantiate.
    EXPECT_EQ(copiedHitch.awakes, 1);
    EXPECT_EQ(copiedHitch.enables, 1);
    EXPECT_EQ(copiedWheel.awakes, 1);
    EXPECT_EQ(copiedWheel.enables, 0) << "a disabled behaviour wakes but is not enabled";
    EXPECT_EQ(hitchProbe.awakes, 0);

    run(1);
    // Start waits for the next frame and comes with that frame's first update.
    EXPECT_EQ(copiedHitch.starts, 1);
    EXPECT_EQ(copiedHitch.updates, 1);
    EXPECT_EQ(hitchProbe.updates, 0);
}

TEST_F(InstantiateTest, ACopyUnderAParentJoinsItAndDestroyingTheTemplateLeavesItWhole) {
    SceneObject& copy = world.instantiate(trailer, &farmhouse);
    EXPECT_EQ(copy.parent(), &farmhouse);
    // The farmhouse had no children before, so the copy is its child 0.
    EXPECT_EQ(&farmhouse.child(0), &copy);
    EXPECT_EQ(copy.child(0).getComponent<Probe>()->awakes, 1);

    // With the template gone, a reference that still led into it would be none, so the checks
    // below would catch one missed by the remapping.
    world.destroy(trailer);
    run(1);
    Links* copied = copy.getComponent<Links>();
    EXPECT_EQ(copied->inside.get(), &copy.child(0));
    EXPECT_EQ(copied->probe.get(), copy.child(0).getComponent<Probe>());
}

TEST_F(InstantiateTest, CopiesOfALiveSceneObjectAreIndependent) {
    // The farmhouse is already awake, so the added probe wakes at once and its count is 1 before
    // the copy is made.
    Probe& original = probeOn(farmhouse);
    original.level = 9;
    SceneObject& copy = world.instantiate(farmhouse);
    Probe& copied = *copy.getComponent<Probe>();
    EXPECT_EQ(copied.level, 9);
    // The running count is not carried over: had it been copied, the copy's own wake would make it
    // 2.
    EXPECT_EQ(copied.awakes, 1);
    EXPECT_EQ(original.awakes, 1);

    // Changing the copy afterwards shows that the two probes do not share their settings.
    copied.level = 1;
    EXPECT_EQ(original.level, 9);
}

}  // namespace
}  // namespace furrow::test
