// The lifecycle every behaviour relies on: wake, enable, first frame, the frame's ticks in order,
// the places of the systems' hooks in a frame (and the start of what they wake), fixed physics
// ticks, disable, destroy, focus changes and contacts; activation and deactivation of whole
// subtrees.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <utility>

#include "tests/engine/core/core_fixture.h"

namespace furrow::test {
namespace {

using ::testing::DoubleEq;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The farm: Yard (active) holding Shed (inactive unless asked) holding Tool, a probe on each.
class LifecycleTest : public CoreTest {
protected:
    LifecycleTest() {
        // Menu is scene 0 and Farm scene 1. The farm is built when its scene loads, so a test must
        // set shedStartsActive before loading; the pointers below are null until then.
        useScenes({{"Menu", [](World&) {}}, {"Farm", [this](World& w) { buildFarm(w); }}});
    }

    // Adds the probes in the order yard, shed, tool. Tests that expect an exact journal rely on
    // it, since frame ticks follow the order in which behaviours were added.
    void buildFarm(World& w) {
        yard = &w.createObject("Yard");
        shed = &w.createObject("Shed", yard);
        tool = &w.createObject("Tool", shed);
        shed->setActive(shedStartsActive);
        yardProbe = &yard->addComponent<Probe>();
        shedProbe = &shed->addComponent<Probe>();
        toolProbe = &tool->addComponent<Probe>();
    }

    // Loads the farm and runs one frame of exactly one physics step, so the active probes have
    // started and already count one update. The journal is then cleared, leaving a test to see
    // just what it causes itself.
    void loadFarm() {
        world.scenes().loadSceneNow(1);
        run(1, 0.02);
        journal().clear();
    }

    bool shedStartsActive = false;
    SceneObject *yard = nullptr, *shed = nullptr, *tool = nullptr;
    Probe *yardProbe = nullptr, *shedProbe = nullptr, *toolProbe = nullptr;
};

TEST_F(LifecycleTest, StepsRunInTheDocumentedOrderFromWakeToDestroy) {
    useScenes({{"Menu", [](World&) {}}, {"Farm", [this](World& w) {
                                             Probe& p = w.createObject("A").addComponent<Probe>();
                                             // The routine and the delayed call are set up in the
                                             // start step, so their places in the frame show up in
                                             // the same journal.
                                             p.whenStart = [](Probe& self) {
                                                 self.startRoutine(self.CountFrames());
                                                 self.invoke("Ping", 0.0);
                                             };
                                             yardProbe = &p;
                                         }}});
    world.scenes().loadSceneNow(1);
    // Loading wakes and enables within the call; start is left for the first frame.
    EXPECT_THAT(journal(), ElementsAre("A.awake", "A.enable"));

    journal().clear();
    world.step(0.02);
    // The routine's first step runs inside startRoutine, hence its place right after start. The
    // call with zero delay still waits until after the update of that same frame.
    EXPECT_THAT(journal(), ElementsAre("A.start", "A.routine", "A.fixed", "A.update", "A.Ping",
                                       "A.late", "A.gui"));

    journal().clear();
    world.step(0.02);
    // From the second frame on, the routine resumes between update and late update; start and the
    // delayed call do not return.
    EXPECT_THAT(journal(), ElementsAre("A.fixed", "A.update", "A.routine", "A.late", "A.gui"));

    journal().clear();
    world.setFocus(false);
    world.setFocus(true);
    // Focus changes are delivered during setFocus itself, with no frame in between.
    EXPECT_THAT(journal(), ElementsAre("A.blur", "A.focus"));

    journal().clear();
    world.destroy(*world.find("A"));
    world.step(0.02);
    // The object gets a full last frame, down to its GUI pass, before disable and destroy close
    // it.
    EXPECT_THAT(journal(), ElementsAre("A.fixed", "A.update", "A.routine", "A.late", "A.gui",
                                       "A.disable", "A.destroy"));
}

// A system that journals its hooks and can wake objects from them, as physics contacts and UI
// clicks do.
class HookJournal final : public WorldSystem {
public:
    // Registers with the world for as long as the object lives. The world must outlive it, because
    // the destructor uses the reference to remove it again.
    explicit HookJournal(World& world) : world_(world) { world_.addSystem(this); }
    ~HookJournal() override { world_.removeSystem(this); }

