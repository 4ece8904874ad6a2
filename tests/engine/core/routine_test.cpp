// Timed routines (coroutines) and delayed calls by method name: where they run, what time they
// count, how they stop, and how time scale 0 freezes them while unscaled time goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/core/core_fixture.h"

namespace furrow::test {
namespace {

using ::testing::HasSubstr;

class RoutineTest : public CoreTest {
protected:
    RoutineTest() {
        world.wake(yard);
        world.wake(other);
    }
    SceneObject& yard = make("Yard");
    SceneObject& shed = make("Shed", &yard);
    Probe& probe = probeOn(shed);
    SceneObject& other = make("Other");
    Probe& otherProbe = probeOn(other);
};

TEST_F(RoutineTest, ARoutineRunsToItsFirstWaitInsideStartRoutine) {
    RoutineHandle h = probe.startRoutine(probe.WaitThenMark(1.0));
    EXPECT_TRUE(h.valid());
    EXPECT_EQ(probe.stage, 1) << "the body ran up to its first wait";
    EXPECT_TRUE(probe.isRoutineRunning(h));
}

TEST_F(RoutineTest, NextFrameContinuesInTheFollowingFrame) {
    probe.startRoutine(probe.CountFrames());
    EXPECT_EQ(probe.routineFrames, 1);
    for (int frame = 1; frame <= 5; ++frame) {
        world.step(1.0 / 60);
        EXPECT_EQ(probe.routineFrames, 1 + frame);
    }
}

struct WaitCase {
    const char* name;
    double waitSeconds;
    double timeScale;
    double frameSeconds;
    int resumeFrame;  // the first frame at whose end the routine has resumed
};

class WaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTest, WaitSecondsCountsScaledGameTime) {
    const WaitCase& c = GetParam();
    world.setTimeScale(c.timeScale);
    probe.startRoutine(probe.WaitThenMark(c.waitSeconds));

