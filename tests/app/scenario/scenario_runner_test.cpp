// The scenario verbs, each against the test scenes, and what the report says when one fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/scenario/report.h"
#include "tests/app/scenario/scenario_fixture.h"

namespace furrow::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Fails with the whole report when the scenario did not pass.
void expectPasses(const std::string& json) {
    ScenarioReport report = runTestScenario(json);
    // A failure is reported at this line rather than in the calling test, so the scenario text is
    // printed to show which call it was.
    EXPECT_EQ(report.exitCode, scenario_exit::kPassed) << json << "\n" << reportJson(report);
}

// Returns a reference into the report, which must outlive it. EXPECT does not stop the test, so an
// empty list falls back to a static blank result instead of calling front() on nothing.
const ScenarioStepResult& onlyFailure(const ScenarioReport& report) {
    EXPECT_EQ(report.steps.size(), 1u) << reportJson(report);
    static ScenarioStepResult none;
    return report.steps.empty() ? none : report.steps.front();
}

// ---- time ----

TEST(ScenarioTime, FramesAndSecondsAdvanceGameTimeByTheFrameTimesTheScale) {
    // Three frames of 0.25 give 0.75 s, and one second more takes 4 frames, 7 in all. At scale 0.5
    // a frame moves time by 0.125, so the next second takes 8 frames: 15 frames and 2.75 s. These
    // fractions are exact in binary, so "is" can compare the time.
    expectPasses(R"J({"frame": 0.25, "steps": [
        {"frames": 3}, {"expect": "Probe.frames", "is": 3}, {"expect": "time", "is": 0.75},
        {"seconds": 1}, {"expect": "Probe.frames", "is": 7}, {"expect": "time", "is": 1.75},
        {"set": "time_scale", "to": 0.5},
        {"seconds": 1}, {"expect": "Probe.frames", "is": 15}, {"expect": "time", "is": 2.75},
        {"frames": 0}, {"expect": "Probe.frames", "is": 15}]})J");
}

TEST(ScenarioTime, SecondsAtTimeScaleZeroGivesUpInsteadOfHanging) {
    // Game time stands still at scale 0, so "seconds" could never be satisfied. The last step
    // passes, which pins the frames spent before giving up at 140 and shows that later steps still
    // run after a failure.
    ScenarioReport report = runTestScenario(R"J({"frame": 0.5, "steps": [
        {"set": "time_scale", "to": 0}, {"seconds": 1}, {"expect": "Probe.frames", "is": 140}]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kFailed);
    const ScenarioStepResult& s = onlyFailure(report);
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(s.step, "seconds");
    EXPECT_THAT(s.message, HasSubstr("time scale 0"));
}

TEST(ScenarioTime, UntilWaitsForTheValueWithinTheGameTimeGiven) {
    // The tolerance of 0.05 absorbs the rounding of ten 0.1 s frames but is less than one frame,
    // so waiting a frame too long would fail. The second "until" finds the flag already true and
    // must not advance time.
    expectPasses(R"J({"frame": 0.1, "steps": [
        {"call": "Probe.RaiseLater"},
        {"until": "Probe.flag", "is": true, "within": 2},
        {"expect": "time", "near": 1.0, "tol": 0.05},
        {"until": "Probe.flag", "is": true, "within": 0.1},
        {"expect": "time", "near": 1.0, "tol": 0.05}]})J");
}

TEST(ScenarioTime, UntilFailsWithWhatItLastFound) {
    // The flag rises after 1 s, but the two waits cover 0.5 s and 0.2 s, so it is still false when
    // the first one gives up.
    ScenarioReport report = runTestScenario(R"J({"frame": 0.1, "steps": [
        {"call": "Probe.RaiseLater"},
        {"until": "Probe.flag", "is": true, "within": 0.5},
        {"until": "find(\"Barn\").name", "is": "Barn", "within": 0.2}]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kFailed);
    // An ASSERT, because the lines below index into the list and would read past its end if a
    // failure were absent.
    ASSERT_EQ(report.steps.size(), 2u) << reportJson(report);
    const ScenarioStepResult& flag = report.steps[0];
    EXPECT_EQ(flag.index, 1);
    EXPECT_EQ(flag.expected, Value(true));
    EXPECT_EQ(flag.found, Value(false));
    EXPECT_THAT(flag.message, HasSubstr("not reached within 0.5 s"));
    // An expression that cannot be evaluated does not end the wait at once; its error text is
    // reported as the value last found.
    EXPECT_THAT(report.steps[1].found.as<std::string>(),
                HasSubstr("error: find(\"Barn\"): is none"));
}

// ---- calls ----

