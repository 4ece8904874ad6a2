// Yard and plan files: the world placement of pieces, reading back what was written, and the
// errors a broken file gets.
#include "tools/jam/yard_files.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/tools/jam/yard_picture.h"
#include "tools/jam/yard_generator.h"

namespace furrow::jam {
namespace {

using Json = nlohmann::json;

// Tests yard and plan files in both directions. A yard built by hand or by the generator is
// written as text, and that text is then parsed as JSON or read back with the matching reader and
// compared with its source. The broken-file tests run tables of texts, each through one
// parameterised body that checks the code and JSON pointer of the first error. Most of the bad
// yards come from yardWith(), which puts the faulty piece after a good tractor, so the fault sits
// at child 1.
Vehicle makeVehicle(const char* name, PieceKind kind, Axis axis, bool positive, int lane,
                    int start) {
    Vehicle v;
    v.name = name;
    v.kind = kind;
    v.axis = axis;
    v.facingPositive = positive;
    // The lane is the column of a vertical vehicle and the row of a horizontal one; start is its
    // lowest cell along the other direction, whichever way it faces.
    v.lane = lane;
    v.start = start;
    return v;
}

// One vehicle with the child object expected for it. The yaw and the three flags encode the same
// facing twice: 0 is up, 90 right, 180 down and 270 left, while right and up are true only for a
// vehicle that faces that way along its own axis.
struct PlacementCase {
    Vehicle vehicle;
    const char* prefab;
    double x, z;
    int yaw;
    bool horizontal, right, up;
};

TEST(YardTextTest, PiecesSitAtTheCentreOfTheirCells) {
    // Cells are 2 units apart, with column c centred at x = 2c - 5 and row r at z = 2r - 7. A
    // vehicle sits at the middle of the cells it covers: Tractor_1 covers rows 0 and 1 of column
    // 0, centred at z = -7 and -5, so it stands at (-5, -6). The three-cell harvester covers
    // columns 3 to 5, at x = 1, 3 and 5, so its middle is 3.
    const PlacementCase table[] = {
        {makeVehicle("Tractor_1", PieceKind::Tractor, Axis::Vertical, true, 0, 0),
         "prefabs/jam/tractor.json", -5, -6, 0, false, false, true},
        {makeVehicle("Trailer_1", PieceKind::Trailer, Axis::Vertical, false, 5, 6),
         "prefabs/jam/trailer.json", 5, 6, 180, false, false, false},
        {makeVehicle("Harvester_1", PieceKind::Harvester, Axis::Horizontal, false, 7, 3),
         "prefabs/jam/harvester.json", 3, 7, 270, true, false, false},
        {makeVehicle("Tractor_2", PieceKind::Tractor, Axis::Horizontal, true, 2, 1),
         "prefabs/jam/tractor.json", -2, -3, 90, true, true, false},
    };
    Yard yard;
    for (const PlacementCase& c : table) yard.vehicles.push_back(c.vehicle);
    yard.obstacles.push_back({"HayBale_1", PieceKind::HayBale, {5, 0}});
    yard.obstacles.push_back({"Fence_1", PieceKind::Fence, {2, 4}});

    // The level number serves only for the root's name, padded to two digits: 7 gives Yard07.
    Json doc = Json::parse(yardText(yard, 7));
    EXPECT_EQ(doc["format"], "furrow-prefab/1");
    EXPECT_EQ(doc["root"]["name"], "Yard07");
    const Json& kids = doc["root"]["children"];
    // Four vehicles and two obstacles. The assertion stops the test here on a wrong count, because
    // the code below indexes the children directly.
    ASSERT_EQ(kids.size(), 6u);
    for (std::size_t i = 0; i < 4; ++i) {
        const PlacementCase& c = table[i];
        SCOPED_TRACE(c.vehicle.name);
        EXPECT_EQ(kids[i]["prefab"], c.prefab);
        EXPECT_EQ(kids[i]["name"], c.vehicle.name);
        // The JSON library compares whole and floating numbers by value, so -5 matches whether the
        // file holds -5 or -5.0.
        EXPECT_EQ(kids[i]["position"], Json::array({c.x, 0, c.z}));
        EXPECT_EQ(kids[i]["rotation"], Json::array({0, c.yaw, 0}));
        const Json& o = kids[i]["overrides"][0];
        EXPECT_EQ(o["path"], "");
        EXPECT_EQ(o["component"], "PlayerControl");
        EXPECT_EQ(o["fields"],
                  (Json{{"Horizontal", c.horizontal}, {"right", c.right}, {"up", c.up}}));
    }
    // Obstacles follow the vehicles. The whole object is compared, so a rotation or an override on
    // a bale would fail here.
    EXPECT_EQ(kids[4], (Json{{"prefab", "prefabs/jam/hay_bale.json"},
                             {"name", "HayBale_1"},
                             {"position", {5, 0, -7}}}));
    EXPECT_EQ(kids[5]["position"], Json::array({-1, 0, 1}));
}

// Compares field by field so that a failure names the field, and by index, so the order of the
// pieces must survive too. The size assertions guard the indexing; when one fails it leaves only
// this helper, and the calling test carries on.
void expectSameYard(const Yard& a, const Yard& b) {
    ASSERT_EQ(a.vehicles.size(), b.vehicles.size());
    for (std::size_t i = 0; i < a.vehicles.size(); ++i) {
        const Vehicle& x = a.vehicles[i];
        const Vehicle& y = b.vehicles[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.axis, y.axis);
        EXPECT_EQ(x.facingPositive, y.facingPositive);
        EXPECT_EQ(x.lane, y.lane);
        EXPECT_EQ(x.start, y.start);
    }
    ASSERT_EQ(a.obstacles.size(), b.obstacles.size());
    for (std::size_t i = 0; i < a.obstacles.size(); ++i) {
        EXPECT_EQ(a.obstacles[i].name, b.obstacles[i].name);
        EXPECT_EQ(a.obstacles[i].kind, b.obstacles[i].kind);
        EXPECT_EQ(a.obstacles[i].cell, b.obstacles[i].cell);
    }
}

TEST(YardTextTest, ReadsBackWhatItWrote) {
    for (int level : {1, 23, 50}) {
        SCOPED_TRACE("level " + std::to_string(level));
        GeneratedLevel g = generateLevel(level);
        YardRead back = parseYard(yardText(g.yard, level), "yard.json");
        // The streamed text is evaluated only when the assertion fails, so front() is not called
        // on an empty list.
        ASSERT_TRUE(back.errors.empty()) << back.errors.front().text();
        ASSERT_TRUE(back.yard);
        expectSameYard(g.yard, *back.yard);
    }
}

TEST(PlansTextTest, ReadsBackWhatItWrote) {
    GeneratedLevel g = generateLevel(12);
    // The generator's plan refers to vehicles by index and to moves by signed step, while the file
    // uses names and directions. The expectations below therefore translate each generated swipe
    // through the yard before comparing it.
    LevelPlan plan = levelPlan(12, g.yard, g.plan, g.minimalSwipes);
    PlansRead back = parsePlans(plansText({plan}), "plans.json");
    ASSERT_TRUE(back.errors.empty()) << back.errors.front().text();
    ASSERT_EQ(back.levels.size(), 1u);
    EXPECT_EQ(back.levels[0].level, 12);
    EXPECT_EQ(back.levels[0].minimalSwipes, g.minimalSwipes);
    EXPECT_EQ(back.levels[0].depth, g.plan.depth);
    EXPECT_EQ(back.levels[0].vehicles, static_cast<int>(g.yard.vehicles.size()));
    ASSERT_EQ(back.levels[0].swipes.size(), g.plan.swipes.size());
    for (std::size_t i = 0; i < g.plan.swipes.size(); ++i) {
        const Vehicle& v = g.yard.vehicles[static_cast<std::size_t>(g.plan.swipes[i].vehicle)];
        EXPECT_EQ(back.levels[0].swipes[i].vehicle, v.name);
        EXPECT_EQ(back.levels[0].swipes[i].dir, swipeDir(v, g.plan.swipes[i].step));
    }
}

// One good tractor, then the case's child (a JSON object text) after it.
std::string yardWith(const std::string& child) {
    // The tractor covers column 0, rows 0 and 1, so a test piece must keep clear of x = -5 with z
    // = -7 or -5 unless it is meant to overlap. An empty child leaves a yard with the tractor
    // alone.
    return R"({"format": "furrow-prefab/1", "root": {"name": "Yard01", "children": [
      {"prefab": "prefabs/jam/tractor.json", "name": "Tractor_1", "position": [-5, 0, -6],
       "rotation": [0, 0, 0], "overrides": [{"path": "", "component": "PlayerControl",
       "fields": {"Horizontal": false, "right": false, "up": true}}]})" +
           (child.empty() ? "" : ", " + child) + "]}}";
}

// Horizontal is fixed to true and up to false, so only the yaws 90 and 270 can agree with the
// fields, and then only with the matching value of right.
const char* const kGoodTrailer =
    R"({"prefab": "prefabs/jam/trailer.json", "name": "Trailer_1", "position": [%X%, 0, 1],
        "rotation": [0, %YAW%, 0], "overrides": [{"path": "", "component": "PlayerControl",
        "fields": {"Horizontal": true, "right": %RIGHT%, "up": false}}]})";

