// Reading animator controller files: what a good file gives, and what each bad piece reports.
#include "engine/anim/anim_controller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/data/raw_value.h"

namespace furrow {
namespace {

// The text must be valid JSON; a syntax error fails the test here. Anything wrong with the content
// comes back in the controller's problems, which carry the file name passed in.
AnimatorController parse(const std::string& json) {
    RawValue raw;
    Diagnostic error;
    Diagnostics warnings;
    EXPECT_TRUE(parseJsonText(json, "assets/anim/test.json", raw, error, warnings)) << error.text();
    return parseAnimatorController(raw, "assets/anim/test.json");
}

// The default state is deliberately second in the list, so its index can't be confused with a
// fallback to the first state. Open gives no length while Closed gives one, which covers both ways
// a length is found.
const char* kGate = R"({
  "format": "furrow-anim/1",
  "parameters": {"GateTrigger": false, "Locked": true},
  "defaultState": "Closed",
  "states": [
    {"name": "Open", "tracks": [
       {"path": "Bar", "property": "rotation", "keys": [[0, [0, 0, 0]], [1.5, [0, 0, 90]]]}],
     "events": [{"time": 1.5, "method": "GateOpened"}]},
    {"name": "Closed", "loop": true, "length": 2, "speed": 0.5, "tracks": [
       {"property": "scale", "keys": [[0, [1, 1, 1]]]}]}
  ],
  "transitions": [
    {"from": "Closed", "to": "Open", "when": {"GateTrigger": true, "Locked": false}},
    {"from": "Open", "to": "Closed", "exitTime": 1},
    {"from": "*", "to": "Closed", "when": {"Locked": true}}
  ]
})";

TEST(AnimControllerTest, ReadsEveryPartOfAGoodFile) {
    AnimatorController c = parse(kGate);
    // The message is built only when the check fails, so problems[0] exists whenever it is read.
    ASSERT_TRUE(c.problems.empty()) << c.problems[0].text();
    ASSERT_EQ(c.parameters.size(), 2u);
    EXPECT_EQ(c.parameters[1], (std::pair<std::string, bool>{"Locked", true}));
    ASSERT_EQ(c.states.size(), 2u);
    // Names become indexes into the states list: Closed is 1 because Open comes first.
    EXPECT_EQ(c.defaultState, 1);

    const AnimState& open = c.states[0];
    EXPECT_FLOAT_EQ(open.length, 1.5f);  // from the last key
    EXPECT_FALSE(open.loop);
    ASSERT_EQ(open.tracks.size(), 1u);
    EXPECT_EQ(open.tracks[0].path, "Bar");
    EXPECT_EQ(open.tracks[0].property, TrackProperty::Rotation);
    ASSERT_EQ(open.events.size(), 1u);
    EXPECT_EQ(open.events[0].method, "GateOpened");

    const AnimState& closed = c.states[1];
    // The written length wins over the last key, which is at time 0 here.
    EXPECT_FLOAT_EQ(closed.length, 2.0f);
    EXPECT_TRUE(closed.loop);
    EXPECT_FLOAT_EQ(closed.speed, 0.5f);
    EXPECT_EQ(closed.tracks[0].path, "");

    ASSERT_EQ(c.transitions.size(), 3u);
    // Closed to Open, stored as indexes 1 and 0.
    EXPECT_EQ(c.transitions[0].from, 1);
    EXPECT_EQ(c.transitions[0].to, 0);
    EXPECT_EQ(c.transitions[0].conditions.size(), 2u);
    // The second condition is "Locked": false. A condition keeps the value it waits for, so false
    // is a real requirement and not an absent one.
    EXPECT_FALSE(c.transitions[0].conditions[1].value);
    EXPECT_FLOAT_EQ(c.transitions[1].exitTime.value(), 1.0f);
    // The "*" source is stored as -1, which no real state index can equal.
    EXPECT_EQ(c.transitions[2].from, -1);
}