TEST(ScenarioCall, CallsOperationsOfEveryArgumentKind) {
    // Coins start at 5 on the desk probe and go to 10, 12 and 13. A whole 2.0 is accepted for an
    // int and 1 for a float. Probe means the registered Instance, while Probe.partner is the
    // office probe, so its ping is read through find("Office").
    expectPasses(R"J({"steps": [
        {"call": "Probe.Ping"}, {"expect": "Probe.pings", "is": 1},
        {"call": "Probe.AddCoins", "arg": 5}, {"expect": "Probe.coins", "is": 10},
        {"call": "Probe.AddCoins", "arg": 2.0}, {"expect": "Probe.coins", "is": 12},
        {"call": "Probe.SetLabel", "arg": "barn"}, {"expect": "Probe.label", "is": "barn"},
        {"call": "Probe.SetVolume", "arg": 1}, {"expect": "Probe.volume", "is": 1.0},
        {"call": "Probe.SetVolume", "arg": 0.1}, {"expect": "Probe.volume", "is": 0.1},
        {"call": "Probe.SetFlag", "arg": true}, {"expect": "Probe.flag", "is": true},
        {"call": "Probe.partner.Ping"}, {"expect": "find(\"Office\").pings", "is": 1},
        {"call": "find(\"Desk\").AddCoins", "arg": 1}, {"expect": "Probe.coins", "is": 13}]})J");
}

TEST(ScenarioCall, AMisfitCallFailsItsStepAndSaysWhy) {
    // Each call is wrong in its own way: an argument too many, none, a wrong kind, a fraction, an
    // unknown operation, an unknown type, an object without the operation, and a number as the
    // target. The final expect passes, which proves that none of them changed the coins.
    ScenarioReport report = runTestScenario(R"J({"steps": [
        {"call": "Probe.Ping", "arg": 1},
        {"call": "Probe.AddCoins"},
        {"call": "Probe.AddCoins", "arg": "five"},
        {"call": "Probe.AddCoins", "arg": 1.5},
        {"call": "Probe.Nope"},
        {"call": "Ghost.Ping"},
        {"call": "find(\"Crate1\").Ping"},
        {"call": "Probe.coins.Ping"},
        {"expect": "Probe.coins", "is": 5}]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kFailed);
    EXPECT_THAT(failedSteps(report), ElementsAre("0:call", "1:call", "2:call", "3:call", "4:call",
                                                 "5:call", "6:call", "7:call"));
    // The first eight steps all fail, so here a position in report.steps equals the step's index;
    // that does not hold in general.
    ASSERT_EQ(report.steps.size(), 8u);
    EXPECT_EQ(report.steps[0].message, "\"Ping\" takes no argument");
    EXPECT_EQ(report.steps[1].message, "\"AddCoins\" needs an \"arg\" of kind int, got null");
    EXPECT_EQ(report.steps[2].message, "\"AddCoins\" needs an \"arg\" of kind int, got \"five\"");
    EXPECT_THAT(report.steps[4].message,
                HasSubstr("Probe on /Office/Desk has no public operation \"Nope\" (it has Ping, "
                          "AddCoins,"));
    // Here the target expression itself fails to evaluate, so the reason is in found. In the two
    // cases after it the target does evaluate but cannot take the call, and the reason is in
    // message.
    EXPECT_THAT(report.steps[5].found.as<std::string>(), HasSubstr("error: Ghost: no registered"));
    EXPECT_EQ(report.steps[6].message, "/Crate1 has no component with an operation \"Ping\"");
    EXPECT_EQ(report.steps[7].message, "Probe.coins is 5, not a live behaviour");
}

TEST(ScenarioCall, WhatACallThrowsIsCaughtAsABindingsWouldBeAndFailsTheRunUnlessExpected) {
    // The exception does not fail the call step and does not stop the run: the ping after it still
    // counts. With no failed step, the exit code comes from the caught error alone.
    ScenarioReport report = runTestScenario(R"J({"steps": [
        {"call": "Probe.Break"}, {"call": "Probe.Ping"}, {"expect": "Probe.pings", "is": 1}]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kFailed) << reportJson(report);
    EXPECT_TRUE(report.steps.empty());
    EXPECT_THAT(report.unexpectedErrors, HasSubstr("caught 1 error"));
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_THAT(report.errors[0],
                HasSubstr("Probe on /Office/Desk: child 4 of /Office does not exist"));
    EXPECT_THAT(reportJson(report), HasSubstr("\"unexpected_errors\": "));

    // Reading errors in an expect step says the scenario means to provoke them.
    ScenarioReport expected = runTestScenario(R"J({"steps": [
        {"expect": "errors", "is": []},
        {"call": "Probe.Break"}, {"call": "Probe.Ping"}, {"expect": "Probe.pings", "is": 1},
        {"expect": "errors.count", "is": 1},
        {"expect": "errors", "contains": "Probe on /Office/Desk: child 4 of /Office does not exist (in scenario call)"}]})J");
    EXPECT_EQ(expected.exitCode, scenario_exit::kPassed) << reportJson(expected);
    EXPECT_EQ(expected.unexpectedErrors, "");
}

