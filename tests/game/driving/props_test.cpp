// The level props: Loader and GarageParticl switch their object on for their one tag only,
// animchild switches its figure by the passer's tag and gives the tag back 3 s later (one passer
// at a time), GateControl starts the screen transition for the player's vehicle only.
#include <gmock/gmock.h>

#include "engine/anim/animator.h"
#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "game/driving/level_props.h"
#include "game/state/tags.h"
#include "services/effects/screen_transition.h"
#include "tests/game/game_test_kit.h"

namespace furrow::test {
namespace {

using ::testing::IsEmpty;

// Sends tagged objects through the trigger of one prop at a time and checks what the prop
// switches. A test creates the prop asleep, wires or builds what it works on, wakes it and then
// lets passers enter. The loops send the tags that must do nothing first and the prop's own tag
// last, because a one-way switch could prove nothing afterwards. Time advances in frames of 1/64
// s, a fraction that binary floating point holds exactly, so 3 s is 192 whole frames.
constexpr double kFrame = 1.0 / 64;

class PropsTest : public GameTestKit {
protected:
    // def() is static because it is called before the base class, and so before this object, has
    // been constructed.
    PropsTest() : GameTestKit(def()) {}

    static GameTestDef def() {
        GameTestDef d;
        d.frameSeconds = kFrame;
        d.tags = {std::begin(tags::kAll), std::end(tags::kAll)};
        d.scenes = {{"Props", {}}};
        return d;
    }

    void SetUp() override { startScene("Props"); }

