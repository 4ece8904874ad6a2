// Checking plans against yards in the model, and the assets folder as jam_yards --check reads it.
#include "tools/jam/yard_check.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/tools/jam/yard_picture.h"

namespace furrow::jam {
namespace {

namespace fs = std::filesystem;
using testing::yardFromPicture;

// The harvester b leaves right at once; a (facing up, a bale behind it) waits for b, then
// leaves up.
Yard twoVehicleYard() {
    // Both vehicles can leave with one swipe each, in two rounds, so the true minimum and the true
    // depth are both 2.
    return yardFromPicture(
        {"......", "......", "......", "..bbB.", "......", "..A...", "..a...", "..#..."});
}

// The defaults match twoVehicleYard, so a case that passes only swipes has correct records, and a
// case about a wrong record overrides just that number.
LevelPlan planOf(std::vector<PlannedSwipe> swipes, int minimal = 2, int depth = 2) {
    return {1, std::move(swipes), minimal, depth, 2};
}

// Looks through all the errors, for tests where the expected code need not come first.
bool hasCode(const LevelCheck& check, const std::string& code) {
    return std::any_of(check.errors.begin(), check.errors.end(),
                       [&](const FileError& e) { return e.code == code; });
}

// `pointer` is the path inside the plans file to the value at fault, with list positions counted
// from 0.
struct PlanCase {
    const char* name;
    LevelPlan plan;
    const char* code;  // nullptr: the plan is good
    const char* pointer;
};

class CheckLevelTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(CheckLevelTest, ReportsTheFirstFault) {
    const PlanCase& c = GetParam();
    LevelCheck check = checkLevel(twoVehicleYard(), c.plan, "plans.json", "/levels/0");
    // Minimum and depth are worked out from the yard and not copied from the plan, so they stay 2
    // even in the cases that record 3 swipes or depth 1.
    EXPECT_EQ(check.minimalSwipes, 2);
    EXPECT_EQ(check.depth, 2);
    if (!c.code) {
        // The streamed message is evaluated only when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(check.errors.empty()) << check.errors.front().text();
        return;
    }
    // Fatal, because the lines below read the first error.
    ASSERT_FALSE(check.errors.empty());
    EXPECT_EQ(check.errors[0].code, c.code) << check.errors[0].text();
    EXPECT_EQ(check.errors[0].pointer, c.pointer) << check.errors[0].text();
    EXPECT_EQ(check.errors[0].file, "plans.json");
}

// Each bad plan departs from the good one so that a single fault comes first. In
// SwipedAfterLeaving, left does lie along b's axis, but b went with swipe 0, so swipe 1 is
// refused. StopsShort leaves a behind, and since no single swipe is wrong the error points at the
// whole list.
INSTANTIATE_TEST_SUITE_P(
    Plans, CheckLevelTest,
    ::testing::Values(
        PlanCase{"Good", planOf({{"b", ScreenDir::Right}, {"a", ScreenDir::Up}}), nullptr, ""},
        PlanCase{"UnknownVehicle", planOf({{"z", ScreenDir::Right}, {"a", ScreenDir::Up}}),
                 "jam.unknown-vehicle", "/levels/0/swipes/0/vehicle"},
        PlanCase{"AcrossTheAxis", planOf({{"b", ScreenDir::Up}, {"a", ScreenDir::Up}}),
                 "jam.bad-dir", "/levels/0/swipes/0/dir"},
        PlanCase{"SwipedAfterLeaving", planOf({{"b", ScreenDir::Right}, {"b", ScreenDir::Left}}),
                 "jam.bad-dir", "/levels/0/swipes/1/dir"},
        // a goes up first: it stops under b and stays in the yard.
        PlanCase{"SwipeThatStays", planOf({{"a", ScreenDir::Up}, {"b", ScreenDir::Right}}),
                 "jam.swipe-stays", "/levels/0/swipes/0"},
        PlanCase{"StopsShort", planOf({{"b", ScreenDir::Right}}), "jam.not-cleared",
                 "/levels/0/swipes"},
        PlanCase{"RecordsTheWrongMinimum",
                 planOf({{"b", ScreenDir::Right}, {"a", ScreenDir::Up}}, 3), "jam.wrong-record",
                 "/levels/0/minimalSwipes"},
        PlanCase{"RecordsTheWrongDepth",
                 planOf({{"b", ScreenDir::Right}, {"a", ScreenDir::Up}}, 2, 1), "jam.wrong-record",
                 "/levels/0/depth"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckLevelTest, LongerThanTheMinimumIsNotMinimal) {
    LevelPlan plan =
        planOf({{"a", ScreenDir::Down}, {"b", ScreenDir::Right}, {"a", ScreenDir::Up}});
    // Three swipes against a minimum of two. The first one also fails to leave, as the bale is
    // directly behind a, so the test searches for the code instead of expecting it first.
    LevelCheck check = checkLevel(twoVehicleYard(), plan, "plans.json", "/levels/0");
    EXPECT_TRUE(hasCode(check, "jam.not-minimal"));
}

TEST(CheckLevelTest, UnsolvableYardIsReported) {
    // The tractor covers rows 2 and 3 between obstacles in rows 1 and 5, so it can shift by one
    // cell but not get out.
    Yard trapped = yardFromPicture(
        {"......", "......", "#.....", "......", "a.....", "A.....", "#.....", "......"});
    LevelCheck check = checkLevel(trapped, {1, {}, 0, 0, 1}, "plans.json", "/levels/0");
    // Exactly one error: the empty plan does not clear the yard either, but that must not be
    // reported on top.
    ASSERT_EQ(check.errors.size(), 1u);
    EXPECT_EQ(check.errors[0].code, "jam.unsolvable");
}

// A scratch assets folder holding the first three generated levels.
class AssetsCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders. Anything left there by an earlier run is removed before writing.
        dir_ = fs::temp_directory_path() /
               ("jam_assets_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        for (int level = 1; level <= 3; ++level) levels_.push_back(generateLevel(level));
        std::vector<FileError> errors = writeAssets(dir_.string(), levels_);
        // A fatal failure in SetUp skips the test body, so no test runs on a half-written folder.
        ASSERT_TRUE(errors.empty()) << errors.front().text();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Also used as the expected `file` of an error, so it has to be built the same way as the path
    // that checkAssets reports.
    std::string yardPath(int level) const {
        return (dir_ / kYardsFolder / yardFileName(level)).string();
    }
    std::vector<LevelCheck> check(std::vector<FileError>& errors) const {
        return checkAssets(dir_.string(), 3, errors);
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a check reads it.
    static void overwrite(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    fs::path dir_;
    // The fixture is built anew for each test, so this list starts empty and holds levels 1 to 3
    // in order after SetUp.
    std::vector<GeneratedLevel> levels_;
};

TEST_F(AssetsCheckTest, WrittenLevelsCheckClean) {
    std::vector<FileError> errors;
    std::vector<LevelCheck> checks = check(errors);
    EXPECT_TRUE(errors.empty()) << errors.front().text();
    ASSERT_EQ(checks.size(), 3u);
    // Generated yards clear with one swipe per vehicle, so the minimum worked out from the files
    // must equal the vehicle count.
    for (const LevelCheck& c : checks) EXPECT_EQ(c.minimalSwipes, c.vehicles);
    EXPECT_FALSE(fs::exists(yardPath(1) + ".tmp")) << "no temporary left behind";
}

TEST_F(AssetsCheckTest, BrokenYardIsNamedAndTheOthersStillChecked) {
    // The text breaks off inside the object, so the file is readable but cannot be parsed.
    overwrite(yardPath(2), "{\"format\": \"furrow-prefab/1\", ");
    std::vector<FileError> errors;
    std::vector<LevelCheck> checks = check(errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, "jam.parse");
    EXPECT_EQ(errors[0].file, yardPath(2));
    // The broken level gets no entry of its own, so the remaining two close up and level 3 sits at
    // index 1.
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].level, 1);
    EXPECT_EQ(checks[1].level, 3);
}

TEST_F(AssetsCheckTest, MissingYardAndMissingPlanAreNamed) {
    // Two separate faults in different levels: level 3 loses its yard file and level 2 its plan.
    // Both must be reported in one run, the plan fault first.
    fs::remove(yardPath(3));
    std::vector<LevelPlan> plans;
    for (const GeneratedLevel& g : levels_)
        if (g.level != 2) plans.push_back(levelPlan(g.level, g.yard, g.plan, g.minimalSwipes));
    overwrite((dir_ / kPlansFile).string(), plansText(plans));
    std::vector<FileError> errors;
    check(errors);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, "jam.missing-level");
    EXPECT_EQ(errors[1].code, "jam.unreadable");
    EXPECT_EQ(errors[1].file, yardPath(3));
}

TEST_F(AssetsCheckTest, LevelPlannedTwiceIsRefused) {
    std::vector<LevelPlan> plans;
    for (const GeneratedLevel& g : levels_)
        plans.push_back(levelPlan(g.level, g.yard, g.plan, g.minimalSwipes));
    // Level 1 is planned again at index 3. The error must point at this repeated entry and not at
    // the first one, which is valid by itself.
    plans.push_back(plans.front());
    overwrite((dir_ / kPlansFile).string(), plansText(plans));
    std::vector<FileError> errors;
    check(errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, "jam.wrong-record");
    EXPECT_EQ(errors[0].pointer, "/levels/3/level");
}

}  // namespace
}  // namespace furrow::jam