TEST(ScenarioCall, DumpingErrorsDoesNotMakeThemExpected) {
    ScenarioReport report = runTestScenario(R"J({"steps": [
        {"call": "Probe.Break"}, {"dump": "errors"}]})J");
    // Neither step checks anything, so the failure comes from the error that Break raised.
    EXPECT_EQ(report.exitCode, scenario_exit::kFailed) << reportJson(report);
    ASSERT_EQ(report.dumps.size(), 1u);
    EXPECT_EQ(report.dumps[0].value.as<ValueList>().size(), 1u) << "dump reads, expect decides";
}

TEST(ScenarioCall, AnIntArgumentOutside32BitsFailsTheStepAndCallsNothing) {
    // 4294967296 is 2^32 and would wrap to 0 if cut to 32 bits; -2147483649 is one below the
    // smallest int. The last call adds 2147483642 to the 5 coins and lands exactly on the largest
    // int, so the sum also shows that the refused calls added nothing.
    ScenarioReport report = runTestScenario(R"J({"steps": [
        {"call": "Probe.AddCoins", "arg": 4294967296},
        {"call": "Probe.AddCoins", "arg": -2147483649},
        {"call": "Probe.AddCoins", "arg": 1e300},
        {"call": "Probe.AddCoins", "arg": 2147483642},
        {"expect": "Probe.coins", "is": 2147483647}]})J");
    EXPECT_THAT(failedSteps(report), ElementsAre("0:call", "1:call", "2:call"));
    EXPECT_THAT(report.steps[0].message, HasSubstr("does not fit 32 bits"));
    // The range is checked before the operation is entered, so a refusal is a failed step and not
    // a caught error.
    EXPECT_TRUE(report.errors.empty()) << reportJson(report);
}

TEST(ScenarioCall, QuitUrlsAndLogAreReadable) {
    // Quit is called first, yet the later calls and checks still run: the request is recorded for
    // "quit" to read and does not end the scenario.
    expectPasses(R"J({"steps": [
        {"expect": "quit", "is": false},
        {"call": "Probe.Quit"}, {"call": "Probe.OpenSite"}, {"call": "Probe.Say"},
        {"expect": "quit", "is": true},
        {"expect": "urls", "is": ["https://example.com/farm"]},
        {"expect": "log", "contains": "the tractor is ready"},
        {"expect": "log", "excludes": "the tractor is broken"}]})J");
}

// ---- set, focus ----

TEST(ScenarioSet, WritesWithoutNotificationAndFailsOnWhatCannotBeSet) {
    // List entries count from 0, so bales[1] is the straw, and changing its price leaves its name
    // alone. The two failures are steps 4 and 5: pings has a getter but no setter, and no object
    // is named Barn.
    ScenarioReport report = runTestScenario(R"J({"steps": [
        {"set": "Probe.bales[1].price", "to": 99},
        {"expect": "Probe.bales[1]", "is": {"price": 99, "name": "straw"}},
        {"set": "pref(\"Coins\")", "to": 40}, {"expect": "pref(\"Coins\")", "is": 40},
        {"set": "Probe.pings", "to": 1},
        {"set": "find(\"Barn\").active", "to": true}]})J");
    EXPECT_THAT(failedSteps(report), ElementsAre("4:set", "5:set"));
    ASSERT_EQ(report.steps.size(), 2u);
    EXPECT_THAT(report.steps[0].message, HasSubstr("property \"pings\" is read-only"));
    EXPECT_THAT(report.steps[1].message, HasSubstr("find(\"Barn\"): is none"));
}

TEST(ScenarioFocus, TellsEveryActiveBehaviour) {
    // The exact text "-+" also shows that no focus call reached either probe before the first
    // step.
    expectPasses(R"J({"steps": [
        {"focus": false}, {"focus": true},
        {"expect": "Probe.focusLog", "is": "-+"},
        {"expect": "find(\"Office\").focusLog", "is": "-+"}]})J");
}

// ---- expect and dump ----