// The values go in as raw JSON text. The lengths 3, 5 and 7 are those of the placeholders and must
// change with them; a placeholder that is not found makes replace() throw.
std::string trailer(const std::string& x, const std::string& yaw, const std::string& right) {
    std::string s = kGoodTrailer;
    s.replace(s.find("%X%"), 3, x);
    s.replace(s.find("%YAW%"), 5, yaw);
    s.replace(s.find("%RIGHT%"), 7, right);
    return s;
}

// The text is a std::string because yardWith() builds it at run time. An empty pointer means the
// document's root.
struct BadYardCase {
    const char* name;
    std::string text;
    const char* code;
    const char* pointer;
};

class BadYardTest : public ::testing::TestWithParam<BadYardCase> {};

// Only the first error is compared, so a case may cause further ones. No yard may come back with a
// fault, and the file name passed in must return unchanged in the error.
TEST_P(BadYardTest, NamesTheFileThePlaceAndTheFault) {
    const BadYardCase& c = GetParam();
    YardRead read = parseYard(c.text, "assets/prefabs/jam/yards/yard_09.json");
    EXPECT_FALSE(read.yard);
    ASSERT_FALSE(read.errors.empty());
    EXPECT_EQ(read.errors[0].code, c.code) << read.errors[0].text();
    EXPECT_EQ(read.errors[0].pointer, c.pointer) << read.errors[0].text();
    EXPECT_EQ(read.errors[0].file, "assets/prefabs/jam/yards/yard_09.json");
}

