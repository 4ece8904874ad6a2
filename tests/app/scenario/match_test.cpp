// How scenario checks compare found values with expected ones, and how the report prints them.
#include "app/scenario/match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/scenario/report.h"
#include "app/scenario/scenario.h"
#include "engine/core/world.h"

namespace furrow::test {
namespace {

using scenario::Holding;

// One row for valuesMatch. The order of the two values matters: found stands for what a run read,
// expected for what the scenario wrote, as in a float field against a plain decimal.
struct MatchCase {
    const char* what;
    Value found;
    Value expected;
    bool match;
};

TEST(ScenarioMatch, ComparesAsAScenarioReadsIt) {
    // 0.1f widened to double is about 0.10000000149, yet it has to equal the 0.1 a scenario
    // writes. The room for this is narrow: 0.1000001 lies about thirteen float steps from 0.1f and
    // must still differ, so a loose tolerance would break the float rows.
    const MatchCase cases[] = {
        {"an int equals the same float", std::int64_t{100}, 100.0, true},
        {"a float equals the same int", 100.0, std::int64_t{100}, true},
        {"a float field equals the decimal it holds", static_cast<double>(0.1f), 0.1, true},
        {"a double is compared exactly", 0.1, 0.1000001, false},
        {"a float field differs from a nearby decimal", static_cast<double>(0.1f), 0.1000001,
         false},
        {"different ints", std::int64_t{120}, std::int64_t{170}, false},
        {"a number is no text", std::int64_t{1}, "1", false},
        {"a number is no bool", std::int64_t{1}, true, false},
        {"texts", "170", "170", true},
        {"bools", false, false, true},
        {"none is null", Value(), Value(), true},
        {"none is not 0", Value(), std::int64_t{0}, false},
        {"a vector equals a list of its numbers", glm::vec3(1, 2.5f, 3), ValueList{1, 2.5, 3},
         true},
        {"a vector of another size", glm::vec3(1, 2, 3), ValueList{1, 2}, false},
        {"lists entry by entry", ValueList{1, 2}, ValueList{1, 2.0}, true},
        {"lists of other lengths", ValueList{1, 2}, ValueList{1}, false},
        {"records in any key order", ValueRecord{{"price", 10}, {"name", "hay"}},
         ValueRecord{{"name", "hay"}, {"price", 10}}, true},
        {"a record with a key missing", ValueRecord{{"price", 10}, {"name", "hay"}},
         ValueRecord{{"price", 10}}, false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(scenario::valuesMatch(c.found, c.expected), c.match) << c.what;
}

TEST(ScenarioMatch, AReferenceEqualsItsObjectsPathAndNullOnceDestroyed) {
    World world;
    SceneObject& farm = world.createObject("Farm");
    SceneObject& barn = world.createObject("Barn", &farm);
    // Both values hold an id rather than a pointer, so they can be compared after the object is
    // gone. The barn reference can't, and nothing below uses it after destroy.
    Value ref = ObjectRef{barn.id()};
    Value component = ComponentRef{barn.transform().id()};
    EXPECT_TRUE(scenario::valuesMatch(ref, "/Farm/Barn"));
    EXPECT_FALSE(scenario::valuesMatch(ref, "Barn")) << "the path, not the name";
    EXPECT_FALSE(scenario::valuesMatch(ref, Value()));
    EXPECT_TRUE(scenario::valuesMatch(component, "/Farm/Barn"));
    EXPECT_TRUE(scenario::valuesMatch(ValueList{ref}, ValueList{"/Farm/Barn"}));
    EXPECT_EQ(scenario::jsonOf(ValueList{ref, component}), "[\"/Farm/Barn\", \"/Farm/Barn\"]");

    world.destroy(barn);
    // The checks come after a step, so they fix what a reference equals once destroy has been
    // followed by one, not what it equals in between.
    world.step(0.0);
    EXPECT_TRUE(scenario::valuesMatch(ref, Value()));
    EXPECT_FALSE(scenario::valuesMatch(ref, "/Farm/Barn"));
    EXPECT_EQ(scenario::jsonOf(ref), "null");
}

TEST(ScenarioMatch, NearComparesNumbersPartByPart) {
    EXPECT_TRUE(scenario::valuesNear(1.00005, 1.0, 0.0001));
    EXPECT_FALSE(scenario::valuesNear(1.0002, 1.0, 0.0001));
    EXPECT_TRUE(scenario::valuesNear(glm::vec3(0, 1, 2), ValueList{0.05, 1, 2}, 0.1));
    // One part out of range fails the whole vector: 0 against 0.5 is off by 0.5, more than 0.1,
    // though the other two parts are equal.
    EXPECT_FALSE(scenario::valuesNear(glm::vec3(0, 1, 2), ValueList{0.5, 1, 2}, 0.1));
    EXPECT_FALSE(scenario::valuesNear("1.0", 1.0, 1.0)) << "a text is not near a number";
    // Comparisons with NaN are false, so a check written as "not further than tol" would let NaN
    // pass. It has to fail even with a tolerance of 1e9.
    EXPECT_FALSE(scenario::valuesNear(std::nan(""), 1.0, 1e9));
}

TEST(ScenarioMatch, HoldsLooksIntoListsAndTexts) {
    ValueList ads{"hide_all_banners", "show_banner 0"};
    EXPECT_EQ(scenario::holds(ads, "show_banner 0"), Holding::Yes);
    // A list looks for an equal entry, while a text looks for a part of itself: "170" is found in
    // "Coins: 170", but "show_banner" isn't found in "show_banner 0".
    EXPECT_EQ(scenario::holds(ads, "show_banner"), Holding::No) << "entries match whole";
    EXPECT_EQ(scenario::holds(ValueList{1, 2}, 2.0), Holding::Yes);
    EXPECT_EQ(scenario::holds("Coins: 170", "170"), Holding::Yes);
    EXPECT_EQ(scenario::holds("Coins: 170", "120"), Holding::No);
    EXPECT_EQ(scenario::holds(std::int64_t{170}, "170"), Holding::NotAContainer);
}

TEST(ScenarioReportText, PrintsNumbersSoTheyReadBack) {
    // The ".0" keeps a whole double apart from an int, which prints bare as -7 does below. Digits
    // are as few as read back: 0.1 for a widened float, seventeen digits for 0.1 + 0.2.
    EXPECT_EQ(scenario::jsonNumber(100.0), "100.0");
    EXPECT_EQ(scenario::jsonNumber(static_cast<double>(0.1f)), "0.1");
    EXPECT_EQ(scenario::jsonNumber(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(scenario::jsonNumber(1e20), "1e+20");
    EXPECT_EQ(scenario::jsonNumber(-2.5), "-2.5");
    // JSON has no literal for infinity or NaN, so they are printed as quoted texts and the report
    // stays parseable.
    EXPECT_EQ(scenario::jsonNumber(std::numeric_limits<double>::infinity()), "\"inf\"");
    EXPECT_EQ(scenario::jsonNumber(std::nan("")), "\"nan\"");
    EXPECT_EQ(scenario::jsonOf(std::int64_t{-7}), "-7");
    EXPECT_EQ(jsonQuoted("a \"b\"\n\x01"), "\"a \\\"b\\\"\\n\\u0001\"");
}

TEST(ScenarioReportText, HasTheDocumentedShape) {
    ScenarioReport report;
    report.ok = false;
    ScenarioStepResult step;
    step.index = 3;
    step.step = "expect";
    step.expr = "pref(\"Coins\")";
    step.check = "is";
    // Null is a value a check can expect or find, so an empty Value can't also mean "nothing
    // here". The flags say whether there is one.
    step.hasExpected = true;
    step.expected = 170;
    step.hasFound = true;
    step.found = 120;
    report.steps.push_back(step);
    report.dumps.push_back({5, "ads", ValueList{"hide_all_banners", "show_banner 0"}, ""});
    report.errors.push_back(
        "MainMenuHandler on /Menu: child 2 of /Menu/Levels/Level7 does not exist");
    EXPECT_EQ(reportJson(report),
              "{\"ok\": false,\n"
              " \"steps\": [{\"index\": 3, \"step\": \"expect\", \"ok\": false, \"expected\": 170, "
              "\"found\": 120, \"expr\": \"pref(\\\"Coins\\\")\", \"check\": \"is\"}],\n"
              " \"dumps\": [{\"index\": 5, \"expr\": \"ads\", \"value\": [\"hide_all_banners\", "
              "\"show_banner 0\"]}],\n"
              " \"errors\": [\"MainMenuHandler on /Menu: child 2 of /Menu/Levels/Level7 does not "
              "exist\"]}\n");
}

}  // namespace
}  // namespace furrow::test