TEST(ScenarioExpect, ChecksEachWayAndReportsOnlyWhatFailed) {
    // Passing and failing checks alternate so that each kind is tried both ways. Speed is 0.5, so
    // 0.49 is near it with a tolerance of 0.02 but not with the default. Crate2 is inactive and
    // therefore reads as null. Position is compared per component: 2.05 is within 0.1 of 2.
    ScenarioReport report = runTestScenario(R"J({"steps": [
        {"expect": "Probe.coins", "is": 5.0},
        {"expect": "Probe.coins", "is": 6},
        {"expect": "Probe.speed", "near": 0.49, "tol": 0.02},
        {"expect": "Probe.speed", "near": 0.49},
        {"expect": "Probe.numbers", "contains": 2},
        {"expect": "Probe.numbers", "contains": 4},
        {"expect": "Probe.label", "contains": "es"},
        {"expect": "Probe.numbers", "excludes": 4},
        {"expect": "Probe.numbers", "excludes": 3},
        {"expect": "Probe.label", "not": "office"},
        {"expect": "Probe.label", "not": "desk"},
        {"expect": "Probe.panel", "is": "/Office/Panel"},
        {"expect": "find(\"Crate2\")", "is": null},
        {"expect": "find(\"Crate1\").position", "is": [1, 2, 3]},
        {"expect": "find(\"Crate1\").position", "near": [1, 2.05, 3], "tol": 0.1},
        {"expect": "Probe.coins", "contains": 5},
        {"expect": "Probe.nothing", "is": 1}]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kFailed);
    EXPECT_THAT(failedSteps(report), ElementsAre("1:expect", "3:expect", "5:expect", "8:expect",
                                                 "10:expect", "15:expect", "16:expect"));
    // The list is shorter than the scenario: entry 0 is step 1, entry 5 is step 15 and entry 6 is
    // step 16.
    ASSERT_EQ(report.steps.size(), 7u);
    const ScenarioStepResult& is = report.steps[0];
    EXPECT_EQ(is.check, "is");
    EXPECT_EQ(is.expr, "Probe.coins");
    EXPECT_TRUE(is.hasExpected && is.hasFound);
    EXPECT_EQ(is.expected, Value(6));
    EXPECT_EQ(is.found, Value(5));
    // Step 3 gave no "tol", so this is the default tolerance.
    EXPECT_EQ(report.steps[1].tol, 0.0001);
    EXPECT_THAT(report.steps[5].message, HasSubstr("contains needs a list"));
    EXPECT_THAT(report.steps[6].found.as<std::string>(),
                HasSubstr("error: Probe: Probe on /Office/Desk has no field or property"));
    // The object closes right after "check", so a failed "is" prints neither a tolerance nor an
    // empty message.
    EXPECT_THAT(reportJson(report),
                HasSubstr("{\"index\": 1, \"step\": \"expect\", \"ok\": false, \"expected\": 6, "
                          "\"found\": 5, \"expr\": \"Probe.coins\", \"check\": \"is\"}"));
}

TEST(ScenarioDump, RecordsValuesAndErrorsWithTheirStep) {
    // The frame step is index 0, so the dumps belong to steps 1 and 2. A list of expressions gives
    // one dump for each, under the same step index. There are two bales, so bales[9] fails, and
    // its error is kept with the dump instead of failing the run.
    ScenarioReport report = runTestScenario(R"J({"steps": [
        {"frames": 1},
        {"dump": "Probe.numbers"},
        {"dump": ["tagged(\"Cargo\")", "Probe.bales[9]"]}]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kPassed) << "a dump checks nothing";
    ASSERT_EQ(report.dumps.size(), 3u);
    EXPECT_EQ(report.dumps[0].index, 1);
    EXPECT_EQ(scenario::jsonOf(report.dumps[0].value), "[1, 2, 3]");
    EXPECT_EQ(report.dumps[1].index, 2);
    EXPECT_EQ(scenario::jsonOf(report.dumps[1].value), "[\"/Crate1\", \"/Crate3\"]");
    EXPECT_THAT(report.dumps[2].error, HasSubstr("entry 9 does not exist"));
    EXPECT_THAT(reportJson(report),
                HasSubstr("{\"index\": 2, \"expr\": \"tagged(\\\"Cargo\\\")\", \"value\": "
                          "[\"/Crate1\", \"/Crate3\"]}"));
}

// ---- touches and the pointer ----

