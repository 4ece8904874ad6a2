// Scenario files: what makes one invalid (exit 2, naming the step and the key), and how the
// start-up settings are seeded.
#include "app/scenario/scenario_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/store/sqlite_store.h"
#include "tests/app/scenario/scenario_fixture.h"

namespace furrow::test {
namespace {

// A scenario text and the complaint it must cause. The message is searched for as a substring, so
// a row may stop early and leave out a tail such as the list of allowed keys or the value found.
struct InvalidCase {
    const char* json;
    const char* message;  // part of the message after "test.json: "
};

// Adds nothing to the gtest base; it exists so that the one test body below can run over the
// separate tables instantiated under this name.
class InvalidScenario : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidScenario, IsRefusedBeforeAnythingRunsNamingWhere) {
    const InvalidCase& c = GetParam();
    ScenarioReport report = runTestScenario(c.json);
    EXPECT_EQ(report.exitCode, scenario_exit::kInvalid) << c.json;
    EXPECT_FALSE(report.ok);
    // rfind with position 0 can match only at the very start, so 0 means "begins with" and a
    // prefix further along gives npos. The report is streamed so that a failure shows the actual
    // message.
    EXPECT_EQ(report.invalid.rfind("test.json: ", 0), 0u) << report.invalid;
    EXPECT_NE(report.invalid.find(c.message), std::string::npos)
        << c.json << "\n  got: " << report.invalid;
    // Some rows put valid steps before the bad one, such as two "frames" steps ahead of a bad
    // "seconds". Even those must not have run: the whole file is checked before the first step, so
    // a typo near the end can't leave a half-played run.
    EXPECT_TRUE(report.steps.empty()) << "no step ran";
}

// Problems outside the steps, so these messages carry no step number. The unfinished text in the
// first row is 11 characters long and the error is reported at column 12, just past its end. For
// "prefs", the way a number is written picks its limit: 3000000000 is an integer above 2147483647,
// while 1e300 is a float beyond the largest finite one, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    TopLevel, InvalidScenario,
    ::testing::Values(
        InvalidCase{R"J({"steps": [})J", "line 1, column 12: not valid JSON"},
        InvalidCase{R"J([])J", "a scenario is a JSON object with \"steps\", got []"},
        InvalidCase{R"J({})J", "missing \"steps\""},
        InvalidCase{R"J({"steps": {}})J", "\"steps\" must be a list of steps"},
        InvalidCase{R"J({"step": []})J",
                    "\"step\" is not a key of a scenario (its keys are prefs,"},
        InvalidCase{R"J({"frame": 0, "steps": []})J", "\"frame\" must be more than 0, got 0"},
        InvalidCase{R"J({"frame": "fast", "steps": []})J",
                    "\"frame\" must be a number, got \"fast\""},
        InvalidCase{R"J({"prefs": {"Coins": "x"}, "steps": []})J",
                    "\"prefs\": \"Coins\" must be a number, got \"x\""},
        InvalidCase{R"J({"prefs": {"Coins": 3000000000}, "steps": []})J",
                    "\"prefs\": \"Coins\" must fit a 32-bit integer"},
        InvalidCase{R"J({"prefs": {"bgMusic": 1e300}, "steps": []})J",
                    "\"prefs\": \"bgMusic\" must be a finite float"},
        InvalidCase{R"J({"selection": {"selectedTruck": 1}, "steps": []})J",
                    "\"selectedTruck\" is not a key of \"selection\""},
        InvalidCase{R"J({"selection": {"selectedLevel": 1.5}, "steps": []})J",
                    "\"selectedLevel\" must be a whole number, got 1.5"},
        InvalidCase{R"J({"platform": "windows", "steps": []})J",
                    "\"platform\" must be one of android, ios, got \"windows\""},
        InvalidCase{R"J({"screen": [1920], "steps": []})J", "\"screen\" must be [width, height]"},
        InvalidCase{R"J({"ads": {"rewarded": "maybe"}, "steps": []})J",
                    "\"rewarded\" must be one of reward, fail, none"},
        InvalidCase{R"J({"seed": -1, "steps": []})J", "\"seed\" must be at least 0, got -1"},
        InvalidCase{R"J({"scene": true, "steps": []})J",
                    "\"scene\" must be a scene name or build index, got true"},
        InvalidCase{R"J({"scene": "", "steps": []})J",
                    "\"scene\" is empty: give a scene's name or its build index"}));

