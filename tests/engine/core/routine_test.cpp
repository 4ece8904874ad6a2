// Timed routines (coroutines) and delayed calls by method name: where they run, what time they
// count, how they stop, how a routine awaits a sub-routine and ends with it, and how time scale 0
// freezes them while unscaled time goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/core/core_fixture.h"

namespace furrow::test {
namespace {

using ::testing::HasSubstr;

// Two separate trees: Shed with `probe` sits beneath Yard, while Other with `otherProbe` is a root
// of its own. Tests act on the first tree and use the second as a witness that nothing else was
// touched.
class RoutineTest : public CoreTest {
protected:
    // The member initialisers below run before this body, so both trees and their probes are
    // complete when they are woken. Shed is not woken by a call of its own, since it lies beneath
    // Yard.
    RoutineTest() {
        world.wake(yard);
        world.wake(other);
    }
    // Declaration order matters from here on: `shed` needs `yard` as its parent and `probe` needs
    // `shed`, and C++ initialises members in the order they are declared, not in the order they
    // are used.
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
    // The first count is made inside startRoutine, before any frame has been stepped. That is why
    // the loop below expects 1 + frame: after step 5 the count is 6.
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
    // Works out as waitSeconds / (frameSeconds * timeScale). At half speed each 1/60 s frame adds
    // 1/120 s of game time, so one second takes 120 frames. A zero wait still needs one frame, so
    // its value is 1 and not 0.
    int resumeFrame;  // the first frame at whose end the routine has resumed
};

class WaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTest, WaitSecondsCountsScaledGameTime) {
    const WaitCase& c = GetParam();
    world.setTimeScale(c.timeScale);
    probe.startRoutine(probe.WaitThenMark(c.waitSeconds));

    // Stops one frame short, so that the routine is caught both resuming too early and resuming
    // too late. For ZeroWaitIsNextFrame this steps 0 frames, which checks that even a zero wait
    // suspends inside startRoutine.
    run(c.resumeFrame - 1, c.frameSeconds);
    EXPECT_EQ(probe.stage, 1) << "not yet after " << c.resumeFrame - 1 << " frames";
    run(1, c.frameSeconds);
    EXPECT_EQ(probe.stage, 2);
    // Game time starts at 0 here, so the time of resuming can be compared with the wait itself.
    // The small tolerance is for rounding: sixty additions of 1/60 need not add up to exactly 1.0.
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
    // One count inside startRoutine plus one for each of the 60 frames; stopping the other routine
    // of the same behaviour cost this one nothing.
    EXPECT_EQ(probe.routineFrames, 61);

    probe.stopRoutine(waiting);        // stopping again does nothing
    otherProbe.stopRoutine(counting);  // a handle of another behaviour is not this one's to stop
    run(1);
    // One more than the 61 above, which shows that the call made through `otherProbe` left this
    // routine going.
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
    // A reference, so the behaviour must still exist when the routine's frame is destroyed. When a
    // behaviour is destroyed, its routines' frames therefore have to go first, or this destructor
    // would write into a dead object.
    Probe& owner;
    ~MarkOnExit() { owner.title = "routine gone"; }
};

// A free function can be a routine too. It never gets past its wait within these tests, so `mark`
// is destroyed when the suspended frame is torn down and not because the body reached its end.
Routine holdForever(Probe& owner) {
    MarkOnExit mark{owner};
    co_await waitSeconds(1000.0);
}

struct EndCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing; whatever a case
    // needs to act on is passed in as an argument.
    void (*end)(World& world, SceneObject& yard, SceneObject& shed);
};

class RoutineEndTest : public RoutineTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RoutineEndTest, RoutinesAndDelayedCallsEndWithTheirObject) {
    RoutineHandle h = probe.startRoutine(probe.CountFrames());
    probe.startRoutine(holdForever(probe));
    // Queued for 0.5 s so that it is still pending after the single frame below. If ending the
    // object failed to cancel it, the 60 frames that follow would give it time to run.
    probe.invoke("Ping", 0.5);
    run(1);
    // Taken while the behaviour is alive. In the destroying cases the reference `probe` no longer
    // refers to a live object afterwards, so the handle decides whether the checks on it may be
    // made at all.
    Handle<Probe> probeH = probe;