    // A trigger volume carrying the prop `P`, not yet woken.
    template <class P>
    P& prop(const char* name) {
        SceneObject& o = world().createObject(name);
        BoxCollider& box = o.addComponent<BoxCollider>();
        box.isTrigger = true;
        // Left asleep so that a test can add children or set references before the prop wakes.
        return o.addComponent<P>();
    }
    // Something tagged `tag` passing by.
    SceneObject& passer(const char* tag, const char* name = "Passer") {
        SceneObject& o = world().createObject(name);
        o.setTag(tag);
        // Set 50 units off to the side, so that the contact comes from enterTrigger() and not from
        // where the object was created.
        o.transform().setPosition({50.0f, 0.0f, 0.0f});
        o.addComponent<BoxCollider>();
        world().wake(o);
        return o;
    }
    void afterSeconds(double s) {
        // The 1e-9 margin keeps a rounding error in the target time from costing an extra frame:
        // 1.0 s takes 64 frames, 2.0 s less one frame takes 127.
        const double until = world().time().time + s;
        while (world().time().time + 1e-9 < until) frames(1);
    }
};

// Each test skips the tags its prop reacts to and expects no effect from the rest. "untag" is in
// the list too, since animchild leaves it on a passer.
const char* const kEveryTag[] = {"Player",     "Untagged", "untag",          "walk",
                                 "animchange", "Trailer",  "garagepartical", "Obstacle"};

TEST_F(PropsTest, TheLoaderShowsItsLoadForThePlayersVehicleOnly) {
    Loader& loader = prop<Loader>("Loader");
    // The loader is handed no reference: the load is its grandchild, below "Bay", and the
    // hierarchy has to be in place before the loader wakes.
    SceneObject& load =
        world().createObject("Load", &world().createObject("Bay", &loader.object()));
    load.setActive(false);
    world().wake(loader.object());
    for (const char* tag : kEveryTag) {
        if (std::string(tag) == tags::kPlayer) continue;
        enterTrigger(passer(tag), loader.object());
        EXPECT_FALSE(load.activeSelf()) << tag;
    }
    enterTrigger(passer(tags::kPlayer, "Tractor"), loader.object());
    EXPECT_TRUE(load.activeSelf());
    // A second player's vehicle tells switching on from toggling, which would turn the load off
    // again.
    enterTrigger(passer(tags::kPlayer, "Tractor again"), loader.object());
    EXPECT_TRUE(load.activeSelf()) << "only ever switched on";
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(PropsTest, TheGarageParticlesShowForTheirTagOnly) {
    GarageParticl& garage = prop<GarageParticl>("Garage");
    SceneObject& particles = world().createObject("Particles");
    particles.setActive(false);
    // The reference is bound by member name and object id, and before the prop is woken.
    writeMember(garage, "Gparticl", ObjectRef{particles.id()});
    world().wake(garage.object());
    for (const char* tag : kEveryTag) {
        if (std::string(tag) == tags::kGarageParticle) continue;
        enterTrigger(passer(tag), garage.object());
        EXPECT_FALSE(particles.activeSelf()) << tag;
    }
    // Checked before the right tag arrives, so the log line seen afterwards must come from that
    // contact.
    EXPECT_FALSE(logs.contains("partical"));
    enterTrigger(passer(tags::kGarageParticle), garage.object());
    EXPECT_TRUE(particles.activeSelf());
    EXPECT_TRUE(logs.contains("partical"));
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(PropsTest, TheGateStartsTheTransitionForThePlayersVehicleOnly) {
    GateControl& gate = prop<GateControl>("Gate");
    SceneObject& cover = world().createObject("Transition");
    ScreenTransition& transition = cover.addComponent<ScreenTransition>();
    // The cover is woken before the gate that refers to it, so the transition is ready by the time
    // a vehicle passes.
    world().wake(cover);
    gate.TransitionGameobject = cover.handle();
    world().wake(gate.object());
    for (const char* tag : kEveryTag) {
        if (std::string(tag) == tags::kPlayer) continue;
        enterTrigger(passer(tag), gate.object());
        EXPECT_FALSE(transition.isPlaying()) << tag;
    }
    enterTrigger(passer(tags::kPlayer), gate.object());
    EXPECT_TRUE(transition.isPlaying());
    // Playing alone would not tell which way the transition runs.
    EXPECT_TRUE(transition.isIn());
    EXPECT_THAT(errorCodes(), IsEmpty());
}

class AnimChildTest : public PropsTest {
protected:
    // The base call starts the scene and has to come first, since the objects are created in its
    // world. The animator is assigned before the switch is woken.
    void SetUp() override {
        PropsTest::SetUp();
        SceneObject& figure = world().createObject("Figure");
        Animator& animator = figure.addComponent<Animator>();
        animator.controller = AnimControllerRef{"anim/figure.json"};
        world().createObject("Body", &figure);
        world().wake(figure);
        switcher = &prop<animchild>("AnimSwitch");
        switcher->animGarage = &animator;
        world().wake(switcher->object());
    }
    Animator& figure() const { return *switcher->animGarage; }
    void pass(SceneObject& o) { enterTrigger(o, switcher->object()); }

    // Points to a component that belongs to the world; set anew by SetUp() for each test.
    animchild* switcher = nullptr;
};

TEST_F(AnimChildTest, EachTagSwitchesTheFigureAndIsGivenBackThreeSecondsLater) {
    struct Case {
        const char* tag;
        bool roll, walk;
    };
    for (const Case& c : {Case{"animchange", true, false}, Case{"walk", false, true}}) {
        SceneObject& o = passer(c.tag);
        // Both values start as the opposite of what is expected, so the switch has to write both:
        // for "animchange" roll goes from false to true and walk from true to false.
        figure().setBool("roll", !c.roll);
        figure().setBool("walk", !c.walk);
        pass(o);
        EXPECT_EQ(figure().getBool("roll"), c.roll) << c.tag;
        EXPECT_EQ(figure().getBool("walk"), c.walk) << c.tag;
        EXPECT_EQ(o.tag(), tags::kUntag) << c.tag;
        // The switch remembers a single passer and a single tag, and the delayed call reads them
        // when it gives the tag back.
        EXPECT_EQ(switcher->tagChange.get(), &o) << c.tag;
        EXPECT_EQ(switcher->gettag, c.tag);

        // Passing again while its tag is away switches nothing.
        afterSeconds(1.0);
        // Roll is turned to the wrong value on purpose; a pass that still counted would turn it
        // back.
        figure().setBool("roll", !c.roll);
        pass(o);
        EXPECT_EQ(figure().getBool("roll"), !c.roll) << c.tag;
        // 1.0 s and 2.0 s less a frame end one frame short of 3 s, so the next frame is the one
        // that returns the tag.
        afterSeconds(2.0 - kFrame);
        EXPECT_EQ(o.tag(), tags::kUntag) << c.tag;
        afterSeconds(kFrame);
        EXPECT_EQ(o.tag(), c.tag) << "given back 3 s after the switch";
    }
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(AnimChildTest, ASecondPasserWithinThreeSecondsLeavesTheFirstWithoutItsTagForGood) {
    SceneObject& first = passer("animchange", "First");
    SceneObject& second = passer("walk", "Second");
    pass(first);
    afterSeconds(1.0);
    // Overwrites the remembered passer and tag. The call due 3 s after the first pass then
    // restores "walk" to the second passer, 2 s after its own switch, and nothing refers to the
    // first one any more.
    pass(second);
    EXPECT_TRUE(figure().getBool("walk"));
    afterSeconds(2.0);
    EXPECT_EQ(second.tag(), "walk") << "the first call already gives the remembered tag back";
    // Long enough for the second delayed call, due 4 s after the first pass, to have run as well.
    afterSeconds(10.0);
    EXPECT_EQ(first.tag(), tags::kUntag);
    EXPECT_EQ(second.tag(), "walk");
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(AnimChildTest, OtherTagsLeaveTheFigureAndThePasserAlone) {
    for (const char* tag : kEveryTag) {
        const std::string t = tag;
        if (t == "animchange" || t == "walk") continue;
        SceneObject& o = passer(tag);
        pass(o);
        EXPECT_FALSE(figure().getBool("roll")) << tag;
        EXPECT_FALSE(figure().getBool("walk")) << tag;
        EXPECT_EQ(o.tag(), t);
    }
    // No passer was remembered, so no delayed call has a tag to give back.
    EXPECT_EQ(switcher->tagChange, none);
    EXPECT_THAT(errorCodes(), IsEmpty());
}

}  // namespace
}  // namespace furrow::test
