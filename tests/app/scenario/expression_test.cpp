// Scenario expressions: parsing, reading the running game, writing places.
#include "app/scenario/expression.h"

#include <gtest/gtest.h>

#include "app/scenario/report.h"
#include "engine/core/log.h"
#include "engine/store/prefs.h"
#include "tests/app/scenario/scenario_fixture.h"

namespace furrow::test {
namespace {

using scenario::Expr;
using scenario::ExprError;
using scenario::ExprSyntaxError;
using scenario::Walk;

// ---- parsing ----

TEST(ExpressionParse, ReadsRootsAndWalks) {
    // Spaces around the dots and at both ends are allowed, and so are single quotes. The function
    // and its argument become the root; what follows becomes five walks in order: child(1),
    // component('Probe'), bales, [1] and price.
    Expr e = scenario::parseExpression(
        " find(\"Office\") . child(1).component('Probe').bales[1].price ");
    EXPECT_EQ(e.root, "find");
    EXPECT_TRUE(e.call);
    EXPECT_EQ(e.argument, "Office");
    // A fatal check, because the lines below index into walks.
    ASSERT_EQ(e.walks.size(), 5u);
    EXPECT_EQ(e.walks[0].kind, Walk::Kind::Child);
    EXPECT_EQ(e.walks[0].index, 1);
    EXPECT_EQ(e.walks[1].kind, Walk::Kind::ComponentOf);
    EXPECT_EQ(e.walks[1].name, "Probe");
    EXPECT_EQ(e.walks[2].name, "bales");
    EXPECT_EQ(e.walks[3].kind, Walk::Kind::Index);
    EXPECT_EQ(e.walks[3].index, 1);
    EXPECT_EQ(e.walks[4].name, "price");
}

// In the raw string the backslashes reach the parser as typed, and the parser takes them out of
// the argument.
TEST(ExpressionParse, QuotedTextKeepsEscapedQuotes) {
    Expr e = scenario::parseExpression(R"J(find("Say \"hi\""))J");
    EXPECT_EQ(e.argument, "Say \"hi\"");
    EXPECT_TRUE(e.walks.empty());
}

struct SyntaxCase {
    const char* text;
    // Counted from 0. When the text ends too early it equals the text's length.
    std::size_t column;
    const char* message;
};

class ExpressionSyntax : public ::testing::TestWithParam<SyntaxCase> {};

// FAIL is reached only when the text parses. Otherwise both the column and a part of the message
// must match.
TEST_P(ExpressionSyntax, NamesTheColumnAndWhatWasExpected) {
    const SyntaxCase& c = GetParam();
    try {
        scenario::parseExpression(c.text);
        FAIL() << c.text << " parsed";
    } catch (const ExprSyntaxError& e) {
        EXPECT_EQ(e.column(), c.column) << c.text;
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
            << c.text << ": " << e.what();
    }
}

// The column is where reading had to stop: "Probe.bales[1" is 13 characters long and lacks its
// bracket at 13, while in "Probe.bales[-1]" the minus sign at 12 is refused.
INSTANTIATE_TEST_SUITE_P(
    BadExpressions, ExpressionSyntax,
    ::testing::Values(SyntaxCase{"", 0, "an empty expression"},
                      SyntaxCase{"Probe.", 6, "a field or property name after '.'"},
                      SyntaxCase{"Probe..coins", 6, "a field or property name"},
                      SyntaxCase{"Probe.bales[", 12, "an index"},
                      SyntaxCase{"Probe.bales[-1]", 12, "0 or more"},
                      SyntaxCase{"Probe.bales[1", 13, "expected ']'"},
                      SyntaxCase{"fetch(\"x\")", 5, "unknown function fetch()"},
                      SyntaxCase{"find(Office)", 5, "a quoted text"},
                      SyntaxCase{"find(\"Office", 12, "not closed"},
                      SyntaxCase{"find(\"Office\"", 13, "expected ')'"},
                      SyntaxCase{"Probe.spin(2)", 11, "unknown method .spin()"},
                      SyntaxCase{"Probe coins", 6, "unexpected 'c'"},
                      SyntaxCase{"3.coins", 0, "expected a name"}));

// ---- reading the game ----

class ExpressionWalk : public ::testing::Test {
protected:
    // Each test gets a new host with the Office scene started, so what one test changes in the
    // scene does not reach the next. A fatal failure here keeps the test body from running without
    // a scene.
    void SetUp() override {
        GameHostDef def;
        useTestScenes(def);
        host_ = std::make_unique<GameHost>(std::move(def));
        ASSERT_TRUE(host_->startScene("Office"));
    }

