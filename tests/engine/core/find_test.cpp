// Finding objects by name, path, tag and component type: only objects active in the hierarchy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/core/core_fixture.h"

namespace furrow::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Tractor (Player), Ghost (Player, inactive), Barn > Loft, Attic (inactive) > Box (Player).
class FindTest : public CoreTest {
protected:
    FindTest() {
        // The tag is declared before any object is given it.
        world.declareTags({"Player"});
        tractor.setTag("Player");
        ghost.setTag("Player");
        box.setTag("Player");
        ghost.setActive(false);
        attic.setActive(false);
        // Only the roots are woken; loft, attic and box are reached through the barn.
        for (SceneObject* root : {&tractor, &ghost, &barn}) world.wake(*root);
    }
    SceneObject& tractor = make("Tractor");
    Probe& tractorProbe = probeOn(tractor);
    SceneObject& ghost = make("Ghost");
    Probe& ghostProbe = probeOn(ghost);
    SceneObject& barn = make("Barn");
    SceneObject& loft = make("Loft", &barn);
    Probe& loftProbe = probeOn(loft);
    SceneObject& attic = make("Attic", &barn);
    // The box keeps its own active flag and is hidden purely by the attic above it.
    SceneObject& box = make("Box", &attic);
    Probe& boxProbe = probeOn(box);
};

TEST_F(FindTest, FindByNameOrPathSeesOnlyActiveObjects) {
    struct Case {
        const char* query;
        SceneObject* expected;
    };
    // The loft is asked for by bare name, by path and by path with a leading slash. Ghost is
    // inactive itself and Box through its parent, and both must look the same as a name that does
    // not exist.
    for (Case c : {Case{"Tractor", &tractor},
                   {"Loft", &loft},
                   {"Barn/Loft", &loft},
                   {"/Barn/Loft", &loft},
                   {"Ghost", nullptr},
                   {"Box", nullptr},
                   {"Barn/Attic/Box", nullptr},
                   {"Barn/Nothing", nullptr},
                   {"Nothing", nullptr}}) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(world.find(c.query), c.expected);
    }
    // Activating the attic is enough to reveal the box, whose own flag was never cleared.
    attic.setActive(true);
    EXPECT_EQ(world.find("Box"), &box);
    EXPECT_EQ(world.find("Barn/Attic/Box"), &box);
}

TEST_F(FindTest, FindByTagSeesOnlyActiveObjects) {
    EXPECT_EQ(world.findWithTag("Player"), &tractor);
    // Three objects carry the tag, but ghost and box are inactive, which leaves one.
    EXPECT_THAT(world.findAllWithTag("Player"), ElementsAre(&tractor));
    EXPECT_EQ(world.countWithTag("Player"), 1);

    ghost.setActive(true);
    attic.setActive(true);
    // The order of the matches is deliberately left open.
    EXPECT_THAT(world.findAllWithTag("Player"), UnorderedElementsAre(&tractor, &ghost, &box));
    EXPECT_EQ(world.countWithTag("Player"), 3);
}

TEST_F(FindTest, FindByComponentTypeSeesOnlyActiveObjects) {
    EXPECT_THAT(world.findObjectsOfType<Probe>(), UnorderedElementsAre(&tractorProbe, &loftProbe));
    // Either the tractor's or the loft's probe would be a right answer, so only its presence is
    // checked.
    EXPECT_NE(world.findObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(world.findObjectOfType<Links>(), nullptr);

    // The registry knows the probe as TestProbe; its type record allows a lookup without the C++
    // type.
    const TypeInfo* probeType = registry().find("TestProbe");
    ASSERT_NE(probeType, nullptr);
    tractor.setActive(false);
    // Switching off the barn hides the loft as well, so none of the four probes is left to find.
    barn.setActive(false);
    EXPECT_EQ(world.findComponentOfType(*probeType), nullptr);
    EXPECT_EQ(world.findObjectOfType<Probe>(), nullptr);
}

}  // namespace
}  // namespace furrow::test