    run(c.resumeFrame - 1, c.frameSeconds);
    EXPECT_EQ(probe.stage, 1) << "not yet after " << c.resumeFrame - 1 << " frames";
    run(1, c.frameSeconds);
    EXPECT_EQ(probe.stage, 2);
    EXPECT_GE(probe.resumedAt + 1e-9, c.waitSeconds);
}

INSTANTIATE_TEST_SUITE_P(Waits, WaitTest,
                         ::testing::Values(WaitCase{"OneSecondAt60", 1.0, 1.0, 1.0 / 60, 60},
                                           WaitCase{"HalfSpeed", 1.0, 0.5, 1.0 / 60, 120},
                                           WaitCase{"DoubleSpeed", 1.0, 2.0, 1.0 / 60, 30},
                                           WaitCase{"ShortWait", 0.1, 1.0, 0.02, 5},
                                           WaitCase{"ZeroWaitIsNextFrame", 0.0, 1.0, 0.02, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, StoppingByHandleEndsOnlyThatRoutine) {
    RoutineHandle waiting = probe.startRoutine(probe.WaitThenMark(0.5));
    RoutineHandle counting = probe.startRoutine(probe.CountFrames());

    probe.stopRoutine(waiting);
    run(60);

    EXPECT_FALSE(probe.isRoutineRunning(waiting));
    EXPECT_EQ(probe.stage, 1) << "a stopped routine never resumes";
    EXPECT_TRUE(probe.isRoutineRunning(counting));
    EXPECT_EQ(probe.routineFrames, 61);

    probe.stopRoutine(waiting);        // stopping again does nothing
    otherProbe.stopRoutine(counting);  // a handle of another behaviour is not this one's to stop
    run(1);
    EXPECT_EQ(probe.routineFrames, 62);
}

TEST_F(RoutineTest, AFinishedRoutineIsNoLongerRunning) {
    RoutineHandle h = probe.startRoutine(probe.WaitThenMark(0.0));
    run(1);
    EXPECT_EQ(probe.stage, 2);
    EXPECT_FALSE(probe.isRoutineRunning(h));
}

// A routine local that tells its behaviour when the routine's frame goes (a busy flag, say).
struct MarkOnExit {
    Probe& owner;
    ~MarkOnExit() { owner.title = "routine gone"; }
};

Routine holdForever(Probe& owner) {
    MarkOnExit mark{owner};
    co_await waitSeconds(1000.0);
}

struct EndCase {
    const char* name;
    void (*end)(World& world, SceneObject& yard, SceneObject& shed);
};

class RoutineEndTest : public RoutineTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RoutineEndTest, RoutinesAndDelayedCallsEndWithTheirObject) {
    RoutineHandle h = probe.startRoutine(probe.CountFrames());
    probe.startRoutine(holdForever(probe));
    probe.invoke("Ping", 0.5);
    run(1);
    Handle<Probe> probeH = probe;

    GetParam().end(world, yard, shed);
    run(60);

    if (probeH.alive()) {
        EXPECT_FALSE(probe.isRoutineRunning(h));
        EXPECT_FALSE(probe.isInvoking("Ping"));
        EXPECT_EQ(probe.title, "routine gone") << "a stopped routine's locals are cleaned up";
        shed.setActive(true);
        yard.setActive(true);
        run(60);
        EXPECT_EQ(probe.routineFrames, 2) << "a routine does not come back with its object";
        EXPECT_EQ(probe.pings, 0);
    }
    EXPECT_EQ(world.routineCount(), 0u);
    EXPECT_EQ(otherProbe.pings, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RoutineEndTest,
    ::testing::Values(
        EndCase{"Deactivated", [](World&, SceneObject&, SceneObject& s) { s.setActive(false); }},
        EndCase{"ParentDeactivated",
                [](World&, SceneObject& y, SceneObject&) { y.setActive(false); }},
        EndCase{"Destroyed", [](World& w, SceneObject&, SceneObject& s) { w.destroy(s); }},
        EndCase{"ParentDestroyed", [](World& w, SceneObject& y, SceneObject&) { w.destroy(y); }},
        EndCase{"BehaviourDestroyed", [](World& w, SceneObject&,
                                         SceneObject& s) { w.destroy(*s.getComponent<Probe>()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, ARoutineCannotStartOnAnInactiveObject) {
    shed.setActive(false);
    RoutineHandle h = probe.startRoutine(probe.CountFrames());
    EXPECT_FALSE(h.valid());
    EXPECT_EQ(probe.routineFrames, 0);
}

TEST_F(RoutineTest, ARoutineOperationStartsTheRoutineByName) {
    callOperation(probe, "CountFrames");
    EXPECT_EQ(probe.routineFrames, 1);
    run(2);
    EXPECT_EQ(probe.routineFrames, 3);
}

// ---- delayed calls ----

TEST_F(RoutineTest, ADelayedCallRunsTheNamedMethodAfterItsDelay) {
    probe.invoke("Ping", 0.5);
    EXPECT_TRUE(probe.isInvoking("Ping"));
    run(24, 0.02);
    EXPECT_EQ(probe.pings, 0);
    run(1, 0.02);
    EXPECT_EQ(probe.pings, 1);
    EXPECT_FALSE(probe.isInvoking("Ping"));
    run(50, 0.02);
    EXPECT_EQ(probe.pings, 1) << "a delayed call runs once";
}

TEST_F(RoutineTest, ACancelledDelayedCallNeverRuns) {
    probe.invoke("Ping", 0.2);
    probe.invoke("CountFrames", 0.2);
    probe.cancelInvoke("Ping");
    EXPECT_FALSE(probe.isInvoking("Ping"));
    EXPECT_TRUE(probe.isInvoking("CountFrames"));
    run(20, 0.02);
    EXPECT_EQ(probe.pings, 0);
    EXPECT_GT(probe.routineFrames, 0);
}

TEST_F(RoutineTest, AWrongMethodNameIsReportedWithTheObjectAndTheNameAndNothingIsQueued) {
    struct Case {
        const char* method;
        const char* code;
    };
    for (Case c : {Case{"Pnig", errc::kUnknownMethod},
                   {"ping", errc::kUnknownMethod},
                   {"", errc::kUnknownMethod},
                   {"SetLevel", errc::kBadArgument}}) {
        SCOPED_TRACE(c.method);
        std::size_t before = world.caughtErrors().size();
        logs.clear();

        probe.invoke(c.method, 0.1);

        ASSERT_EQ(world.caughtErrors().size(), before + 1);
        const CaughtError& e = world.caughtErrors().back();
        EXPECT_EQ(e.code, c.code);
        EXPECT_THAT(e.message, HasSubstr("/Yard/Shed"));
        EXPECT_THAT(e.message, HasSubstr("\"" + std::string(c.method) + "\""));
        EXPECT_TRUE(logs.contains("/Yard/Shed")) << "the log names the object too";
        EXPECT_FALSE(probe.isInvoking(c.method));
    }
    run(20, 0.02);
    EXPECT_EQ(probe.pings, 0);
}

// ---- time scale ----

TEST_F(RoutineTest, TimeScaleZeroFreezesWaitsDelayedCallsAndPhysicsButNotUnscaledTime) {
    probe.startRoutine(probe.WaitThenMark(0.5));
    probe.invoke("Ping", 0.5);
    run(1, 0.02);
    double gameTime = world.time().time;
    int fixedTicks = probe.fixedTicks;
    otherProbe.startRoutine(otherProbe.CountFrames());

    world.setTimeScale(0.0);
    run(100, 0.02);

    EXPECT_DOUBLE_EQ(world.time().time, gameTime);
    EXPECT_DOUBLE_EQ(world.time().deltaTime, 0.0);
    EXPECT_NEAR(world.time().unscaledTime, 101 * 0.02, 1e-9);
    EXPECT_NEAR(world.time().unscaledDeltaTime, 0.02, 1e-12);
    EXPECT_EQ(probe.stage, 1);
    EXPECT_EQ(probe.pings, 0);
    EXPECT_EQ(probe.fixedTicks, fixedTicks);
    EXPECT_EQ(probe.updates, 101) << "frames themselves go on";
    EXPECT_EQ(otherProbe.routineFrames, 101) << "a one-frame wait counts frames, not time";

    world.setTimeScale(1.0);
    run(23, 0.02);
    EXPECT_EQ(probe.stage, 1);
    run(1, 0.02);
    EXPECT_EQ(probe.stage, 2);
    EXPECT_EQ(probe.pings, 1);

    // Game time now lags real time by two seconds; a new wait still counts game time.
    otherProbe.startRoutine(otherProbe.WaitThenMark(0.1));
    run(4, 0.02);
    EXPECT_EQ(otherProbe.stage, 1);
    run(1, 0.02);
    EXPECT_EQ(otherProbe.stage, 2);
}

TEST_F(RoutineTest, ANegativeTimeScaleIsTreatedAsZero) {
    world.setTimeScale(-1.0);
    run(10);
    EXPECT_DOUBLE_EQ(world.time().time, 0.0);
}

}  // namespace
}  // namespace furrow::test