TEST(AnimControllerTest, TracksInterpolateLinearlyAndHoldAtTheEnds) {
    AnimTrack t;
    // Time 1.5 is halfway between the first two keys, giving (5, -2, 1). Time 3 is halfway between
    // the keys at 2 and 4, so y goes from -4 to -2. Times 0 and 9 lie outside the keys and return
    // the first and last values. Halves are exact in floating point, so plain equality works.
    t.keys = {{1.0f, {0, 0, 0}}, {2.0f, {10, -4, 2}}, {4.0f, {10, 0, 2}}};
    EXPECT_EQ(t.sample(0.0f), glm::vec3(0, 0, 0));
    EXPECT_EQ(t.sample(1.5f), glm::vec3(5, -2, 1));
    EXPECT_EQ(t.sample(3.0f), glm::vec3(10, -2, 2));
    EXPECT_EQ(t.sample(9.0f), glm::vec3(10, 0, 2));
}

// One faulty controller text and what reading it must give: a single problem with this code and
// JSON pointer, and the number of states and transitions that survive.
struct BadPiece {
    const char* name;
    std::string json;
    const char* code;
    const char* pointer;
    std::size_t statesKept;
    std::size_t transitionsKept;
};

// Wraps the given lists in an otherwise good file with one bool parameter, "on". The extra text is
// pasted in after the transitions as it stands, so it must begin with its own comma.
std::string withStates(const std::string& states, const std::string& transitions = "[]",
                       const std::string& extra = "") {
    return R"({"format": "furrow-anim/1", "parameters": {"on": false}, "states": )" + states +
           R"(, "transitions": )" + transitions + extra + "}";
}

// Two good states to build transitions on. A has an empty track list and B has none; neither
// counts as a problem.
const std::string kTwo = R"([{"name": "A", "tracks": []}, {"name": "B"}])";

class AnimBadPieceTest : public ::testing::TestWithParam<BadPiece> {};

TEST_P(AnimBadPieceTest, ReportsWhereAndKeepsTheRest) {
    const BadPiece& b = GetParam();
    AnimatorController c = parse(b.json);
    // The message is needed only when the count is not one. It is then either zero, handled by the
    // empty check, or at least two, so problems[1] exists.
    ASSERT_EQ(c.problems.size(), 1u) << (c.problems.empty() ? "" : c.problems[1].text());
    EXPECT_EQ(c.problems[0].code, b.code) << c.problems[0].text();
    EXPECT_EQ(c.problems[0].pointer, b.pointer);
    EXPECT_EQ(c.problems[0].file, "assets/anim/test.json");
    EXPECT_EQ(c.states.size(), b.statesKept);
    EXPECT_EQ(c.transitions.size(), b.transitionsKept);
}