    World& world() { return host_->world(); }
    // Made anew for each call. It points at lines_, which the root "log" reads, so the fixture
    // must outlive its use.
    scenario::EvalContext context() { return {world(), &lines_}; }

    // The value as the report prints it.
    std::string read(const std::string& text) {
        // Parses, evaluates and prints in one go. Comparing the printed form also checks the kind
        // of a value: the integer 0 differs from the float 0.0, and text carries its quotes.
        return scenario::jsonOf(scenario::evaluate(scenario::parseExpression(text), context()));
    }
    // Turns the exception into its message. When nothing is thrown the value is returned instead,
    // so a failed search shows what was read.
    std::string error(const std::string& text) {
        try {
            std::string v = read(text);
            return "no error, got " + v;
        } catch (const ExprError& e) {
            return e.what();
        }
    }
    // Takes the same kind of text as read(), so a place can be written and read back with one
    // expression.
    void write(const std::string& text, const Value& v) {
        scenario::assign(scenario::parseExpression(text), v, context());
    }

    std::unique_ptr<GameHost> host_;
    std::vector<std::string> lines_{"first line", "second line"};
};

TEST_F(ExpressionWalk, ReadsWhatTheGameHolds) {
    // A component or object prints as its path in the scene. Office's count of 4 includes the
    // inactive Panel, which child(0) also reaches, whereas find and tagged pass over inactive
    // objects: Crate2 reads as null and is missing from the "Cargo" list.
    const std::pair<const char*, const char*> cases[] = {
        // A type with a live Instance is that Instance, not the first in scene order.
        {"Probe", "\"/Office/Desk\""},
        {"Probe.label", "\"desk\""},
        {"Probe.coins", "5"},
        {"Probe.speed", "0.5"},
        {"Probe.double", "10"},  // a property
        {"Probe.panel", "\"/Office/Panel\""},
        {"Probe.panel.active", "false"},
        {"Probe.panel.activeInHierarchy", "false"},
        {"Probe.partner.label", "\"office\""},  // a component reference walked into
        {"Probe.bales[1].price", "25"},
        {"Probe.bales[0]", "{\"price\": 10, \"name\": \"hay\"}"},
        {"Probe.bales.count", "2"},
        {"Probe.numbers", "[1, 2, 3]"},
        {"Probe.offset.y", "0.0"},
        {"Probe.enabled", "true"},
        {"Probe.name", "\"Desk\""},  // the object's own property, through the component
        {"Probe.count", "0"},
        {"find(\"Office\").count", "4"},
        {"find(\"Office\").child(1).name", "\"Desk\""},
        {"find(\"Office\").child(0).active", "false"},
        {"find(\"Office\").component(\"Probe\").label", "\"office\""},
        {"find(\"Office\").label", "\"office\""},  // looked up on the object's components
        {"find(\"Recorder\").enabled", "true"},    // the behaviour's flag, not the Transform's
        {"find(\"Crate1\").position", "[1.0, 2.0, 3.0]"},
        {"find(\"Crate1\").position.y", "2.0"},
        {"find(\"Crate1\").rotation", "[0.0, 0.0, 0.0]"},
        {"find(\"Crate1\").tag", "\"Cargo\""},
        {"find(\"Crate1\").weight", "10"},
        {"find(\"Crate2\")", "null"},  // inactive objects are not found
        {"find(\"Office/Desk\").label", "\"desk\""},
        {"tagged(\"Cargo\")", "[\"/Crate1\", \"/Crate3\"]"},
        {"tagged(\"Cargo\")[1].weight", "30"},
        {"Crate.weight", "10"},  // no Instance: the first active one in scene order
        {"scene", "\"Office\""},
        {"time_scale", "1.0"},
        {"orientation", "\"landscape\""},
        {"pref(\"Missing\")", "0"},
        {"pref_float(\"Missing\")", "0.0"},
        {"selection.selectedTractor", "0"},
        {"quit", "false"},
        {"urls", "[]"},
        {"log", "[\"first line\", \"second line\"]"},
        {"log[1]", "\"second line\""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(read(text), expected) << text;
}

TEST_F(ExpressionWalk, FollowsTheSceneAsItChanges) {
    // With Crate1 switched off, the first active Crate in scene order is Crate3, so Crate.weight
    // moves from 10 to 30.
    world().find("Crate1")->setActive(false);
    world().screen().setOrientation(Orientation::Portrait);
    prefs().setInt("Coins", 120);
    prefs().setFloat("bgMusic", 0.5f);
    world().platform().openUrl("https://example.com/farm");

    EXPECT_EQ(read("Crate.weight"), "30");
    EXPECT_EQ(read("orientation"), "\"portrait\"");
    EXPECT_EQ(read("pref(\"Coins\")"), "120");
    EXPECT_EQ(read("pref(\"bgMusic\")"), "0") << "a float key is no integer";
    EXPECT_EQ(read("pref_float(\"bgMusic\")"), "0.5");
    EXPECT_EQ(read("urls"), "[\"https://example.com/farm\"]");
}

// A frame is stepped after destroy, so that the removal has taken effect before anything is read.
// "Probe" then means the first one in scene order, on Office, and Office is left with 3 of its 4
// children.
TEST_F(ExpressionWalk, FallsBackToSceneOrderOnceTheInstanceIsGone) {
    world().destroy(*world().find("Desk"));
    host_->stepFrame();
    EXPECT_EQ(read("Probe.label"), "\"office\"");
    EXPECT_EQ(read("find(\"Office\").count"), "3");
}

TEST_F(ExpressionWalk, AReferenceToADestroyedObjectIsNone) {
    // Panel is inactive and world().find passes over inactive objects, so it is reached through
    // its parent.
    world().destroy(*world().find("Office")->findChild("Panel"));
    host_->stepFrame();
    // The reference itself may be read and gives null; only a further step from it is an error.
    EXPECT_EQ(read("Probe.panel"), "null");
    EXPECT_NE(error("Probe.panel.active").find("Probe.panel: is none"), std::string::npos)
        << error("Probe.panel.active");
}

// A message starts with the part that still worked and then says what was there: for
// Probe.bales[5] it names Probe.bales and its 2 entries. Reading find() of a missing object gives
// none, so the error comes only with the step after it.
TEST_F(ExpressionWalk, ErrorsNameThePartThatFailedAndWhatWasThere) {
    const std::pair<const char*, const char*> cases[] = {
        {"Tractor.coins", "Tractor: no registered type, global or root of that name"},
        {"Bale", "Bale: is a record type"},
        {"Probe.nothing",
         "Probe: Probe on /Office/Desk has no field or property \"nothing\", nor has its object"},
        {"Probe.bales[5]", "Probe.bales: entry 5 does not exist (the list has 2)"},
        {"Probe.bales[0].weight", "the record has no field \"weight\" (it has price, name)"},
        {"Probe.numbers.first", "Probe.numbers: is a list of 3 entries"},
        {"Probe.coins.x", "Probe.coins: is an int (5), which has no \"x\""},
        {"Probe.offset.w", "Probe.offset: is a vec3; its parts are x, y, z"},
        {"Probe[0]", "Probe: is a scene object; take a child with .child(i)"},
        {"find(\"Office\").child(7)", "child 7 of /Office does not exist (it has 4)"},
        {"find(\"Missing\").name", "find(\"Missing\"): is none"},
        {"find(\"Office\").component(\"Crate\")",
         "/Office has no Crate component (it has Transform, Probe)"},
        {"find(\"Office\").component(\"Nope\")", "there is no registered type \"Nope\""},
        {"find(\"Crate1\").speed",
         "/Crate1 has no property \"speed\" (looked on /Crate1 and its "
         "components: Transform, Crate)"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_NE(error(text).find(message), std::string::npos) << text << ": " << error(text);
}

TEST_F(ExpressionWalk, AServiceGlobalAnswersOnceRegistered) {
    const Registry::Global* real = registry().global("ads");
    // registry() is shared by the whole process, so the test has to put the entry back. A copy is
    // kept because addGlobal replaces the entry that the pointer refers to. If there was none, an
    // empty global goes in, which reads as none.
    Registry::Global saved = real ? *real : Registry::Global{};
    registry().addGlobal("ads", {[] { return Value(ValueList{Value("show_banner 0")}); }, {}});
    EXPECT_EQ(read("ads"), "[\"show_banner 0\"]");
    EXPECT_EQ(read("ads.count"), "1");
    registry().addGlobal("ads", {});  // an empty getter reads as none
    EXPECT_EQ(read("ads"), "null");
    registry().addGlobal("ads", saved);
}

// ---- writing ----

TEST_F(ExpressionWalk, WritesFieldsPropertiesEntriesAndSavedKeys) {
    // All writes come before the reads, so a write that disturbs another place shows up below.
    write("Probe.coins", 42);
    write("Probe.bales[1].price", 99);
    // Writes one part of a vector; the read below expects x and z still at 0.0.
    write("Probe.offset.y", 2.5);
    // Integers are accepted for a vector and read back as floats.
    write("find(\"Crate1\").position", ValueList{4, 5, 6});
    write("find(\"Crate3\").weight", 31);
    // Goes through a reference to the probe on Office; the read below reaches that same label by
    // another way.
    write("Probe.partner.label", "barn");
    // Once Panel is active, find("Office/Panel") can reach it, which the read below depends on.
    write("Probe.panel.active", true);
    write("find(\"Recorder\").enabled", false);
    write("time_scale", 0.5);
    write("pref(\"Coins\")", 7);
    write("pref_float(\"bgMusic\")", 0.25);
    write("selection.selectedLevel", 3);

    EXPECT_EQ(read("Probe.coins"), "42");
    EXPECT_EQ(read("Probe.bales"),
              "[{\"price\": 10, \"name\": \"hay\"}, {\"price\": 99, \"name\": "
              "\"straw\"}]");
    EXPECT_EQ(read("Probe.offset"), "[0.0, 2.5, 0.0]");
    EXPECT_EQ(read("find(\"Crate1\").position"), "[4.0, 5.0, 6.0]");
    EXPECT_EQ(read("tagged(\"Cargo\")[1].weight"), "31");
    EXPECT_EQ(read("find(\"Office\").label"), "\"barn\"");
    EXPECT_EQ(read("find(\"Office/Panel\").active"), "true");
    EXPECT_EQ(read("find(\"Recorder\").enabled"), "false");
    // This and the next two lines ask the engine itself, so a fault shared by writing and reading
    // expressions cannot hide.
    EXPECT_EQ(world().time().timeScale, 0.5);
    EXPECT_EQ(prefs().getInt("Coins"), 7);
    EXPECT_EQ(prefs().getFloat("bgMusic"), 0.25f);
    EXPECT_EQ(read("selection.selectedLevel"), "3");
    // The level goes back to 0, so that a later test in this process cannot meet the 3 written
    // above.
    write("selection.selectedLevel", 0);
}

// The property reads as twice the coins, 10 for 5, so writing 8 must leave 4. Coins start at 5,
// which means the 4 can only come from the setter.
TEST_F(ExpressionWalk, APropertySetterRunsOnWrite) {
    write("Probe.double", 8);
    EXPECT_EQ(read("Probe.coins"), "4");
}

TEST_F(ExpressionWalk, RefusesWhatCannotBeWrittenAndSaysWhy) {
    // Returns the message of the refusal, or "written" when the value was accepted, which matches
    // no expected message and so fails the row.
    auto refusal = [&](const char* text, const Value& v) {
        try {
            write(text, v);
            return std::string("written");
        } catch (const ExprError& e) {
            return std::string(e.what());
        }
    };
    // A saved integer has two conditions, each with its row: 7.5 is not whole, and 3000000000.0 is
    // whole but above 2147483647. Of the places, some exist but can only be read, such as scene
    // and a list's count, and entry 4 lies beyond the two bales.
    const std::tuple<const char*, Value, const char*> cases[] = {
        {"Probe.pings", 3, "property \"pings\" is read-only"},
        {"Probe.coins", "lots", "field \"coins\" expects an integer, got \"lots\""},
        {"pref(\"Coins\")", 7.5, "a saved integer takes a whole number that fits 32 bits"},
        {"pref(\"Coins\")", 3000000000.0, "fits 32 bits"},
        {"pref_float(\"bgMusic\")", "loud", "a saved float takes a finite number"},
        {"scene", "Yard", "scene: names nothing that can be set"},
        {"Probe.bales.count", 1, "names nothing that can be set"},
        {"find(\"Crate1\").activeInHierarchy", false, "names nothing that can be set"},
        {"Probe.bales[4].price", 1, "entry 4 does not exist"},
        {"time_scale", -5, "time_scale: the time scale takes a number of 0 or more, got -5"},
    };
    for (const auto& [text, value, message] : cases)
        EXPECT_NE(refusal(text, value).find(message), std::string::npos)
            << text << ": " << refusal(text, value);
    // A refused write must leave the old state alone: the key is still absent and time still runs
    // at 1.0.
    EXPECT_EQ(prefs().getInt("Coins"), 0) << "nothing was written";
    EXPECT_EQ(world().time().timeScale, 1.0);
}

}  // namespace
}  // namespace furrow::test
