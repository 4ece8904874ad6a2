// The UI dissolve and the screen transition: their 0..1 runs over time, in real or game time,
// and the transition's completion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/core_types.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/effects/effects_types.h"
#include "services/effects/screen_transition.h"
#include "services/effects/ui_dissolve.h"

namespace furrow {
namespace {

// Plays the dissolve in its frame tick, like a rotator stepping images.
class Stepper : public Behaviour {
public:
    Handle<UiDissolve> dissolve;
    bool playNow = false;
    // The flag is cleared after the check, so setting it once gives one Play, made in the middle
    // of a frame rather than between frames.
    void update() override {
        if (playNow) callOperation(*dissolve, "Play");
        playNow = false;
    }
};

class EffectsTest : public ::testing::Test {
protected:
    EffectsTest() {
        // A fresh fixture is built for each test, so the static flag keeps the types from being
        // registered a second time.
        static bool registered = false;
        if (!registered) {
            registerCoreTypes(registry());
            registerEffectsTypes(registry());
            registry().component<Stepper>("TestStepper");
            registered = true;
        }
    }
    // The component returned belongs to an object in the fixture's world, so the reference must
    // not outlive the test.
    template <class T>
    T& on(const char* name) {
        SceneObject& o = world.createObject(name);
        T& c = o.addComponent<T>();
        world.wake(o);
        return c;
    }
    // 0.125 is exact in binary, so four frames add up to 0.5 s and eight to 1 s without drift.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.step(0.125);
    }
    // Reads through the registered member name, so what registerEffectsTypes exposes is tested
    // along with the C++ accessor.
    static float amountOf(const UiDissolve& d) {
        return static_cast<float>(readMember(d, "amount").number());
    }

    World world;
};

// ---- dissolve ----

TEST_F(EffectsTest, PlayRunsTheAmountFromZeroToOneOverTheDuration) {
    UiDissolve& d = on<UiDissolve>("Image");
    d.duration = 1.0f;
    run(1);
    EXPECT_EQ(amountOf(d), 1.0f);  // an image that never dissolved shows fully
    callOperation(d, "Play");
    EXPECT_EQ(amountOf(d), 0.0f);
    run(4);
    EXPECT_NEAR(amountOf(d), 0.5f, 1e-6f);
    EXPECT_TRUE(d.isPlaying());
    run(4);
    EXPECT_EQ(amountOf(d), 1.0f);
    EXPECT_FALSE(d.isPlaying());
}

TEST_F(EffectsTest, PlayingAgainStartsFromTheBeginning) {
    UiDissolve& d = on<UiDissolve>("Image");
    d.Play();
    // Six frames reach 0.75 of the default one-second run. After the second Play two more give 2 x
    // 0.125 = 0.25, where a run that had carried on would be finished.
    run(6);
    d.Play();
    EXPECT_EQ(d.amount(), 0.0f);
    run(2);
    EXPECT_NEAR(d.amount(), 0.25f, 1e-6f);
}

TEST_F(EffectsTest, ARunStartedInAFrameTickShowsZeroForTheRestOfThatFrame) {
    UiDissolve& d = on<UiDissolve>("Image");
    Stepper& s = on<Stepper>("Rotator");
    s.dissolve = &d;
    s.playNow = true;
    // Play lands inside this frame, so the frame's own 0.125 s must not count toward the run; the
    // next frame is the first to add it.
    run(1);
    EXPECT_EQ(d.amount(), 0.0f);
    run(1);
    EXPECT_NEAR(d.amount(), 0.125f, 1e-6f);
}

TEST_F(EffectsTest, TheDissolveCountsRealTimeUnlessToldToUseGameTime) {
    UiDissolve& real = on<UiDissolve>("MenuImage");
    UiDissolve& game = on<UiDissolve>("WorldImage");
    game.unscaledTime = false;
    // At scale 0 four frames are still 0.5 s of real time but 0 s of game time.
    world.setTimeScale(0.0);
    real.Play();
    game.Play();
    run(4);
    EXPECT_NEAR(real.amount(), 0.5f, 1e-6f);
    EXPECT_EQ(game.amount(), 0.0f);
}

TEST_F(EffectsTest, SettingTheAmountStopsARun) {
    UiDissolve& d = on<UiDissolve>("Image");
    d.Play();
    run(2);
    writeMember(d, "amount", Value(0.75));
    run(4);
    EXPECT_EQ(d.amount(), 0.75f);
    // Needed beside the amount: two plus four uninterrupted frames would also arrive at 0.75.
    EXPECT_FALSE(d.isPlaying());
}

// ---- screen transition ----

TEST_F(EffectsTest, TransitionInFadesTheCoverAwayThenRunsItsCompletionOnce) {
    ScreenTransition& t = on<ScreenTransition>("Transition");
    t.duration = 0.5f;
    int done = 0, events = 0;
    t.onComplete.addListener([&](const Value&) { ++events; });
    EXPECT_EQ(t.coverAlpha(), 0.0f);
    // On the way in the cover is 1 - progress. Half a second is four frames, so it reads 1 at the
    // start, 0.5 after two and 0 after four, when the callback and the listener have both run.
    t.transitionIn([&] { ++done; });
    EXPECT_EQ(t.coverAlpha(), 1.0f);
    run(2);
    EXPECT_NEAR(readMember(t, "progress").number(), 0.5, 1e-6);
    EXPECT_NEAR(t.coverAlpha(), 0.5f, 1e-6f);
    EXPECT_EQ(done, 0);
    run(2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(t.coverAlpha(), 0.0f);
    run(4);
    EXPECT_EQ(done, 1);
}

TEST_F(EffectsTest, TransitionOutLeavesTheScreenCovered) {
    ScreenTransition& t = on<ScreenTransition>("Transition");
    t.duration = 0.25f;
    callOperation(t, "TransitionOut");
    // The run is over after two frames; the other two show that the cover stays at 1 instead of
    // dropping back.
    run(4);
    EXPECT_EQ(t.coverAlpha(), 1.0f);
    EXPECT_FALSE(t.isPlaying());
}

TEST_F(EffectsTest, StartingTheTransitionOnAnObjectWithoutOneIsASceneError) {
    SceneObject& gate = world.createObject("Gate");
    try {
        ScreenTransition::startTransitionIn(gate);
        // FAIL records the failure and returns from the test, so the catch below doesn't swallow
        // it.
        FAIL() << "expected a SceneError";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.code(), errc::kMissingComponent);
    }
    ScreenTransition& t = on<ScreenTransition>("Cover");
    ScreenTransition::startTransitionIn(t.object());
    EXPECT_TRUE(t.isPlaying());
    EXPECT_TRUE(t.isIn());
}

}  // namespace
}  // namespace furrow