// Messages start with the step's index, counted from 0, and its verb once exactly one is known;
// with no verb or two, only the index is given. A key given twice is named by its path in the JSON
// instead. Columns in expressions count from 1: in "Probe..coins" the second dot is at column 7. A
// "call" is split at its last dot, so "Probe..Ping" leaves "Probe." as the bad expression.
INSTANTIATE_TEST_SUITE_P(
    Steps, InvalidScenario,
    ::testing::Values(
        InvalidCase{R"J({"steps": [5]})J", "step 0: a step must be an object with one verb, got 5"},
        InvalidCase{R"J({"steps": [{"expet": "scene", "is": 1}]})J",
                    "step 0: no verb (it has \"expet\", \"is\"); a step is one of frames, seconds"},
        InvalidCase{R"J({"steps": [{}]})J", "step 0: no verb (the step is empty)"},
        InvalidCase{R"J({"steps": [{"frames": 1, "seconds": 1}]})J",
                    "step 0: \"frames\" and \"seconds\" in one step"},
        InvalidCase{R"J({"steps": [{"frames": 1}, {"frames": 1}, {"seconds": "x"}]})J",
                    "step 2 (seconds): \"seconds\" must be a number, got \"x\""},
        InvalidCase{R"J({"steps": [{"frames": 1, "within": 2}]})J",
                    "step 0 (frames): \"within\" is not a key of a \"frames\" step"},
        InvalidCase{R"J({"steps": [{"frames": "2"}]})J",
                    "step 0 (frames): \"frames\" must be a whole number, got \"2\""},
        InvalidCase{R"J({"steps": [{"frames": -1}]})J",
                    "step 0 (frames): \"frames\" must be at least 0"},
        InvalidCase{R"J({"steps": [{"expect": "scene"}]})J",
                    "step 0 (expect): needs one of \"is\", \"near\""},
        InvalidCase{R"J({"steps": [{"expect": "scene", "is": 1, "not": 2}]})J",
                    "step 0 (expect): \"is\" and \"not\" in one step"},
        InvalidCase{R"J({"steps": [{"expect": "scene", "is": 1, "tol": 1}]})J",
                    "step 0 (expect): \"tol\" goes only with \"near\""},
        InvalidCase{R"J({"steps": [{"expect": "Probe.coins", "near": "5"}]})J",
                    "step 0 (expect): \"near\" must be a number or a list of numbers"},
        InvalidCase{R"J({"steps": [{"expect": "Probe.coins", "near": 5, "tol": -1}]})J",
                    "step 0 (expect): \"tol\" must be at least 0"},
        InvalidCase{R"J({"steps": [{"expect": "scene", "is": 1, "is": 2}]})J",
                    "/steps/0/is: a key given twice"},
        InvalidCase{R"J({"steps": [{"expect": "Probe..coins", "is": 1}]})J",
                    "step 0 (expect): \"expect\": bad expression \"Probe..coins\" at column 7"},
        InvalidCase{R"J({"steps": [{"expect": 5, "is": 1}]})J",
                    "step 0 (expect): \"expect\" must be a text, got 5"},
        InvalidCase{R"J({"steps": [{"until": "Probe.flag", "is": true}]})J",
                    "step 0 (until): needs \"within\""},
        InvalidCase{R"J({"steps": [{"until": "Probe.flag", "within": 1}]})J",
                    "step 0 (until): needs \"is\""},
        InvalidCase{R"J({"steps": [{"until": "Probe.flag", "is": true, "within": 0}]})J",
                    "step 0 (until): \"within\" must be more than 0"},
        InvalidCase{R"J({"steps": [{"call": "Probe"}]})J",
                    "step 0 (call): \"call\" must name \"Type.Operation\", got \"Probe\""},
        InvalidCase{R"J({"steps": [{"call": "Probe..Ping"}]})J",
                    "step 0 (call): \"call\": bad expression \"Probe.\""},
        InvalidCase{R"J({"steps": [{"set": "Probe.coins"}]})J", "step 0 (set): needs \"to\""},
        InvalidCase{R"J({"steps": [{"slide": "Slider", "to": "max"}]})J",
                    "step 0 (slide): \"to\" must be a number"},
        InvalidCase{R"J({"steps": [{"swipe": "Probe", "dir": "north"}]})J",
                    "step 0 (swipe): \"dir\" must be one of left, right, up, down"},
        InvalidCase{R"J({"steps": [{"swipe": "Probe", "dir": "up", "pixels": 0}]})J",
                    "step 0 (swipe): \"pixels\" must be more than 0"},
        InvalidCase{R"J({"steps": [{"touches": [[{"id": 0, "phase": "hover", "pos": [1, 2]}]]}]})J",
                    "step 0 (touches): \"touches[0][0].phase\" must be one of began"},
        InvalidCase{R"J({"steps": [{"touches": [[{"id": 0, "phase": "began"}]]}]})J",
                    "step 0 (touches): \"touches[0][0]\" needs \"id\", \"phase\" and \"pos\""},
        InvalidCase{R"J({"steps": [{"touches": [[{"id": 0, "phase": "began", "pos": [1]}]]}]})J",
                    "step 0 (touches): \"touches[0][0].pos\" must be [x, y] in pixels"},
        InvalidCase{R"J({"steps": [{"touches": [{"id": 0}]}]})J",
                    "step 0 (touches): \"touches[0]\" must be a list of touches"},
        InvalidCase{R"J({"steps": [{"teleport": "find(\"Crate1\")", "to": [1, 2]}]})J",
                    "step 0 (teleport): \"to\" must be an expression or [x, y, z]"},
        InvalidCase{R"J({"steps": [{"teleport": "find(\"Crate1\")"}]})J",
                    "step 0 (teleport): needs \"to\""},
        InvalidCase{R"J({"steps": [{"dump": []}]})J",
                    "step 0 (dump): \"dump\" lists no expression"},
        InvalidCase{R"J({"steps": [{"dump": ["scene", 3]}]})J",
                    "step 0 (dump): \"dump\" must be a text, got 3"},
        InvalidCase{R"J({"steps": [{"focus": "yes"}]})J",
                    "step 0 (focus): \"focus\" must be true or false"}));