TEST(ScenarioTouches, FeedsOneListPerFrameWithTheMovementSinceTheLast) {
    // Each inner list is one frame, and deltas are measured per finger: 15 - 10 gives d5,0. Finger
    // 1 is missing from the third list and logs nothing there. The list is compared whole, so it
    // also shows that these touches cause no pointer down or up, and that the extra frame adds no
    // event.
    expectPasses(R"J({"steps": [
        {"touches": [[{"id": 0, "phase": "began", "pos": [10, 20]}],
                     [{"id": 0, "phase": "moved", "pos": [15, 20]},
                      {"id": 1, "phase": "began", "pos": [300, 40]}],
                     [{"id": 0, "phase": "ended", "pos": [15, 22]}]]},
        {"frames": 1},
        {"expect": "find(\"Recorder\").events", "is": [
            "touch 0 began 10,20 d0,0",
            "touch 0 moved 15,20 d5,0", "touch 1 began 300,40 d0,0",
            "touch 0 ended 15,22 d0,2"]}]})J");
}

class ScenarioPointer : public ::testing::Test {
protected:
    // A fake UI: an object's screen point is its world x, y times 100; a slider's track maps
    // value v to (100 v, 50). Objects named "Body" are not on the screen.
    void SetUp() override {
        // The hooks are global to the process. guard_ is built with the fixture, before SetUp
        // runs, so it has saved the earlier hooks by the time they are replaced here.
        scenarioHooks().screenPointOf = [](const Value& target,
                                           World&) -> std::optional<glm::vec2> {
            // find() gives an object and a type name gives a component; a component stands for the
            // object that carries it.
            SceneObject* o =
                target.is<ObjectRef>()
                    ? detail::resolveObject(target.as<ObjectRef>().id)
                    : &detail::resolveComponent(target.as<ComponentRef>().id)->object();
            if (o->name() == "Body") return std::nullopt;
            glm::vec3 p = o->transform().position();
            // Crate1 at [1, 2, 3] lands on (100, 200), the point the tests below expect; z plays
            // no part.
            return glm::vec2(p.x * 100, p.y * 100);
        };
        scenarioHooks().sliderPointFor = [](const Value&, double value,
                                            World&) -> std::optional<glm::vec2> {
            // This is the inverse of Slider::update, which divides x by 100, so dragging to the
            // point for 0.7 sets the value to 0.7.
            return glm::vec2(static_cast<float>(value * 100), 50);
        };
    }
    HooksGuard guard_;
};

TEST_F(ScenarioPointer, ClickPressesForOneFrameAndReleasesTheNext) {
    // The first frame logs down and began, the second up and ended, which is why the probe counts
    // two frames.
    expectPasses(R"J({"steps": [
        {"click": "find(\"Crate1\")"},
        {"expect": "find(\"Recorder\").events", "is": [
            "down 100,200", "touch 0 began 100,200 d0,0", "up 100,200", "touch 0 ended 100,200 d0,0"]},
        {"expect": "Probe.frames", "is": 2}]})J");
}

TEST_F(ScenarioPointer, PressHoldsThePointerAcrossStepsUntilRelease) {
    // The five frames are one for the press, three in between and one for the release, so the
    // three failed steps ran none. While the pointer is held the touch is stationary, which
    // InputLog skips, leaving just four events.
    ScenarioReport report = runTestScenario(R"J({"steps": [
        {"release": "find(\"Crate1\")"},
        {"press": "find(\"Crate1\")"},
        {"press": "find(\"Crate1\")"},
        {"click": "find(\"Crate1\")"},
        {"frames": 3},
        {"release": "find(\"Crate1\")"},
        {"expect": "find(\"Recorder\").events", "is": [
            "down 100,200", "touch 0 began 100,200 d0,0", "up 100,200", "touch 0 ended 100,200 d0,0"]},
        {"expect": "Probe.frames", "is": 5}]})J");
    EXPECT_THAT(failedSteps(report), ElementsAre("0:release", "2:press", "3:click"));
    ASSERT_EQ(report.steps.size(), 3u);
    EXPECT_THAT(report.steps[0].message, HasSubstr("the pointer is not held"));
    EXPECT_THAT(report.steps[1].message, HasSubstr("still held"));
}

TEST_F(ScenarioPointer, AnElementOffTheScreenFailsTheStep) {
    // Body exists, but the hook returns no point for it. Barn does not exist, so its step fails
    // with a message about the null target, not about the screen.
    ScenarioReport report = runTestScenario(R"J({"steps": [{"click": "find(\"Body\")"},
                                                          {"click": "find(\"Barn\")"}]})J");
    EXPECT_THAT(failedSteps(report), ElementsAre("0:click", "1:click"));
    ASSERT_EQ(report.steps.size(), 2u);
    EXPECT_EQ(report.steps[0].message, "find(\"Body\") has no point on the screen");
    EXPECT_EQ(report.steps[1].message, "find(\"Barn\") is null, not a scene object");
}