    GetParam().end(world, yard, shed);
    run(60);

    if (probeH.alive()) {
        EXPECT_FALSE(probe.isRoutineRunning(h));
        EXPECT_FALSE(probe.isInvoking("Ping"));
        EXPECT_EQ(probe.title, "routine gone") << "a stopped routine's locals are cleaned up";
        // Both objects are switched on because one case switched off Shed and another its parent;
        // the routine and the delayed call must stay gone whichever it was.
        shed.setActive(true);
        yard.setActive(true);
        run(60);
        // The 2 is one count at the start and one from the frame before the end. Any higher number
        // would mean the routine ran on, or was resumed when its object became active again.
        EXPECT_EQ(probe.routineFrames, 2) << "a routine does not come back with its object";
        EXPECT_EQ(probe.pings, 0);
    }
    // Checked outside the guard, since it must hold for destroyed behaviours as well as for
    // deactivated ones. It covers both routines started above.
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
    // Calling the operation by name does more than create the routine: it is started as if by
    // startRoutine, so the first count is there at once and two frames bring it to 3.
    callOperation(probe, "CountFrames");
    EXPECT_EQ(probe.routineFrames, 1);
    run(2);
    EXPECT_EQ(probe.routineFrames, 3);
}

// ---- sub-routines ----

// What a cutscene's routines did, kept outside the behaviour so it outlives the behaviour.
using Script = std::vector<std::string>;

// A routine local that notes when its routine's frame goes.
struct NoteOnExit {
    // Held by reference, so the script must outlive each routine frame that holds such a note.
    // SubRoutineTest's order of base classes takes care of that.
    Script& script;
    std::string name;
    ~NoteOnExit() { script.push_back(name + " gone"); }
};

// A cutscene made of steps that await one another. Each mark carries the frame it ran in.
class Cutscene : public Behaviour {
public:
    // Not owned. It must be set before a routine of this class starts, because `mark` and the
    // NoteOnExit locals dereference it without a check; the SubRoutineTest constructor does so.
    Script* script = nullptr;

    void mark(const std::string& what) {
        script->push_back(what + " @" + std::to_string(time().frameCount));
    }

    // `name` is taken by value so that the coroutine frame holds its own copy. With a reference,
    // the routine could be left with a dead string after its wait if the caller had passed a
    // temporary.
    Routine Step(std::string name, double seconds) {
        // Declared first and so destroyed last: a step that runs to its end writes "ends" and then
        // "gone". A step stopped at its wait writes "gone" alone, which is how the tests tell the
        // two apart.
        NoteOnExit exit{*script, name};
        mark(name + " begins");
        co_await waitSeconds(seconds);
        mark(name + " ends");
    }
    Routine Play() {
        NoteOnExit exit{*script, "play"};
        mark("play");
        co_await Step("pan", 0.5);
        mark("after pan");
        co_await nextFrame();
        mark("next frame");
    }
    // The co_return is what makes this body a coroutine, since it contains no wait. Awaiting it
    // exercises a sub-routine that has finished before its caller could have been left waiting.
    Routine Instant(std::string name) {
        mark(name);
        co_return;
    }
    Routine PlayInstants() {
        co_await Instant("title");
        mark("after title");
        co_await Instant("credits");
        mark("after credits");
        co_await nextFrame();
        mark("next frame");
    }
    Routine OnlyInstant() {
        co_await Instant("nod");
        mark("done");
    }
    // Builds a chain of depth + 1 routines in which only the innermost waits for a frame. "enter"
    // marks therefore run from the outermost level down to 0, and "leave" marks from 0 back up:
    // Nest(1) gives enter 1, enter 0, leave 0, leave 1.
    Routine Nest(int depth) {
        NoteOnExit exit{*script, "level " + std::to_string(depth)};
        mark("enter " + std::to_string(depth));
        if (depth > 0)
            co_await Nest(depth - 1);
        else
            co_await nextFrame();
        mark("leave " + std::to_string(depth));
    }
    // The awaited routine is a method of another behaviour, yet it is started through this one, so
    // its handle and its lifetime belong to the caller's chain.
    Routine AwaitProbe(Probe& probe) {
        co_await probe.WaitThenMark(0.1);
        mark("probe done");
    }
    // `waitFirst` chooses where the exception arises: inside startRoutine when false, or in the
    // frame step that resumes the chain when true. Both paths destroy `exit` while the exception
    // unwinds the body.
    Routine Broken(bool waitFirst) {
        NoteOnExit exit{*script, "broken"};
        if (waitFirst) co_await nextFrame();
        throw SceneError(errc::kMissingChild, "no camera rail under the barn");
    }
    Routine PlayBroken(bool waitFirst) {
        NoteOnExit exit{*script, "play"};
        co_await Broken(waitFirst);
        mark("after broken");
    }
    Routine PlayRecovering() {
        try {
            co_await Broken(true);
        } catch (const SceneError& e) {
            mark("caught " + e.code());
        }
        // This wait stands after the handler because C++ does not allow co_await inside a catch
        // block. It also shows that a routine which has caught a failure can go on waiting like
        // any other.
        co_await nextFrame();
        mark("recovered");
    }
};