// Numbers that would make a run go on for ever, or hand the game values it cannot hold.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, InvalidScenario,
    ::testing::Values(
        InvalidCase{R"J({"steps": [{"frames": 1e12}]})J",
                    "step 0 (frames): \"frames\" must be at most 10000000, got 1e+12"},
        InvalidCase{R"J({"steps": [{"frames": 10000001}]})J",
                    "step 0 (frames): \"frames\" must be at most 10000000"},
        InvalidCase{R"J({"steps": [{"seconds": 1e9}]})J",
                    "step 0 (seconds): \"seconds\" must be at most 86400, got 1e+09"},
        InvalidCase{R"J({"steps": [{"until": "Probe.flag", "is": true, "within": 1e300}]})J",
                    "step 0 (until): \"within\" must be at most 86400"},
        InvalidCase{R"J({"frame": 1e-300, "steps": []})J",
                    "\"frame\" must be at least 0.0001 s, got 1e-300"},
        InvalidCase{R"J({"frame": 5e-324, "steps": []})J", "\"frame\" must be at least 0.0001 s"},
        InvalidCase{R"J({"frame": 1e300, "steps": []})J", "\"frame\" must be at most 3600"},
        InvalidCase{R"J({"frame": 0.001, "steps": [{"frames": 1}, {"seconds": 86400}]})J",
                    "step 1 (seconds): \"seconds\": 86400 s at a \"frame\" of 0.001 s is "
                    "86400000 frames; a step runs at most 10000000"},
        InvalidCase{R"J({"frame": 0.0001, "steps": [
                        {"until": "Probe.flag", "is": true, "within": 1001}]})J",
                    "step 0 (until): \"within\": 1001 s at a \"frame\" of 0.0001 s"},
        InvalidCase{R"J({"steps": [{"swipe": "Probe", "dir": "up", "pixels": 1e300}]})J",
                    "step 0 (swipe): \"pixels\" must be at most 100000"},
        InvalidCase{R"J({"steps": [{"teleport": "find(\"Crate1\")", "to": [0, 1e39, 0]}]})J",
                    "step 0 (teleport): \"to\" must be within -1000000..1000000, got 1e+39"},
        InvalidCase{R"J({"steps": [{"touches": [[{"id": 0, "phase": "began",
                        "pos": [1e300, 0]}]]}]})J",
                    "step 0 (touches): \"touches[0][0].pos\" must be within"},
        InvalidCase{R"J({"steps": [{"slide": "Slider", "to": 1e300}]})J",
                    "step 0 (slide): \"to\" must be within"},
        InvalidCase{R"J({"ads": {"delay": 1e300}, "steps": []})J",
                    "\"delay\" must be at most 86400"},
        InvalidCase{R"J({"about": 5, "steps": []})J", "\"about\" must be a text, got 5"},
        InvalidCase{R"J({"steps": [{"frames": 1}, {"set": "time_scale", "to": -5}]})J",
                    "step 1 (set): \"to\": the time scale must be a number from 0 (game time "
                    "stopped) to 100, got -5"},
        InvalidCase{R"J({"steps": [{"set": "time_scale", "to": 1e300}]})J",
                    "step 0 (set): \"to\": the time scale must be a number from 0"},
        InvalidCase{R"J({"steps": [{"set": "time_scale", "to": "fast"}]})J",
                    "step 0 (set): \"to\": the time scale must be a number from 0"}));

