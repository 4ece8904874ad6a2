// The error boundary around every engine callback: a behaviour reaching for scene data that is not
// there throws a typed scene error naming the object; it is logged once and the game goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/engine/core/core_fixture.h"

namespace furrow::test {
namespace {

using ::testing::HasSubstr;

// Makes one behaviour fail in a chosen way while a healthy one runs beside it, then checks what
// was caught and what kept going. Tests plant a throwing hook, routine or event binding on the
// broken probe, run frames or invoke the event, and read the result from the world's caught errors
// and from the log. The panel has just two children, so reaching for child 2 or above is a sure
// failure. The parameterised tests reuse the same scene for several kinds of missing data.
class BoundaryTest : public CoreTest {
protected:
    BoundaryTest() {
        make("Left", &panel);
        make("Right", &panel);
        world.wake(panel);
        world.wake(brokenObject);
        world.wake(healthyObject);
    }

    // Counts log lines that start with "error: " and contain the text. Calling rfind with position
    // 0 can match only at the start of the line, so it works as a prefix test.
    int errorLinesWith(const std::string& text) const {
        int n = 0;
        for (const std::string& line : logs.lines())
            if (line.rfind("error: ", 0) == 0 && line.find(text) != std::string::npos) ++n;
        return n;
    }

    SceneObject& panel = make("Panel");
    SceneObject& brokenObject = make("Broken");
    Probe& broken = probeOn(brokenObject);
    SceneObject& healthyObject = make("Healthy");
    Probe& healthy = probeOn(healthyObject);
};

TEST_F(BoundaryTest, AFailingFrameTickIsLoggedOnceAndEveryoneKeepsTicking) {
    // The panel's valid indices are 0 and 1, so this throws on every update.
    broken.whenUpdate = [this](Probe&) { panel.child(5); };

    run(10);

    EXPECT_EQ(errorLinesWith("child 5"), 1) << "logged once, not every frame";
    // Ten identical failures leave one entry here too, not just one log line.
    ASSERT_EQ(world.caughtErrors().size(), 1u);
    const CaughtError& e = world.caughtErrors()[0];
    EXPECT_EQ(e.code, errc::kMissingChild);
    EXPECT_THAT(e.message, HasSubstr("/Panel"));
    EXPECT_THAT(e.message, HasSubstr("/Broken")) << "names the behaviour that failed";
    EXPECT_EQ(healthy.updates, 10);
    // The probe raises its counter before it calls the hook, so updates that throw are still
    // counted.
    EXPECT_EQ(broken.updates, 10);
    EXPECT_EQ(broken.lateUpdates, 10) << "only the failing call is cut short";
}

TEST_F(BoundaryTest, DistinctFailuresAreEachReported) {
    broken.whenUpdate = [this](Probe&) { panel.child(5); };
    healthy.whenUpdate = [this](Probe&) { panel.child(7); };
    run(3);
    EXPECT_EQ(errorLinesWith("child 5"), 1);
    EXPECT_EQ(errorLinesWith("child 7"), 1);
    // Both failures share a code yet are kept as two entries, so the code alone does not decide
    // what counts as a repeat.
    EXPECT_EQ(errorsWithCode(errc::kMissingChild), 2);
}

// One way of reaching for missing data. The name becomes the test's suffix, reach runs inside the
// broken probe's update, and mentions lists texts that must all appear in the message. Since reach
// is a plain function pointer, its lambdas cannot capture and get the panel and probe as
// arguments.
struct MissingCase {
    const char* name;
    void (*reach)(SceneObject& panel, Probe& self);
    const char* code;
    std::vector<const char*> mentions;
};

// Joins the boundary scene to the parameter interface, so each case starts from a freshly built
// panel and pair of probes.
class MissingDataTest : public BoundaryTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingDataTest, ReachingForMissingSceneDataThrowsATypedErrorNamingTheObject) {
    const MissingCase& c = GetParam();
    broken.whenUpdate = [this, &c](Probe& self) { c.reach(panel, self); };

    // The failure happens in both frames, so the single entry expected below also covers repeats
    // for every kind of error.
    run(2);

