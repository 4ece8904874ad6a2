// The 50 generated yards: the same every run, matching the files on disk, clearable one vehicle
// per swipe, and harder level by level.
#include "tools/jam/yard_generator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/jam/yard_files.h"

namespace furrow::jam {
namespace {

// Opened in binary mode so that line endings reach the comparison unchanged. A file that cannot be
// opened raises no error here: the stream yields nothing and the result is an empty string, which
// the caller then compares like any other text.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string assetPath(const std::string& relative) {
    return std::string(FURROW_ASSETS_DIR) + "/" + relative;
}

// The yards are generated once for the whole suite, and the tests share them through a const
// reference, so one test cannot change what the next one sees.
class GeneratedYardsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { levels_ = new std::vector<GeneratedLevel>(generateYards()); }
    static void TearDownTestSuite() {
        delete levels_;
        levels_ = nullptr;
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite, because it dereferences the pointer
    // those two set and clear.
    static const std::vector<GeneratedLevel>& levels() { return *levels_; }

private:
    static std::vector<GeneratedLevel>* levels_;
};

std::vector<GeneratedLevel>* GeneratedYardsTest::levels_ = nullptr;

// Keeps the order of `levels`, which matters because the plans file is compared as one text.
std::vector<LevelPlan> plansOf(const std::vector<GeneratedLevel>& levels) {
    std::vector<LevelPlan> plans;
    for (const GeneratedLevel& g : levels)
        plans.push_back(levelPlan(g.level, g.yard, g.plan, g.minimalSwipes));
    return plans;
}

TEST_F(GeneratedYardsTest, SameSeedSameYards) {
    // Fatal on a mismatch, since the lookups below index up to element 49.
    ASSERT_EQ(levels().size(), 50u);
    for (int level : {1, 17, 50}) {
        // One level generated on its own must equal the same level from the full run, so a yard
        // may not depend on the levels made before it. Level 17, for example, is compared with
        // element 16.
        GeneratedLevel again = generateLevel(level);
        EXPECT_EQ(yardText(again.yard, level),
                  yardText(levels()[static_cast<std::size_t>(level - 1)].yard, level))
            << "level " << level;
    }
    // Both texts are written with level number 30, so a difference can come only from the yards
    // and not from the number passed in.
    GeneratedLevel otherSeed = generateLevel(30, kYardSeed + 1);
    EXPECT_NE(yardText(otherSeed.yard, 30), yardText(levels()[29].yard, 30))
        << "the seed shapes the yards";
}

// The files in assets/ are this generator's output; a change to it must regenerate them.
TEST_F(GeneratedYardsTest, FilesOnDiskAreTheGeneratorsOutput) {
    for (const GeneratedLevel& g : levels())
        EXPECT_EQ(readFile(assetPath(std::string(kYardsFolder) + "/" + yardFileName(g.level))),
                  yardText(g.yard, g.level))
            << yardFileName(g.level) << " is stale: run jam_yards";
    EXPECT_EQ(readFile(assetPath(kPlansFile)), plansText(plansOf(levels())))
        << "plans.json is stale: run jam_yards";
}

TEST_F(GeneratedYardsTest, EveryYardMeetsItsTargetAndClearsOneVehiclePerSwipe) {
    for (const GeneratedLevel& g : levels()) {
        SCOPED_TRACE("level " + std::to_string(g.level));
        LevelTarget target = levelTarget(g.level);
        EXPECT_EQ(checkLayout(g.yard), std::nullopt);
        EXPECT_EQ(static_cast<int>(g.yard.vehicles.size()), target.vehicles);
        EXPECT_EQ(static_cast<int>(g.yard.obstacles.size()), target.obstacles);
        ASSERT_TRUE(g.plan.complete);
        EXPECT_EQ(g.plan.depth, target.depth);
        // Every vehicle needs at least one swipe to leave, so a minimum equal to the vehicle count
        // is the lowest possible.
        EXPECT_EQ(g.minimalSwipes, target.vehicles);
        // Solves the yard afresh instead of relying on the recorded minimum, then holds the stored
        // plan to that length.
        Solution solved = solveMinimal(g.yard);
        ASSERT_EQ(solved.status, SolveStatus::Solved);
        EXPECT_EQ(solved.minimalSwipes, static_cast<int>(g.plan.swipes.size()));
        EXPECT_EQ(playSwipes(g.yard, g.plan.swipes), 0);
        for (const Obstacle& o : g.yard.obstacles) {
            // An obstacle at column 2, row 5 counts when a vertical vehicle has lane 2 or a
            // horizontal one has lane 5; where along the lane the vehicle stands is not
            // considered.
            bool inSomeLane = false;
            for (const Vehicle& v : g.yard.vehicles)
                inSomeLane |=
                    v.axis == Axis::Vertical ? v.lane == o.cell.column : v.lane == o.cell.row;
            EXPECT_TRUE(inSomeLane) << o.name << " stands in nobody's way";
        }
    }
}

TEST_F(GeneratedYardsTest, DifficultyRisesFromTrivialToCrowded) {
    const GeneratedLevel& first = levels().front();
    EXPECT_GE(first.yard.vehicles.size(), 2u);
    EXPECT_LE(first.yard.vehicles.size(), 3u);
    EXPECT_EQ(first.plan.depth, 1) << "every vehicle of level 1 can leave at once";
    EXPECT_TRUE(first.yard.obstacles.empty());

    const GeneratedLevel& last = levels().back();
    EXPECT_GE(last.yard.vehicles.size(), 14u);
    EXPECT_LE(last.yard.vehicles.size(), 18u);
    EXPECT_GE(last.yard.obstacles.size(), 3u);
    EXPECT_GE(last.plan.depth, 5);

    // Neighbours may be equal, so plateaus are allowed here, but no measure may drop from one
    // level to the next. The wider steps of ten below demand a real increase.
    for (std::size_t i = 1; i < levels().size(); ++i) {
        const GeneratedLevel& a = levels()[i - 1];
        const GeneratedLevel& b = levels()[i];
        SCOPED_TRACE("level " + std::to_string(b.level));
        EXPECT_GE(b.minimalSwipes, a.minimalSwipes);
        EXPECT_GE(b.plan.depth, a.plan.depth);
        EXPECT_GE(b.yard.obstacles.size(), a.yard.obstacles.size());
    }
    // Rising, not flat: every tenth of the way adds swipes.
    for (std::size_t i = 10; i < levels().size(); i += 10)
        EXPECT_GT(levels()[i].minimalSwipes, levels()[i - 10].minimalSwipes) << "level " << i + 1;
}

}  // namespace
}  // namespace furrow::jam