// A wrong or missing format rejects the whole file, so no state is kept. Other faults cost only
// the piece they sit in: a bad track or field leaves its state in place, a second state with a
// taken name is dropped, and a bad transition goes while its good neighbour stays. The pointer
// names the smallest faulty piece, such as keys/1 for the key whose time 0.5 comes after 1. A
// missing field is reported where it should have been, or as the empty pointer at the top level.
INSTANTIATE_TEST_SUITE_P(
    Pieces, AnimBadPieceTest,
    ::testing::Values(
        BadPiece{"wrong_format", R"({"format": "furrow-anim/9", "states": [{"name": "A"}]})",
                 data_errc::kBadFormat, "/format", 0, 0},
        BadPiece{"no_format", R"({"states": [{"name": "A"}]})", data_errc::kMissingField, "", 0, 0},
        BadPiece{"keys_out_of_order",
                 withStates(R"([{"name": "A", "tracks": [{"property": "position",
                              "keys": [[1, [0, 0, 0]], [0.5, [1, 1, 1]]]}]}, {"name": "B"}])"),
                 anim_errc::kBadKeys, "/states/0/tracks/0/keys/1", 2, 0},
        BadPiece{"key_not_a_vector", withStates(R"([{"name": "A", "tracks": [{"property": "scale",
                              "keys": [[0, [1, 1]]]}]}])"),
                 anim_errc::kBadKeys, "/states/0/tracks/0/keys/0", 1, 0},
        BadPiece{"unknown_property", withStates(R"([{"name": "A", "tracks": [{"property": "colour",
                              "keys": [[0, [1, 1, 1]]]}]}])"),
                 data_errc::kBadKind, "/states/0/tracks/0/property", 1, 0},
        BadPiece{"duplicate_state", withStates(R"([{"name": "A"}, {"name": "A"}])"),
                 data_errc::kDuplicateKey, "/states/1/name", 1, 0},
        BadPiece{"transition_to_nowhere",
                 withStates(kTwo, R"([{"from": "A", "to": "C", "when": {"on": true}},
                                      {"from": "A", "to": "B", "when": {"on": true}}])"),
                 anim_errc::kUnknownState, "/transitions/0/to", 2, 1},
        BadPiece{"condition_on_unknown_parameter",
                 withStates(kTwo, R"([{"from": "A", "to": "B", "when": {"off": true}}])"),
                 anim_errc::kUnknownParameter, "/transitions/0/when/off", 2, 0},
        BadPiece{"any_state_without_condition", withStates(kTwo, R"([{"from": "*", "to": "B"}])"),
                 data_errc::kMissingField, "/transitions/0/when", 2, 0},
        BadPiece{"unknown_default", withStates(kTwo, "[]", R"(, "defaultState": "Z")"),
                 anim_errc::kUnknownState, "/defaultState", 2, 0},
        BadPiece{"typo_key", withStates(R"([{"name": "A", "lop": true}])"),
                 data_errc::kUnknownField, "/states/0/lop", 1, 0},
        BadPiece{"negative_length", withStates(R"([{"name": "A", "length": -1}])"),
                 data_errc::kBadKind, "/states/0/length", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The bad name is reported, yet the controller still gets a usable start state. Index -1 is what a
// controller without states has, as the next test shows.
TEST(AnimControllerTest, AnUnknownDefaultFallsBackToTheFirstState) {
    AnimatorController c = parse(withStates(kTwo, "[]", R"(, "defaultState": "Z")"));
    EXPECT_EQ(c.defaultState, 0);
}

TEST(AnimControllerTest, AFileThatIsNotJsonGivesAnEmptyControllerSayingWhere) {
    // The first argument is the path to open, the second the name used in reports. Nothing exists
    // at this path, so the problem must carry the second.
    AnimatorController c =
        loadAnimatorController("/nonexistent/anim/gate.json", "assets/anim/gate.json");
    ASSERT_EQ(c.problems.size(), 1u);
    EXPECT_EQ(c.problems[0].code, data_errc::kUnreadable);
    EXPECT_EQ(c.problems[0].file, "assets/anim/gate.json");
    EXPECT_TRUE(c.states.empty());
    EXPECT_EQ(c.defaultState, -1);
}

// The controllers shipped with the game read without a single problem.
TEST(GameControllersTest, EveryControllerUnderAssetsReadsCleanly) {
    // Counts the files read, so that an empty folder fails the test instead of passing with
    // nothing checked.
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(FURROW_ASSETS_DIR) + "/anim")) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        AnimatorController c = loadAnimatorController(entry.path().string(), entry.path().string());
        EXPECT_TRUE(c.problems.empty()) << c.problems[0].text();
        EXPECT_FALSE(c.states.empty()) << entry.path();
    }
    EXPECT_GT(files, 0);
    // The lookups below give 0 or more only for names present in the file, so renaming one of
    // these parameters or states in the assets fails here.
    AnimatorController gate = loadAnimatorController(
        std::string(FURROW_ASSETS_DIR) + "/anim/exit_gate.json", "exit_gate.json");
    EXPECT_GE(gate.parameterIndex("GateTrigger"), 0);
    AnimatorController figure =
        loadAnimatorController(std::string(FURROW_ASSETS_DIR) + "/anim/figure.json", "figure.json");
    for (const char* p : {"roll", "walk", "idle"}) EXPECT_GE(figure.parameterIndex(p), 0) << p;
    EXPECT_GE(figure.stateIndex("finalwalk"), 0);
}

}  // namespace
}  // namespace furrow