    ASSERT_EQ(world.caughtErrors().size(), 1u);
    EXPECT_EQ(world.caughtErrors()[0].code, c.code);
    for (const char* text : c.mentions)
        EXPECT_THAT(world.caughtErrors()[0].message, HasSubstr(text));
    EXPECT_EQ(healthy.updates, 2);
}

INSTANTIATE_TEST_SUITE_P(Gaps, MissingDataTest,
                         ::testing::Values(MissingCase{"Child",
                                                       [](SceneObject& p, Probe&) { p.child(2); },
                                                       errc::kMissingChild,
                                                       {"/Panel"}},
                                           MissingCase{"Component",
                                                       [](SceneObject& p, Probe&) {
                                                           // The panel has no such component; the message is
                                                           // expected to call the type TestLinks rather than by
                                                           // its C++ name.
                                                           p.requireComponent<Links>();
                                                       },
                                                       errc::kMissingComponent,
                                                       {"/Panel", "TestLinks"}},
                                           MissingCase{"ListEntry",
                                                       [](SceneObject&, Probe& self) {
                                                           // Two entries make 0 and 1 the valid indices, so 3
                                                           // is out of range. Passing self and the list's name
                                                           // lets the message say whose list it was.
                                                           std::vector<int> wheels(2);
                                                           entryOf(wheels, 3, self, "wheels");
                                                       },
                                                       errc::kMissingEntry,
                                                       {"/Broken", "wheels"}},
                                           MissingCase{"NoneReference",
                                                       [](SceneObject&, Probe&) {
                                                           // An unset handle has no target to name, so the path
                                                           // expected in the message is that of the behaviour
                                                           // that was running.
                                                           Handle<SceneObject> unset;
                                                           unset->name();
                                                       },
                                                       errc::kNoneReference,
                                                       {"/Broken"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoundaryTest, AFailingWakeStillEnablesStartsAndTicksTheBehaviour) {
    SceneObject& o = make("Flaky");
    Probe& p = probeOn(o);
    // This is not a scene error, so it is filed under the general code "exception".
    p.whenAwake = [](Probe&) { throw std::runtime_error("sensor not found"); };
    world.wake(o);
    run(1);
    EXPECT_EQ(errorsWithCode("exception"), 1);
    EXPECT_EQ(p.enables, 1);
    EXPECT_EQ(p.starts, 1);
    EXPECT_EQ(p.updates, 1);
}

// Suspends once before failing, so the throw comes when a later frame resumes the routine and not
// inside startRoutine. The panel is held by reference across the suspension and must outlive the
// routine.
Routine failNextFrame(SceneObject& panel) {
    co_await nextFrame();
    panel.child(9);
}

TEST_F(BoundaryTest, AFailingRoutineEndsAloneAndIsReportedOnce) {
    RoutineHandle failing = broken.startRoutine(failNextFrame(panel));
    RoutineHandle counting = healthy.startRoutine(healthy.CountFrames());
    run(4);
    EXPECT_FALSE(broken.isRoutineRunning(failing));
    EXPECT_TRUE(healthy.isRoutineRunning(counting));
    // The first step runs inside startRoutine and one more follows in each of the four frames, 1 +
    // 4 = 5.
    EXPECT_EQ(healthy.routineFrames, 5);
    EXPECT_EQ(errorsWithCode(errc::kMissingChild), 1);
}

TEST_F(BoundaryTest, AFailingEventBindingDoesNotStopTheOthers) {
    Event click;
    // The text "seven" does not fit the level, so the call fails and the level stays 0. This
    // binding comes first so that the ping and the listener prove the event carried on past it.
    click.bindings.push_back({Handle<Component>(&broken), "SetLevel", Value("seven")});
    click.bindings.push_back({Handle<Component>(&healthy), "Ping", {}});
    int heard = 0;
    click.addListener([&](const Value&) { ++heard; });

    click.invoke();

    EXPECT_EQ(healthy.pings, 1);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(broken.level, 0);
    EXPECT_EQ(world.caughtErrors().size(), 1u);
}

// Unlike using a none handle directly, which throws, invoking an event whose target is gone
// reports nothing.
TEST_F(BoundaryTest, AnEventBindingToADestroyedBehaviourIsSkipped) {
    Event click;
    click.bindings.push_back({Handle<Component>(&broken), "Ping", {}});
    world.destroy(brokenObject);
    run(1);
    click.invoke();
    EXPECT_TRUE(world.caughtErrors().empty());
}

}  // namespace
}  // namespace furrow::test