TEST_F(ScenarioPointer, SlideDragsTheHandleFromItsValueToTheNewOne) {
    // The slider starts at 0.2, so the press lands on x 20 and the handle moves 10 pixels a frame.
    // Nine events are down, began, five moves, up and ended. The release stays on the last point,
    // hence its zero delta.
    ScenarioReport report = runTestScenario(R"J({"steps": [
        {"slide": "FollowSlider", "to": 0.7},
        {"expect": "FollowSlider.value", "near": 0.7},
        {"expect": "find(\"Recorder\").events[0]", "is": "down 20,50"},
        {"expect": "find(\"Recorder\").events[1]", "is": "touch 0 began 20,50 d0,0"},
        {"expect": "find(\"Recorder\").events[2]", "is": "touch 0 moved 30,50 d10,0"},
        {"expect": "find(\"Recorder\").events.count", "is": 9},
        {"expect": "find(\"Recorder\").events[8]", "is": "touch 0 ended 70,50 d0,0"}]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kPassed) << reportJson(report);
}

TEST_F(ScenarioPointer, SwipeMovesAFingerThePixelsGivenThatWay) {
    // Eleven events are down, began, seven moves, up and ended. The first move covers 16 of the 60
    // pixels; the other 44 over six moves are about 7.33 each, logged as 77 and -7 after rounding.
    // The second swipe gives no "pixels" and ends 300 higher, so that is the default length, and
    // up means growing y. Its last event is number 21 because it also logs eleven.
    expectPasses(R"J({"steps": [
        {"swipe": "find(\"Crate1\")", "dir": "left", "pixels": 60},
        {"expect": "find(\"Recorder\").events[1]", "is": "touch 0 began 100,200 d0,0"},
        {"expect": "find(\"Recorder\").events[2]", "is": "touch 0 moved 84,200 d-16,0"},
        {"expect": "find(\"Recorder\").events[3]", "is": "touch 0 moved 77,200 d-7,0"},
        {"expect": "find(\"Recorder\").events.count", "is": 11},
        {"expect": "find(\"Recorder\").events[9]", "is": "up 40,200"},
        {"swipe": "find(\"Crate1\")", "dir": "up"},
        {"expect": "find(\"Recorder\").events[21]", "is": "touch 0 ended 100,500 d0,0"}]})J");
}

TEST(ScenarioUiVerbs, WithoutTheUiModuleTheyFailAndSaySo) {
    registerAllTypes();  // the program's own hooks go in first; this build then loses them
    HooksGuard guard;
    scenarioHooks() = {};
    // The final expect passes, so a verb that is refused for lack of its hook does not run a frame
    // either.
    ScenarioReport report = runTestScenario(R"J({"steps": [
        {"click": "Probe"}, {"press": "Probe"}, {"release": "Probe"},
        {"slide": "FollowSlider", "to": 1}, {"swipe": "Probe", "dir": "up"},
        {"expect": "Probe.frames", "is": 0}]})J");
    EXPECT_THAT(failedSteps(report),
                ElementsAre("0:click", "1:press", "2:release", "3:slide", "4:swipe"));
    ASSERT_EQ(report.steps.size(), 5u);
    EXPECT_THAT(report.steps[0].message, HasSubstr("click needs the UI module"));
    EXPECT_THAT(report.steps[3].message, HasSubstr("slide needs the UI module"));
    EXPECT_THAT(report.steps[4].message, HasSubstr("swipe needs the UI module"));
}

// ---- teleport, ads ----

TEST(ScenarioTeleport, MovesTheTransformWhenNoPhysicsHookTakesIt) {
    HooksGuard guard;
    // With the hook empty, the runner has to write the position itself.
    scenarioHooks().teleport = nullptr;
    // The target may be an object, whose position is taken, or plain coordinates. Crate has no
    // Instance, so the bare type name means the first one in scene order, Crate1.
    expectPasses(R"J({"steps": [
        {"teleport": "find(\"Crate1\")", "to": "find(\"Body\")"},
        {"expect": "find(\"Crate1\").position", "is": [0, 0, 5]},
        {"teleport": "Crate", "to": [7, 8, 9]},
        {"expect": "find(\"Crate1\").position", "is": [7, 8, 9]}]})J");
}

