// The jam autoplay: every yard template is won in the real scene by its plan, and bad arguments
// or a bad plans file are refused with a clear message.
#include "app/autoplay/autoplay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay/jam_plans.h"

namespace furrow {
namespace {

// Runs the jam autoplay command and its plan reader in-process, with string streams in place of
// the console, so that exit status, report and error text can be checked apart. Three
// parameterised groups cover full play, refused arguments and broken plans files, and a plain test
// reads back a good file. Plans files go through writeTemp into the test temp directory, each
// under its own name so that no case overwrites another's.
std::string writeTemp(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller opens the path.
    std::ofstream(path) << text;
    return path;
}

// The 50 templates in five runs of ten, so that they play side by side.
class JamAutoplayTest : public ::testing::TestWithParam<int> {};

TEST_P(JamAutoplayTest, EveryTemplateIsWonInTheRealSceneByItsPlan) {
    // Both ends are inclusive: parameter 41 plays levels 41 to 50, ten in all, which the "10 of
    // 10" below relies on.
    const int from = GetParam(), to = GetParam() + 9;
    std::ostringstream out, err;
    int status = runAutoplayCommand(
        {"jam", "--from", std::to_string(from), "--to", std::to_string(to)}, out, err);
    // Printed before the checks, so a failed run leaves its full report in the test log.
    std::cout << out.str() << err.str();
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.str().find("10 of 10 levels won"), std::string::npos);
}

// The starting levels must stay ten apart to match the + 9 in the test, or levels would be skipped
// or played twice.
INSTANTIATE_TEST_SUITE_P(Levels, JamAutoplayTest, ::testing::Values(1, 11, 21, 31, 41),
                         [](const auto& info) { return "From" + std::to_string(info.param); });

// The name becomes part of the test's name, so it must be unique and made of letters and digits;
// message is only a fragment of the expected error text.
struct BadArgs {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class JamAutoplayArgsTest : public ::testing::TestWithParam<BadArgs> {};

TEST_P(JamAutoplayArgsTest, IsRefusedWithStatusTwoAndSaysWhy) {
    std::ostringstream out, err;
    EXPECT_EQ(runAutoplayCommand(GetParam().args, out, err), 2);
    EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
    // Nothing on the normal output shows that the refusal came before any report was written.
    EXPECT_EQ(out.str(), "");
}

// Backwards gives two numbers that are each acceptable, so only comparing them can refuse it.
// MissingValue expects a trailing flag without its value to be reported as an unexpected argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, JamAutoplayArgsTest,
    ::testing::Values(BadArgs{"NoGame", {}, "the games to play are \"jam\""},
                      BadArgs{"OtherGame", {"chess"}, "the games to play are \"jam\""},
                      BadArgs{"LevelZero", {"jam", "--from", "0"}, "--from takes a level number"},
                      BadArgs{"NotANumber", {"jam", "--to", "ten"}, "--to takes a level number"},
                      BadArgs{"Backwards", {"jam", "--from", "5", "--to", "2"}, "comes before"},
                      BadArgs{"MissingValue", {"jam", "--from"}, "unexpected argument \"--from\""},
                      BadArgs{"Unknown", {"jam", "--speed", "2"}, "unexpected argument"},
                      BadArgs{"NoPlansFile",
                              {"jam", "--plans", "/nonexistent/plans.json"},
                              "autoplay.plans-file"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadPlans {
    const char* name;
    const char* text;
    const char* where;  // the JSON location the message must name
};

class JamPlansFileTest : public ::testing::TestWithParam<BadPlans> {};

TEST_P(JamPlansFileTest, NamesTheFileAndTheBrokenPiece) {
    std::string path =
        writeTemp(std::string("plans_") + GetParam().name + ".json", GetParam().text);
    PlansError error;
    EXPECT_FALSE(readJamPlans(path, error).has_value());
    EXPECT_EQ(error.code, autoplay_errc::kPlansFile);
    EXPECT_NE(error.message.find(path), std::string::npos) << error.message;
    EXPECT_NE(error.message.find(GetParam().where), std::string::npos) << error.message;
}

// Numbers in the locations are array positions from zero, not level numbers: in TwiceTheSameLevel,
// /levels/1/level is the second entry, the one that repeats level 1. NotJson has no location to
// name, so it looks for the parse complaint instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, JamPlansFileTest,
    ::testing::Values(
        BadPlans{"NotJson", "{\"levels\": [", "not valid JSON"},
        BadPlans{"NoLevels", "{\"format\": \"x\"}", "/levels"},
        BadPlans{"LevelNotNumber", "{\"levels\": [{\"level\": \"one\", \"swipes\": []}]}",
                 "/levels/0/level"},
        BadPlans{"BadDirection",
                 "{\"levels\": [{\"level\": 1, \"swipes\": [{\"vehicle\": \"Tractor_1\", "
                 "\"dir\": \"sideways\"}]}]}",
                 "/levels/0/swipes/0/dir"},
        BadPlans{"NoVehicle", "{\"levels\": [{\"level\": 1, \"swipes\": [{\"dir\": \"up\"}]}]}",
                 "/levels/0/swipes/0/vehicle"},
        BadPlans{"TwiceTheSameLevel",
                 "{\"levels\": [{\"level\": 1, \"swipes\": []}, {\"level\": 1, \"swipes\": []}]}",
                 "/levels/1/level"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JamPlansFileTest, AGoodFileGivesEveryLevelItsSwipesInOrder) {
    std::string path = writeTemp(
        "plans_good.json",
        "{\"levels\": [{\"level\": 2, \"minimalSwipes\": 2, \"swipes\": [{\"vehicle\": "
        "\"Tractor_1\", \"dir\": \"up\"}, {\"vehicle\": \"Harvester_1\", \"dir\": \"left\"}]}]}");
    PlansError error;
    std::optional<JamPlans> plans = readJamPlans(path, error);
    ASSERT_TRUE(plans.has_value()) << error.message;
    // Lookup goes by level number, not position: the only entry sits at index 0 but is found as 2,
    // while 1 finds nothing.
    const JamPlan* two = plans->find(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(plans->find(1), nullptr);
    EXPECT_EQ(two->minimalSwipes, 2);
    // Has to stop the test on a mismatch, since swipes[1] is read next.
    ASSERT_EQ(two->swipes.size(), 2u);
    EXPECT_EQ(two->swipes[1].vehicle, "Harvester_1");
    EXPECT_EQ(two->swipes[1].dir, "left");
}

}  // namespace
}  // namespace furrow