// Holds the script ahead of the World, so routines ended with the World still have it.
struct ScriptHolder {
    Script script;
};

// ScriptHolder must stay the first base. Bases are destroyed in reverse order, so the World goes
// while the script still exists; with the two swapped, routines ended by the World would write
// their "gone" notes into a destroyed vector.
class SubRoutineTest : public ScriptHolder, public RoutineTest {
protected:
    SubRoutineTest() {
        cut.script = &script;
        // An empty scene is enough: it gives the SceneLoaded case something to switch to, and the
        // switch is what removes Shed.
        useScenes({{"Fields", [](World&) {}}});
    }
    // Sits on the same object as `probe`. This initialiser runs after the base constructors and
    // before the constructor body above, so `cut` can already be used there.
    Cutscene& cut = shed.addComponent<Cutscene>();
};

TEST_F(SubRoutineTest, TheCallerGoesOnInTheFrameStepInWhichItsSubRoutineEnds) {
    RoutineHandle h = cut.startRoutine(cut.Play());
    EXPECT_EQ(script, (Script{"play @0", "pan begins @0"})) << "the sub-routine starts at once";

    // 24 frames of 0.02 s make 0.48 s, just short of the 0.5 s pan. The 25th frame reaches it,
    // hence the "@25" marks below.
    run(24, 0.02);
    EXPECT_EQ(script.size(), 2u);
    EXPECT_TRUE(cut.isRoutineRunning(h)) << "the caller runs while its sub-routine waits";

    run(1, 0.02);
    EXPECT_EQ(script,
              (Script{"play @0", "pan begins @0", "pan ends @25", "pan gone", "after pan @25"}));
    // The caller began its one-frame wait in frame 25, in the same step in which the pan ended, so
    // it resumes in frame 26.
    run(1, 0.02);
    EXPECT_EQ(script.back(), "play gone");
    EXPECT_EQ(script[script.size() - 2], "next frame @26");
    EXPECT_FALSE(cut.isRoutineRunning(h));
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(SubRoutineTest, AnyRoutineCanBeAwaitedAndRunsUnderTheCaller) {
    RoutineHandle h = cut.startRoutine(cut.AwaitProbe(otherProbe));
    EXPECT_EQ(otherProbe.stage, 1);
    // The probe waits 0.1 s, which is five frames of 0.02 s; after four, neither the probe nor its
    // caller has moved on.
    run(4, 0.02);
    EXPECT_TRUE(script.empty());
    run(1, 0.02);
    EXPECT_EQ(otherProbe.stage, 2);
    EXPECT_EQ(script, Script{"probe done @5"});
    EXPECT_FALSE(cut.isRoutineRunning(h));
}

TEST_F(SubRoutineTest, SubRoutinesThatEndWithoutWaitingCostNoFrame) {
    cut.startRoutine(cut.PlayInstants());
    EXPECT_EQ(script, (Script{"title @0", "after title @0", "credits @0", "after credits @0"}));
    run(1);
    EXPECT_EQ(script.back(), "next frame @1");

    script.clear();
    // The run above moved the frame count to 1, so these marks carry "@1" although no frame passes
    // between them.
    RoutineHandle h = cut.startRoutine(cut.OnlyInstant());
    EXPECT_EQ(script, (Script{"nod @1", "done @1"}));
    EXPECT_FALSE(cut.isRoutineRunning(h)) << "it ended inside startRoutine";
    run(1);
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(SubRoutineTest, NestedSubRoutinesAllEndInTheFrameTheInnermostEnds) {
    cut.startRoutine(cut.Nest(3));
    EXPECT_EQ(script, (Script{"enter 3 @0", "enter 2 @0", "enter 1 @0", "enter 0 @0"}));

    script.clear();
    run(1);
    EXPECT_EQ(script, (Script{"leave 0 @1", "level 0 gone", "leave 1 @1", "level 1 gone",
                              "leave 2 @1", "level 2 gone", "leave 3 @1", "level 3 gone"}));
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(SubRoutineTest, ADeepChainRunsAndStopsAsOne) {
    // Deep enough to show that a long chain of awaiting routines is resumed and torn down as a
    // whole. Levels 200 to 0 make 201 coroutine frames.
    constexpr int kDepth = 200;
    RoutineHandle finishing = cut.startRoutine(cut.Nest(kDepth));
    run(1);
    EXPECT_FALSE(cut.isRoutineRunning(finishing));
    EXPECT_EQ(std::count(script.begin(), script.end(), "leave " + std::to_string(kDepth) + " @1"),
              1);

    script.clear();
    RoutineHandle stopped = cut.startRoutine(cut.Nest(kDepth));
    // Drops the "enter" marks written inside startRoutine, so that what is left afterwards can
    // come only from stopping the chain.
    script.clear();
    cut.stopRoutine(stopped);
    run(1);
    // Fatal on a mismatch, because front() and back() below need a script that is not empty. A
    // size of 201 leaves room for one "gone" per level and for no "leave" mark.
    ASSERT_EQ(script.size(), static_cast<std::size_t>(kDepth + 1))
        << "every frame went, nothing ran";
    EXPECT_EQ(script.front(), "level 0 gone") << "the innermost goes first";
    EXPECT_EQ(script.back(), "level " + std::to_string(kDepth) + " gone");
    EXPECT_EQ(world.routineCount(), 0u);
}

struct ChainEndCase {
    const char* name;
    void (*end)(World& world, SceneObject& yard, SceneObject& shed, Cutscene& cut,
                RoutineHandle outer);
};

class SubRoutineEndTest : public SubRoutineTest,
                          public ::testing::WithParamInterface<ChainEndCase> {};

TEST_P(SubRoutineEndTest, EndingTheCallerEndsTheSubRoutineItAwaits) {
    RoutineHandle h = cut.startRoutine(cut.Play());
    // Ten frames are 0.2 s, so the pan is in the middle of its 0.5 s wait and `Play` is suspended
    // on it when the case ends the chain.
    run(10, 0.02);
    Handle<Cutscene> cutH = cut;

    GetParam().end(world, yard, shed, cut, h);
    // 1.2 s is well past the 0.3 s the pan had left, so a surviving wait would show up as "pan
    // ends". SceneLoaded needs these frames too, as the switch happens at the end of the first
    // one.
    run(60, 0.02);

    EXPECT_EQ(script, (Script{"play @0", "pan begins @0", "pan gone", "play gone"}))
        << "the sub-routine's code after its wait never ran, and its frame went before the "
           "caller's";
    EXPECT_EQ(world.routineCount(), 0u);
    if (cutH.alive()) {
        EXPECT_FALSE(cut.isRoutineRunning(h));
        shed.setActive(true);
        yard.setActive(true);
        run(60, 0.02);
        EXPECT_EQ(script.size(), 4u) << "the chain does not come back with its object";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SubRoutineEndTest,
    ::testing::Values(
        ChainEndCase{"StoppedByHandle", [](World&, SceneObject&, SceneObject&, Cutscene& c,
                                           RoutineHandle h) { c.stopRoutine(h); }},
        ChainEndCase{"AllStopped", [](World&, SceneObject&, SceneObject&, Cutscene& c,
                                      RoutineHandle) { c.stopAllRoutines(); }},
        ChainEndCase{"Deactivated", [](World&, SceneObject&, SceneObject& s, Cutscene&,
                                       RoutineHandle) { s.setActive(false); }},
        ChainEndCase{"ParentDeactivated", [](World&, SceneObject& y, SceneObject&, Cutscene&,
                                             RoutineHandle) { y.setActive(false); }},
        ChainEndCase{"Destroyed", [](World& w, SceneObject&, SceneObject& s, Cutscene&,
                                     RoutineHandle) { w.destroy(s); }},
        ChainEndCase{"BehaviourDestroyed", [](World& w, SceneObject&, SceneObject&, Cutscene& c,
                                              RoutineHandle) { w.destroy(c); }},
        ChainEndCase{"SceneLoaded", [](World& w, SceneObject&, SceneObject&, Cutscene&,
                                       RoutineHandle) { w.scenes().loadScene("Fields"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubRoutineTest, TimeScaleZeroFreezesWaitsInsideSubRoutines) {
    world.setTimeScale(0.0);
    cut.startRoutine(cut.Play());
    // Runs beside the frozen pan as a contrast: its innermost wait is for a frame, so the whole
    // chain leaves in frame 1 even at time scale 0.
    cut.startRoutine(cut.Nest(2));
    run(1, 0.02);
    EXPECT_EQ(std::count(script.begin(), script.end(), "leave 2 @1"), 1)
        << "a one-frame wait inside a sub-routine counts frames, not time";

    run(100, 0.02);
    EXPECT_EQ(std::count(script.begin(), script.end(), "pan begins @0"), 1);
    EXPECT_EQ(std::count(script.begin(), script.end(), "pan gone"), 0) << "the pan is frozen";

    world.setTimeScale(1.0);
    // The pan began at scale 0 and has used up none of its 0.5 s, so it needs 25 more frames at
    // full speed. With the 1 and 100 frames before, that is frame 126.
    run(24, 0.02);
    EXPECT_EQ(std::count(script.begin(), script.end(), "pan gone"), 0);
    run(1, 0.02);
    EXPECT_EQ(std::count(script.begin(), script.end(), "pan ends @126"), 1);
    EXPECT_EQ(std::count(script.begin(), script.end(), "after pan @126"), 1);
}

struct ThrowCase {
    const char* name;
    bool waitFirst;
    // 0 means that the error has already been caught and recorded when startRoutine returns; 1
    // means that it appears in the first frame step.
    int framesToThrow;
};

class SubRoutineThrowTest : public SubRoutineTest,
                            public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(SubRoutineThrowTest, AnExceptionInASubRoutineReachesTheBoundaryAndEndsTheChain) {
    const ThrowCase& c = GetParam();
    RoutineHandle h = cut.startRoutine(cut.PlayBroken(c.waitFirst));
    // An unrelated routine on another object, started after the failing one. It must survive the
    // failure, and it is the one routine still counted at the end.
    RoutineHandle counting = otherProbe.startRoutine(otherProbe.CountFrames());
    run(c.framesToThrow);

    // Fatal on a mismatch, because the next line takes the last recorded error and there has to be
    // one.
    ASSERT_EQ(errorsWithCode(errc::kMissingChild), 1);
    const CaughtError& e = world.caughtErrors().back();
    EXPECT_THAT(e.message, HasSubstr("/Yard/Shed"));
    EXPECT_THAT(e.message, HasSubstr("no camera rail under the barn"));
    EXPECT_THAT(e.message, HasSubstr("(in routine)"));
    EXPECT_EQ(script, (Script{"broken gone", "play gone"})) << "the caller did not go on";
    EXPECT_FALSE(cut.isRoutineRunning(h));

    run(10);
    EXPECT_EQ(script.size(), 2u);
    EXPECT_EQ(errorsWithCode(errc::kMissingChild), 1) << "reported once";
    EXPECT_TRUE(otherProbe.isRoutineRunning(counting)) << "the game goes on";
    EXPECT_EQ(world.routineCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Throws, SubRoutineThrowTest,
                         ::testing::Values(ThrowCase{"AtOnce", false, 0},
                                           ThrowCase{"AfterAWait", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubRoutineTest, ACallerMayCatchWhatItsSubRoutineThrows) {
    cut.startRoutine(cut.PlayRecovering());
    run(2);
    // Broken waits one frame and throws in frame 1, where its own locals go before the caller's
    // handler runs. The caller's wait then ends in frame 2.
    EXPECT_EQ(script, (Script{"broken gone", "caught scene.missing-child @1", "recovered @2"}));
    EXPECT_EQ(errorsWithCode(errc::kMissingChild), 0);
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
    // This name belongs to a routine, so the delayed call has to start it and not just call it. It
    // also shows that cancelling by name leaves calls to other methods queued.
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
    // Names must match exactly, so a different case and an empty name are unknown as well.
    // "SetLevel" gets a different code: the refusal is about its argument, which invoke has no way
    // to supply.
    for (Case c : {Case{"Pnig", errc::kUnknownMethod},
                   {"ping", errc::kUnknownMethod},
                   {"", errc::kUnknownMethod},
                   {"SetLevel", errc::kBadArgument}}) {
        SCOPED_TRACE(c.method);
        std::size_t before = world.caughtErrors().size();
        // Emptied for each case, so that the log check below cannot be satisfied by a line from
        // the case before.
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
    // 0.4 s is well beyond the 0.1 s delay, so a call that had been queued despite the error would
    // have run by now.
    run(20, 0.02);
    EXPECT_EQ(probe.pings, 0);
}

// ---- time scale ----

TEST_F(RoutineTest, TimeScaleZeroFreezesWaitsDelayedCallsAndPhysicsButNotUnscaledTime) {
    probe.startRoutine(probe.WaitThenMark(0.5));
    probe.invoke("Ping", 0.5);
    // One frame at full speed uses 0.02 s of both 0.5 s waits, leaving 0.48 s. The freeze
    // therefore falls in the middle of a wait and not at its start.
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
    // Started after the first frame, so this is one count at the start and 100 in the frozen
    // frames, while `updates` reaches the same 101 as 1 + 100 frames.
    EXPECT_EQ(otherProbe.routineFrames, 101) << "a one-frame wait counts frames, not time";

    world.setTimeScale(1.0);
    // The 0.48 s that was left takes 24 frames. After 23 the wait is still open, which shows that
    // the 100 frozen frames counted for nothing.
    run(23, 0.02);
    EXPECT_EQ(probe.stage, 1);
    run(1, 0.02);
    EXPECT_EQ(probe.stage, 2);
    EXPECT_EQ(probe.pings, 1);

    // Game time now lags real time by two seconds; a new wait still counts game time.
    otherProbe.startRoutine(otherProbe.WaitThenMark(0.1));
    // Four frames give 0.08 s of the 0.1 s wait. Had the wait been measured against unscaled time,
    // which is 2 s ahead, it would have ended already.
    run(4, 0.02);
    EXPECT_EQ(otherProbe.stage, 1);
    run(1, 0.02);
    EXPECT_EQ(otherProbe.stage, 2);
}

TEST_F(RoutineTest, ANegativeTimeScaleIsTreatedAsZero) {
    world.setTimeScale(-1.0);
    run(10);
    // With the scale taken as it stands, ten frames would have run game time backwards below zero.
    EXPECT_DOUBLE_EQ(world.time().time, 0.0);
}

}  // namespace
}  // namespace furrow::test