TEST(ScenarioStart, TheAboutLineIsEchoedInTheReport) {
    ScenarioReport report = runTestScenario(
        R"J({"about": "the desk probe starts with 5 coins", "steps": [
            {"expect": "Probe.coins", "is": 5}]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kPassed) << reportJson(report);
    EXPECT_EQ(report.about, "the desk probe starts with 5 coins");
    // The whole start of the report is compared, which fixes the order too: "about" comes right
    // after "ok" and before the steps. A report that has no such line goes straight from "ok" to
    // "steps".
    EXPECT_EQ(reportJson(report).rfind(
                  "{\"ok\": true,\n \"about\": \"the desk probe starts with 5 coins\",\n", 0),
              0u)
        << reportJson(report);
}

TEST(ScenarioStart, TheLargestStepsAllowedAreAccepted) {
    // The limits themselves are allowed. A step is also capped at 10000000 frames, so its seconds
    // and the frame length count together: 86400 s at 3600 s a frame is 24 frames and passes,
    // while the same 86400 s at 0.001 s would be 86400000 and is refused. The time is checked
    // before the time scale is set to 100, so the scale has no part in it. The teleport uses both
    // ends of its range.
    ScenarioReport report = runTestScenario(R"J({"frame": 3600, "steps": [
        {"seconds": 86400}, {"expect": "time", "is": 86400},
        {"set": "time_scale", "to": 100}, {"expect": "time_scale", "is": 100},
        {"teleport": "find(\"Crate1\")", "to": [-1000000, 0, 1000000]}]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kPassed) << reportJson(report);
}