TEST(ScenarioTeleport, HandsTheMoveToThePhysicsHook) {
    HooksGuard guard;
    std::vector<std::string> moved;
    scenarioHooks().teleport = [&](const Value& what, glm::vec3 p, glm::quat, World&) {
        SceneObject* o = detail::resolveObject(what.as<ObjectRef>().id);
        moved.push_back(o->name() + " " + std::to_string(static_cast<int>(p.z)));
        // True means the hook has taken the move and the runner must leave the transform alone, so
        // Crate1 stays at [1, 2, 3]. For Crate3 the answer is false and the runner moves it.
        return o->name() == "Crate1";
    };
    expectPasses(R"J({"steps": [
        {"teleport": "find(\"Crate1\")", "to": [0, 0, 4]},
        {"expect": "find(\"Crate1\").position", "is": [1, 2, 3]},
        {"teleport": "find(\"Crate3\")", "to": [0, 0, 6]},
        {"expect": "find(\"Crate3\").position", "is": [0, 0, 6]}]})J");
    EXPECT_THAT(moved, ElementsAre("Crate1 4", "Crate3 6"));
}

TEST(ScenarioAds, TellsTheAdServiceHowRewardedVideosAnswer) {
    HooksGuard guard;
    std::vector<std::string> policies;
    // The second scenario has no "ads" entry, yet the hook is still called, with "reward" and no
    // delay. A policy set by one run therefore does not carry over into the next.
    scenarioHooks().configureAds = [&](const std::string& rewarded, double delay, World&) {
        policies.push_back(rewarded + " " + scenario::jsonNumber(delay));
    };
    runTestScenario(R"J({"ads": {"rewarded": "fail", "delay": 2}, "steps": []})J");
    runTestScenario(R"J({"steps": []})J");
    EXPECT_THAT(policies, ElementsAre("fail 2.0", "reward 0.0"));
}

// ---- the command ----

class ScenarioCommand : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text) {
        std::string path = ::testing::TempDir() + name;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the path is handed out.
        std::ofstream(path) << text;
        return path;
    }
    // Both streams are emptied first, so a check after run sees the output of that call alone.
    int run(const std::vector<std::string>& args) {
        out_.str("");
        err_.str("");
        return runScenarioCommand(args, out_, err_);
    }
    std::ostringstream out_, err_;
};

TEST_F(ScenarioCommand, ListsEveryRegisteredTypeWithItsMembers) {
    // The command is not given the test scenes, so their types must be in the registry before it
    // lists them.
    registerScenarioTestTypes();
    ASSERT_EQ(run({"--types"}), scenario_exit::kPassed);
    std::string text = out_.str();
    EXPECT_THAT(text, HasSubstr("Probe  (component)  has Instance\n"));
    EXPECT_THAT(text, HasSubstr("    field     bales: list of record Bale\n"));
    EXPECT_THAT(text, HasSubstr("    field     panel: reference to a scene object\n"));
    EXPECT_THAT(text, HasSubstr("    property  pings: int (read-only)\n"));
    // This property has a setter as well as a getter, so it lacks the "(read-only)" mark that
    // pings carries.
    EXPECT_THAT(text, HasSubstr("    property  double: int\n"));
    EXPECT_THAT(text, HasSubstr("    operation AddCoins(int)\n"));
    EXPECT_THAT(text, HasSubstr("    operation Ping()\n"));
    EXPECT_THAT(text, HasSubstr("Bale  (record)\n"));
    EXPECT_THAT(text, HasSubstr("    property  position: vec3\n"));
    EXPECT_THAT(text, HasSubstr("    selection.selectedTractor\n"));
}

TEST_F(ScenarioCommand, RefusesBadArgumentsAndUnreadableFiles) {
    // The cases are no file, two files, an option without its value, and a path that does not
    // exist. All must give the invalid code, not the one for a failed scenario.
    EXPECT_EQ(run({}), scenario_exit::kInvalid);
    EXPECT_THAT(err_.str(), HasSubstr("usage: furrow scenario FILE"));
    EXPECT_EQ(run({"a.json", "b.json"}), scenario_exit::kInvalid);
    EXPECT_THAT(err_.str(), HasSubstr("unexpected argument \"b.json\""));
    EXPECT_EQ(run({"--data-dir"}), scenario_exit::kInvalid);
    EXPECT_EQ(run({::testing::TempDir() + "no-such-scenario.json"}), scenario_exit::kInvalid);
    EXPECT_THAT(err_.str(), HasSubstr("cannot read"));
}