    std::function<void()> whenFixed, whenFrameStart;  // each runs once

    void fixedStep(double) override {
        journal().push_back("system.fixed");
        // The exchange empties the slot before the function is called, so the hook cannot run a
        // second time. The journal entry is written first, so whatever the hook wakes appears
        // after it.
        if (auto f = std::exchange(whenFixed, nullptr)) f();
    }
    void frameStart() override {
        journal().push_back("system.frame start");
        if (auto f = std::exchange(whenFrameStart, nullptr)) f();
    }
    void frameEnd() override { journal().push_back("system.frame end"); }

private:
    World& world_;
};

TEST_F(LifecycleTest, WhatSystemHooksWakeStartsBeforeItsFirstFrameTickInThatFrame) {
    loadFarm();
    SceneObject& hatch = world.createObject("Hatch");
    hatch.setActive(false);
    probeOn(hatch);
    // Waking an inactive object runs nothing yet: Hatch.awake is journaled later, when the hook
    // activates it.
    world.wake(hatch);
    HookJournal hooks(world);
    // The hatch is activated in the physics tick and the shed later, at frame start. The start
    // pass follows that order, Hatch before Shed, while frame ticks put Hatch last because its
    // probe was added last.
    hooks.whenFixed = [&] { hatch.setActive(true); };
    hooks.whenFrameStart = [&] { shed->setActive(true); };

    // A frame of 0.02 seconds holds exactly one physics step. The hatch wakes after the behaviours
    // have had that step, so it has no fixed tick in this frame.
    world.step(0.02);

    EXPECT_THAT(journal(),
                ElementsAre(
                    // physics tick: the behaviours' ticks, then the systems' (a contact wakes)
                    "Yard.fixed", "system.fixed", "Hatch.awake", "Hatch.enable",
                    // the systems' frame start (a click wakes)
                    "system.frame start", "Shed.awake", "Shed.enable", "Tool.awake", "Tool.enable",
                    // the second start pass, before any frame tick
                    "Hatch.start", "Shed.start", "Tool.start",
                    // frame ticks, in the order the behaviours were added
                    "Yard.update", "Shed.update", "Tool.update", "Hatch.update",
                    // late ticks
                    "Yard.late", "Shed.late", "Tool.late", "Hatch.late",
                    // the GUI pass
                    "Yard.gui", "Shed.gui", "Tool.gui", "Hatch.gui",
                    // the systems' frame end
                    "system.frame end"));
}

TEST_F(LifecycleTest, StartRunsAfterEveryWakeOfTheSceneLoad) {
    useScenes({{"Menu", [](World&) {}},
               {"Farm", [](World& w) {
                    for (const char* name : {"Gate", "Silo", "Well"})
                        w.createObject(name).addComponent<Probe>();
                    // Hopper is nested under Silo so that the checks cover a child as well as
                    // roots.
                    w.createObject("Hopper", w.find("Silo")).addComponent<Probe>();
                }}});
    world.scenes().loadSceneNow(0);
    // Unlike loadSceneNow, this only requests the load; the step below carries it out.
    world.scenes().loadScene("Farm");
    world.step(1.0 / 60);

    // The load ran at the end of the frame: every object is awake and enabled, none started.
    for (const char* name : {"Gate", "Silo", "Hopper", "Well"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(journalCount(std::string(name) + ".awake"), 1);
        EXPECT_EQ(journalCount(std::string(name) + ".enable"), 1);
        EXPECT_EQ(journalCount(std::string(name) + ".start"), 0);
    }

    journal().clear();
    run(3);
    // The starting values are chosen to lose the first comparison, -1 for a maximum and INT_MAX
    // for a minimum.
    int lastStart = -1, firstUpdate = INT_MAX;
    for (const char* name : {"Gate", "Silo", "Hopper", "Well"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(journalCount(std::string(name) + ".start"), 1) << "start runs once";
        lastStart = std::max(lastStart, journalIndex(std::string(name) + ".start"));
        firstUpdate = std::min(firstUpdate, journalIndex(std::string(name) + ".update"));
    }
    // Comparing the last start with the first update across all four objects is stricter than
    // comparing each object with itself.
    EXPECT_LT(lastStart, firstUpdate) << "every first-frame step runs before any frame tick";
}

TEST_F(LifecycleTest, ActivatingRunsWakeAndEnableBeneathInsideTheCall) {
    loadFarm();
    EXPECT_EQ(shedProbe->awakes, 0) << "an inactive object is not woken at the scene load";

    shed->setActive(true);
    // Each object is woken and enabled before its child is reached, so Shed is finished before
    // Tool begins. No frame is needed.
    EXPECT_THAT(journal(), ElementsAre("Shed.awake", "Shed.enable", "Tool.awake", "Tool.enable"));

    journal().clear();
    world.step(0.02);
    EXPECT_LT(journalIndex("Shed.start"), journalIndex("Shed.update"));
    EXPECT_LT(journalIndex("Tool.start"), journalIndex("Tool.update"));

    journal().clear();
    shed->setActive(false);
    // Disabling also goes from parent to child.
    EXPECT_THAT(journal(), ElementsAre("Shed.disable", "Tool.disable"));

    journal().clear();
    shed->setActive(true);
    EXPECT_THAT(journal(), ElementsAre("Shed.enable", "Tool.enable")) << "wake runs only once";
    world.step(0.02);
    // Like wake, start belongs to a behaviour's first activation and is not repeated after the
    // second.
    EXPECT_EQ(toolProbe->starts, 1);
}

// Switching the object off ends its pending work for good, whereas disabling just the behaviour,
// tested next, leaves routines running.
TEST_F(LifecycleTest, DeactivatingStopsTheRoutinesAndDelayedCallsOfEveryBehaviourBeneath) {
    shedStartsActive = true;
    loadFarm();
    // Both routines take their first step here, which is the one frame they are still credited
    // with at the end.
    RoutineHandle shedRoutine = shedProbe->startRoutine(shedProbe->CountFrames());
    RoutineHandle toolRoutine = toolProbe->startRoutine(toolProbe->CountFrames());
    toolProbe->invoke("Ping", 0.5);

    shed->setActive(false);

    EXPECT_EQ(toolProbe->disables, 1);
    EXPECT_FALSE(shedProbe->isRoutineRunning(shedRoutine));
    EXPECT_FALSE(toolProbe->isRoutineRunning(toolRoutine));
    EXPECT_FALSE(toolProbe->isInvoking("Ping"));

    // Activating again before the long run shows that the work was dropped and not merely paused.
    shed->setActive(true);
    run(60);
    EXPECT_EQ(shedProbe->routineFrames, 1) << "a stopped routine does not come back";
    EXPECT_EQ(toolProbe->routineFrames, 1);
    EXPECT_EQ(toolProbe->pings, 0);
    // One update from loadFarm and sixty from this run make 61.
    EXPECT_EQ(yardProbe->updates, 61) << "the active parent is untouched";
}

TEST_F(LifecycleTest, DisablingABehaviourStopsItsTicksButNotItsRoutinesOrItsSiblings) {
    shedStartsActive = true;
    loadFarm();
    // The sibling shares the tool's object, so its ten updates show that only the one behaviour
    // was switched off.
    Probe& sibling = tool->addComponent<Probe>();
    RoutineHandle routine = toolProbe->startRoutine(toolProbe->CountFrames());
    // The counts are taken before disabling because the loading frame has already raised them.
    int updates = toolProbe->updates, fixed = toolProbe->fixedTicks;

    toolProbe->setEnabled(false);
    EXPECT_EQ(toolProbe->disables, 1);
    // Frames of 0.02 seconds carry one physics step each, so a behaviour still receiving fixed
    // ticks would show it.
    run(10, 0.02);

    EXPECT_EQ(toolProbe->updates, updates);
    EXPECT_EQ(toolProbe->fixedTicks, fixed);
    EXPECT_TRUE(toolProbe->isRoutineRunning(routine));
    // One step when the routine was started and ten in the frames since make 11.
    EXPECT_EQ(toolProbe->routineFrames, 11);
    EXPECT_EQ(sibling.updates, 10);

    toolProbe->setEnabled(true);
    // The first enable came with the scene load, this is the second; start is not repeated.
    EXPECT_EQ(toolProbe->enables, 2);
    run(1, 0.02);
    EXPECT_EQ(toolProbe->updates, updates + 1);
    EXPECT_EQ(toolProbe->starts, 1);
}

TEST_F(LifecycleTest, MovingUnderAnInactiveParentDisablesAndMovingOutEnablesAgain) {
    loadFarm();
    SceneObject& cart = world.createObject("Cart");
    Probe& cartProbe = cart.addComponent<Probe>();
    world.wake(cart);
    EXPECT_EQ(cartProbe.enables, 1);

    // The cart's own active flag is untouched; the inactive shed above it is what disables the
    // probe, within the call.
    cart.setParent(shed);
    EXPECT_EQ(cartProbe.disables, 1);
    run(2);
    // The cart was moved before any frame ran, so it has had no update at all.
    EXPECT_EQ(cartProbe.updates, 0);

    cart.setParent(yard);
    // Moving under the active yard enables the probe again at once, and the next frame gives it
    // its first update.
    EXPECT_EQ(cartProbe.enables, 2);
    run(1);
    EXPECT_EQ(cartProbe.updates, 1);
}

TEST_F(LifecycleTest, AComponentAddedToALiveObjectWakesAtOnceAndStartsNextFrame) {
    loadFarm();
    Probe& late = yard->addComponent<Probe>();
    EXPECT_EQ(late.awakes, 1);
    EXPECT_EQ(late.enables, 1);
    // Start is left for the next frame, where it comes together with the first update.
    EXPECT_EQ(late.starts, 0);
    run(1);
    EXPECT_EQ(late.starts, 1);
    EXPECT_EQ(late.updates, 1);
}

TEST_F(LifecycleTest, AnObjectBuiltInCodeWaitsForWake) {
    SceneObject& cart = world.createObject("Cart");
    Probe& p = cart.addComponent<Probe>();
    // Two frames pass without effect: an object built outside a scene load takes no part in them
    // until wake is called, even though it is active.
    run(2);
    EXPECT_EQ(p.awakes, 0);
    EXPECT_EQ(p.updates, 0);

    world.wake(cart);
    EXPECT_EQ(p.awakes, 1);
    EXPECT_EQ(p.enables, 1);
    run(1);
    EXPECT_EQ(p.starts, 1);
    EXPECT_EQ(p.updates, 1);
}

TEST_F(LifecycleTest, FocusChangesReachTheActiveBehavioursOnly) {
    loadFarm();
    world.setFocus(false);
    EXPECT_FALSE(world.platform().hasFocus());
    EXPECT_THAT(yardProbe->focusChanges, ElementsAre(false));
    // The shed is inactive, so neither its own probe nor the tool's hears of the change.
    EXPECT_THAT(shedProbe->focusChanges, IsEmpty());
    EXPECT_THAT(toolProbe->focusChanges, IsEmpty());

    world.setFocus(true);
    EXPECT_TRUE(world.platform().hasFocus());
    EXPECT_THAT(yardProbe->focusChanges, ElementsAre(false, true));
}

// ---- physics ticks ----

struct FixedCase {
    // Becomes the readable suffix of the generated test's name.
    const char* name;
    double frameSeconds;
    int frames;
    double timeScale;
    // Expected physics ticks: frames times frameSeconds times timeScale, divided by the 0.02
    // second step. At half speed that is 60 / 60 * 0.5 / 0.02 = 25.
    int ticks;
};

// Runs the one test body for every frame rate, each time in a new world with its own clock.
class FixedTickTest : public CoreTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedTickTest, PhysicsTicksFollowGameTimeInFixedSteps) {
    const FixedCase& c = GetParam();
    SceneObject& o = make("Body");
    Probe& p = probeOn(o);
    world.wake(o);
    // The scale is set before the first frame so that it applies to the whole run.
    world.setTimeScale(c.timeScale);

    run(c.frames, c.frameSeconds);

    EXPECT_EQ(p.fixedTicks, c.ticks);
    // When paused there are no ticks and the list is empty, which Each accepts; the count above is
    // what covers that case.
    EXPECT_THAT(p.fixedDeltas, Each(DoubleEq(0.02))) << "each tick sees the fixed step";
    // Fixed time moves in whole steps, so 50 ticks give 1.0 second whatever the frame rate was.
    EXPECT_NEAR(world.time().fixedTime, c.ticks * 0.02, 1e-9);
    // Updates follow frames and not game time, so they go on even at time scale 0.
    EXPECT_EQ(p.updates, c.frames);
}

// Most cases cover one second, so they must agree on 50 ticks. At 20 frames a second each frame is
// worth 2.5 steps, so the leftover half has to carry over; at 144 many frames have no tick at all.
// The totals end exactly on a step, which leaves no room for one lost to rounding.
INSTANTIATE_TEST_SUITE_P(FrameRates, FixedTickTest,
                         ::testing::Values(FixedCase{"OneSecondAt60", 1.0 / 60, 60, 1.0, 50},
                                           FixedCase{"OneSecondAt30", 1.0 / 30, 30, 1.0, 50},
                                           FixedCase{"OneSecondAt144", 1.0 / 144, 144, 1.0, 50},
                                           FixedCase{"OneSecondAt20", 0.05, 20, 1.0, 50},
                                           FixedCase{"OneSecondAt10", 0.1, 10, 1.0, 50},
                                           FixedCase{"ExactlyTheStep", 0.02, 50, 1.0, 50},
                                           FixedCase{"HalfSpeed", 1.0 / 60, 60, 0.5, 25},
                                           FixedCase{"DoubleSpeed", 1.0 / 60, 60, 2.0, 100},
                                           FixedCase{"Paused", 1.0 / 60, 60, 0.0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- contacts ----

struct ContactCase {
    const char* name;
    // Puts the scene into the state under test before the contacts are sent; the arguments are the
    // field, the trigger and the trigger's probe.
    void (*arrange)(SceneObject& parent, SceneObject& target, Probe& probe);
    bool delivered;
};

// The probe sits on a child object so that a case can deactivate either the receiver itself or its
// parent.
class ContactTest : public CoreTest, public ::testing::WithParamInterface<ContactCase> {
protected:
    ContactTest() {
        // Waking the field also wakes the trigger beneath it; the rock is a root of its own.
        world.wake(field);
        world.wake(rock);
    }
    SceneObject& field = make("Field");
    SceneObject& trigger = make("Trigger", &field);
    Probe& probe = probeOn(trigger);
    SceneObject& rock = make("Rock");
};

TEST_P(ContactTest, ContactsReachDisabledBehavioursButNotInactiveObjects) {
    const ContactCase& c = GetParam();
    c.arrange(field, trigger, probe);
    Contact contact;
    contact.other = rock.handle();
    contact.point = {1.0f, 2.0f, 3.0f};

    world.sendTriggerEnter(trigger, contact);
    world.sendCollisionEnter(trigger, contact);

    // One trigger contact and one collision contact are sent, so a receiver gets both or neither.
    EXPECT_EQ(probe.contacts, c.delivered ? 2 : 0);
    // With nothing delivered, lastContact holds no contact from this test, so its contents are
    // checked only on delivery.
    if (c.delivered) {
        EXPECT_TRUE(probe.lastContact.other == rock.handle());
        EXPECT_EQ(probe.lastContact.point, glm::vec3(1.0f, 2.0f, 3.0f));
    }
}

// A disabled behaviour still hears contacts, though it gets no ticks; an inactive object does not,
// whether through its own flag or its parent's.
INSTANTIATE_TEST_SUITE_P(
    Receivers, ContactTest,
    ::testing::Values(
        ContactCase{"EnabledBehaviour", [](SceneObject&, SceneObject&, Probe&) {}, true},
        ContactCase{"DisabledBehaviour",
                    [](SceneObject&, SceneObject&, Probe& p) { p.setEnabled(false); }, true},
        ContactCase{"InactiveObject",
                    [](SceneObject&, SceneObject& t, Probe&) { t.setActive(false); }, false},
        ContactCase{"InactiveParent",
                    [](SceneObject& f, SceneObject&, Probe&) { f.setActive(false); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace furrow::test