TEST(ScenarioStart, AnUnknownStartSceneIsAnInvalidFile) {
    // Both values have the right form, a non-empty name and a whole number, and fail only against
    // the list of scenes. The result still has to be an invalid file, not a failed run.
    for (const char* json :
         {R"J({"scene": "Barn", "steps": []})J", R"J({"scene": 9, "steps": []})J"}) {
        ScenarioReport report = runTestScenario(json);
        EXPECT_EQ(report.exitCode, scenario_exit::kInvalid) << json;
        // The message is checked in two pieces, before and after the part that varies with the
        // scene asked for, so one pair of checks serves both a name and an index.
        EXPECT_NE(report.invalid.find("test.json: \"scene\": scene"), std::string::npos)
            << report.invalid;
        EXPECT_NE(report.invalid.find("is not in the build list"), std::string::npos);
    }
}

TEST(ScenarioStart, StartsInTheSceneNamedOrIndexed) {
    // With no "scene" key the run starts in Office, so the two cases after this one must name
    // another scene to prove that the key has an effect.
    EXPECT_EQ(runTestScenario(R"J({"steps": [{"expect": "scene", "is": "Office"}]})J").exitCode, 0);
    EXPECT_EQ(
        runTestScenario(R"J({"scene": 1, "steps": [{"expect": "scene", "is": "Yard"}]})J").exitCode,
        0);
    // Start by name is proved through an object found in the scene, where the case above asks for
    // the scene's own name.
    EXPECT_EQ(runTestScenario(R"J({"scene": "Yard", "steps": [{"expect": "find(\"Gate\").name",
              "is": "Gate"}]})J")
                  .exitCode,
              0);
}

TEST(ScenarioStart, SeedsIntegerAndFloatKeysByHowTheNumberIsWritten) {
    // The spelling decides the kind, not the value: 120 and -5 are integers, 1.0 is a float though
    // it is whole, and so is 1e3 because of its exponent. Reading a key as the other kind gives 0,
    // so the two checks for 0 show that a number is kept under one kind and not converted or
    // stored as both.
    ScenarioReport report = runTestScenario(R"J({
        "prefs": {"Coins": 120, "bgMusic": 1.0, "Scale": 1e3, "Debt": -5},
        "steps": [
            {"expect": "pref(\"Coins\")", "is": 120},
            {"expect": "pref_float(\"Coins\")", "is": 0},
            {"expect": "pref_float(\"bgMusic\")", "is": 1},
            {"expect": "pref(\"bgMusic\")", "is": 0},
            {"expect": "pref_float(\"Scale\")", "is": 1000},
            {"expect": "pref(\"Debt\")", "is": -5}
        ]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kPassed) << reportJson(report);
}

TEST(ScenarioStart, KeepsTheStoreInTheDataDirGivenWithTheKindsSeeded) {
    // The process id keeps test processes running at the same time out of each other's directory.
    // It is cleared first because ids are reused and a failed ASSERT below returns before the last
    // remove_all, which can leave old entries behind.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("furrow-scenario-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    ScenarioReport report = runTestScenario(
        R"J({"prefs": {"Coins": 120, "bgMusic": 1.0},
            "steps": [{"set": "pref(\"Level\")", "to": 3}]})J",
        dir.string());
    // Stops here on failure, since the entries of a store from a failed run would only add
    // misleading errors.
    ASSERT_EQ(report.exitCode, scenario_exit::kPassed) << reportJson(report);
    {
        // The run is over, so a second store opened on the same directory shows what reached the
        // disk and not what the run held in memory. The block ends this store's life before its
        // directory is removed.
        SqliteStore store(dir.string());
        auto entries = store.entries();
        // An ASSERT, because the indexes below would read past the end of a shorter list.
        ASSERT_EQ(entries.size(), 3u);
        // Entries come sorted by key in byte order, capitals before small letters: Coins, Level,
        // bgMusic. That is neither the order of writing, where Level came last, nor a dictionary
        // order, which would put bgMusic first. Level was written by a "set" step, the other two
        // by "prefs".
        EXPECT_EQ(entries[0].key, "Coins");
        EXPECT_EQ(entries[0].kind, Store::Kind::Int);
        EXPECT_EQ(entries[0].intValue, 120);
        EXPECT_EQ(entries[1].key, "Level");
        EXPECT_EQ(entries[1].intValue, 3);
        EXPECT_EQ(entries[2].key, "bgMusic");
        EXPECT_EQ(entries[2].kind, Store::Kind::Float);
        EXPECT_EQ(entries[2].floatValue, 1.0f);
    }
    std::filesystem::remove_all(dir);
}