// A missing field is reported at the object that lacks it, and faults found in the layout of the
// pieces at the whole child list. The trailer at x = 6 would cover centres 5 and 7, and 7 is past
// the last column. The fence at x = 0 lies between the centres -1 and 1. Yaw 270 faces left, so
// right must not be true. The bale at (-5, -5) lands on the tractor's second cell.
INSTANTIATE_TEST_SUITE_P(
    Files, BadYardTest,
    ::testing::Values(
        BadYardCase{"NotJson", "{\"format\": ", "jam.parse", ""},
        BadYardCase{"WrongFormat", R"({"format": "furrow-scene/1", "objects": []})",
                    "jam.bad-format", "/format"},
        BadYardCase{"NoChildren", R"({"format": "furrow-prefab/1", "root": {"name": "Y"}})",
                    "jam.missing-field", "/root"},
        BadYardCase{"UnknownPiece",
                    yardWith(R"({"prefab": "prefabs/vehicles/tractor.json", "name": "T",
                                 "position": [1, 0, 1]})"),
                    "jam.unknown-prefab", "/root/children/1/prefab"},
        BadYardCase{"NameNotText", yardWith(R"({"prefab": "prefabs/jam/fence.json", "name": 3,
                                 "position": [1, 0, 1]})"),
                    "jam.bad-kind", "/root/children/1/name"},
        BadYardCase{"BetweenCells",
                    yardWith(R"({"prefab": "prefabs/jam/fence.json", "name": "Fence_1",
                                 "position": [0, 0, 1]})"),
                    "jam.off-grid", "/root/children/1/position"},
        BadYardCase{"AboveTheFloor",
                    yardWith(R"({"prefab": "prefabs/jam/fence.json", "name": "Fence_1",
                                 "position": [1, 0.5, 1]})"),
                    "jam.off-grid", "/root/children/1/position"},
        BadYardCase{"OutsideTheYard", yardWith(trailer("6", "90", "true")), "jam.off-grid",
                    "/root/children"},
        BadYardCase{"NotAQuarterTurn", yardWith(trailer("0", "45", "true")), "jam.bad-rotation",
                    "/root/children/1/rotation"},
        BadYardCase{"FieldsDisagreeWithRotation", yardWith(trailer("0", "270", "true")),
                    "jam.fields-mismatch", "/root/children/1/overrides/0/fields/right"},
        BadYardCase{"NoControlOverride",
                    yardWith(R"({"prefab": "prefabs/jam/trailer.json", "name": "Trailer_1",
                                 "position": [0, 0, 1], "rotation": [0, 90, 0]})"),
                    "jam.missing-field", "/root/children/1"},
        BadYardCase{"TwoPiecesOneCell",
                    yardWith(R"({"prefab": "prefabs/jam/hay_bale.json", "name": "HayBale_1",
                                 "position": [-5, 0, -5]})"),
                    "jam.overlap", "/root/children"},
        BadYardCase{"TwoPiecesOneName",
                    yardWith(R"({"prefab": "prefabs/jam/hay_bale.json", "name": "Tractor_1",
                                 "position": [5, 0, 5]})"),
                    "jam.duplicate-name", "/root/children"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the bad trailer cases: the same template with agreeing values must read,