TEST_F(ScenarioCommand, ReadsOnlyRegularFilesOfASaneSize) {
    // The process id keeps test processes running side by side apart, and remove_all clears what
    // an interrupted run may have left under the same name.
    std::filesystem::path dir =
        ::testing::TempDir() + "scenario-inputs-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "a-folder.json");
    // Opening a pipe for reading blocks until someone writes to it, so the test would hang here if
    // the command opened the file before checking its kind.
    ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0644), 0);
    {
        // The inner block closes the stream, so the full size is on disk before the command looks
        // at it.
        std::ofstream big(dir / "big.json", std::ios::binary);
        // 16 << 20 is 16777216, the largest size accepted, so this file is one byte too long.
        big << std::string((16u << 20) + 1, ' ');
    }
    // /dev/zero never reaches an end, so a command that read first and checked later would not
    // come back from it.
    const std::pair<std::string, const char*> kInputs[] = {
        {(dir / "a-folder.json").string(), "it is a folder"},
        {"/dev/zero", "not a regular file"},
        {(dir / "pipe.json").string(), "not a regular file"},
        {(dir / "big.json").string(), "at most 16777216 are read"},
    };
    for (const auto& [path, why] : kInputs) {
        SCOPED_TRACE(path);
        EXPECT_EQ(run({path}), scenario_exit::kInvalid);
        EXPECT_THAT(err_.str(), HasSubstr("cannot read \"" + path + "\": "));
        EXPECT_THAT(err_.str(), HasSubstr(why));
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ScenarioCommand, AnInvalidFilePrintsAReportAndTheMessage) {
    // A "frames" step has no key "is", so the file is refused while it is being read and no step
    // runs.
    std::string path = write("bad-scenario.json", R"J({"steps": [{"frames": 1, "is": 2}]})J");
    EXPECT_EQ(run({path}), scenario_exit::kInvalid);
    std::string message =
        path + ": step 0 (frames): \"is\" is not a key of a \"frames\" step (its keys are frames)";
    EXPECT_EQ(err_.str(), "furrow scenario: " + message + "\n");
    // Standard output still gets a complete JSON report with empty lists, so a program reading it
    // can parse this case too. The message contains a path and quotes, hence the quoting.
    EXPECT_EQ(out_.str(), "{\"ok\": false,\n \"invalid\": " + jsonQuoted(message) +
                              ",\n \"steps\": [],\n \"dumps\": [],\n \"errors\": []}\n");
}

// ---- stopped by a signal ----

// Whether dir holds a settings folder of a running scenario (its prefs.db is open).
bool holdsASettingsFolder(const std::filesystem::path& dir) {
    // With an error code, a folder that cannot be opened gives an empty iteration instead of an
    // exception, and the answer is false.
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(dir, ec))
        if (item.path().filename().string().starts_with("furrow-scenario-") &&
            std::filesystem::exists(item.path() / "prefs.db", ec))
            return true;
    return false;
}

// Looser than the check above: a leftover folder counts even when prefs.db is gone from it, so a
// half-finished removal is noticed.
bool holdsAnyScenarioFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(dir, ec))
        if (item.path().filename().string().starts_with("furrow-scenario-")) return true;
    return false;
}

TEST(ScenarioSignals, AStoppedRunRemovesItsSettingsFolderAndEndsByTheSignal) {
    // Each signal gets its own folder and its own process, so the second round cannot see
    // leftovers of the first.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::filesystem::path dir = ::testing::TempDir() + "scenario-signal-" +
                                    std::to_string(getpid()) + "-" + std::to_string(signal);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "tmp");
        std::string file = (dir / "long.json").string();
        // The frame count is large enough that the run should still be going when the signal is
        // sent.
        std::ofstream(file) << R"J({"steps": [{"frames": 10000000}]})J";

        std::string program = FURROW_PROGRAM;
        // The child gets these three variables and nothing from the test's own environment. TMPDIR
        // brings its settings folder to where the test looks, and the SDL drivers spare it a sound
        // device and a display.
        std::vector<std::string> env = {"TMPDIR=" + (dir / "tmp").string(), "SDL_AUDIODRIVER=dummy",
                                        "SDL_VIDEODRIVER=offscreen"};
        std::vector<char*> envp;
        // envp points into the strings of env, so env must not change between here and the spawn.
        // The null entry after the loop marks the end of the list.
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string verb = "scenario";
        char* argv[] = {program.data(), verb.data(), file.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's report would otherwise be mixed into the test's own output.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // posix_spawn returns the error number itself, so 0 is success and errno is not consulted.
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // No wall-clock limit: the run is under way once its store is open.
        while (!holdsASettingsFolder(dir / "tmp"))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The signal is sent once the folder is known to exist; sent earlier, the run might have
        // had nothing to remove and the last check would prove nothing.
        kill(pid, signal);
        int status = 0;
        // Waiting first means the child has finished its cleanup before the folder is checked, and
        // it leaves no zombie behind.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The process must die by the signal itself, so that a parent such as a shell can tell it
        // was stopped; a normal exit with some code would not do.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_FALSE(holdsAnyScenarioFolder(dir / "tmp"));
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
}  // namespace furrow::test