TEST(ScenarioStart, EachRunWithoutADataDirStartsFromAnEmptyStore) {
    // The first run has to prove that 9 was really stored and read back. Without that, the 0 in
    // the second run would say nothing about the store being fresh, hence the ASSERT.
    ASSERT_EQ(runTestScenario(R"J({"steps": [{"set": "pref(\"Coins\")", "to": 9},
                                  {"expect": "pref(\"Coins\")", "is": 9}]})J")
                  .exitCode,
              0);
    ScenarioReport second =
        runTestScenario(R"J({"steps": [{"expect": "pref(\"Coins\")", "is": 0}]})J");
    EXPECT_EQ(second.exitCode, scenario_exit::kPassed) << reportJson(second);
}

TEST(ScenarioStart, SeedsTheSelectionAndResetsItForTheNextRun) {
    // Both runs share one process, so a selection kept from the first would show up in the second.
    // The second gives no "selection" at all and must read 0 for both fields, not 3 and 2.
    ScenarioReport first = runTestScenario(R"J({
        "selection": {"selectedTractor": 3, "selectedLevel": 2},
        "steps": [{"expect": "selection.selectedTractor", "is": 3},
                  {"expect": "selection.selectedLevel", "is": 2}]})J");
    EXPECT_EQ(first.exitCode, scenario_exit::kPassed) << reportJson(first);
    ScenarioReport second = runTestScenario(R"J({"steps": [
        {"expect": "selection.selectedTractor", "is": 0},
        {"expect": "selection.selectedLevel", "is": 0}]})J");
    EXPECT_EQ(second.exitCode, scenario_exit::kPassed) << reportJson(second);
}

TEST(ScenarioStart, SetsFrameTimeSeedPlatformAndScreen) {
    // Two frames of 0.25 s make 0.5 s. A quarter is exact in binary, so the sum is exact as well
    // and "is" can be used in place of "near".
    ScenarioReport report = runTestScenario(R"J({
        "frame": 0.25, "seed": 7, "platform": "ios", "screen": [800, 600],
        "steps": [{"frames": 2}, {"expect": "time", "is": 0.5}]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kPassed) << reportJson(report);

    // The rest is not visible to expressions; read it through the host's definition.
    GameHostDef seen;
    ScenarioOptions options;
    // The hook sees the definition after the file's settings have been put in, and copies just the
    // fields checked below. This test calls runScenario itself, so the hook also has to add the
    // test scenes. It captures seen by reference, which is sound because seen outlives the run.
    options.configureHost = [&](GameHostDef& def) {
        useTestScenes(def);
        seen.seed = def.seed;
        seen.platform = def.platform;
        seen.screenWidth = def.screenWidth;
        seen.screenHeight = def.screenHeight;
        seen.frameSeconds = def.frameSeconds;
    };
    // No steps are needed: the run is made only for the call to the hook, and its report is
    // dropped because the same settings passed above.
    runScenario(R"J({"frame": 0.25, "seed": 7, "platform": "ios", "screen": [800, 600],
                    "steps": []})J",
                options);
    EXPECT_EQ(seen.seed, 7u);
    EXPECT_EQ(seen.platform, Platform::Kind::Ios);
    EXPECT_EQ(seen.screenWidth, 800);
    EXPECT_EQ(seen.screenHeight, 600);
    EXPECT_EQ(seen.frameSeconds, 0.25);
}

}  // namespace
}  // namespace furrow::test