// which shows that those cases fail for the value they change.
TEST(BadYardTest, GoodTrailerReadsAsHorizontal) {
    YardRead read = parseYard(yardWith(trailer("0", "90", "true")), "yard.json");
    ASSERT_TRUE(read.yard) << read.errors.front().text();
    const Vehicle& t = read.yard->vehicles[1];
    EXPECT_EQ(t.axis, Axis::Horizontal);
    EXPECT_TRUE(t.facingPositive);
    EXPECT_EQ(t.lane, 4);   // z = 1 is row 4
    EXPECT_EQ(t.start, 2);  // x = 0 is between columns 2 and 3
}

struct BadPlansCase {
    const char* name;
    const char* text;
    const char* code;
    const char* pointer;
};

class BadPlansTest : public ::testing::TestWithParam<BadPlansCase> {};

// As for yards, only the first error counts, but the file name and what was read of the levels are
// not checked.
TEST_P(BadPlansTest, NamesTheFileThePlaceAndTheFault) {
    const BadPlansCase& c = GetParam();
    PlansRead read = parsePlans(c.text, "plans.json");
    ASSERT_FALSE(read.errors.empty());
    EXPECT_EQ(read.errors[0].code, c.code) << read.errors[0].text();
    EXPECT_EQ(read.errors[0].pointer, c.pointer) << read.errors[0].text();
}

// The document without levels is reported at the root, hence the empty pointer, and the level
// without a depth at /levels/0. The unknown direction is a value that exists, so the pointer goes
// down to the dir field itself.
INSTANTIATE_TEST_SUITE_P(
    Files, BadPlansTest,
    ::testing::Values(
        BadPlansCase{"NotJson", "[1, 2", "jam.parse", ""},
        BadPlansCase{"WrongFormat", R"({"format": "furrow-prefab/1", "levels": []})",
                     "jam.bad-format", "/format"},
        BadPlansCase{"NoLevels", R"({"format": "furrow-jam-plans/1"})", "jam.missing-field", ""},
        BadPlansCase{"LevelWithoutDepth",
                     R"({"format": "furrow-jam-plans/1", "levels": [{"level": 1, "swipes": [],
                         "minimalSwipes": 0, "vehicles": 0}]})",
                     "jam.missing-field", "/levels/0"},
        BadPlansCase{"UnknownDirection",
                     R"({"format": "furrow-jam-plans/1", "levels": [{"level": 1, "swipes": [
                         {"vehicle": "Tractor_1", "dir": "north"}], "minimalSwipes": 1,
                         "depth": 1, "vehicles": 1}]})",
                     "jam.bad-dir", "/levels/0/swipes/0/dir"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace furrow::jam
