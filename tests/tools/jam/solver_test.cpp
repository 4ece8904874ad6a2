// The solver's fewest swipes on hand-made yards, the exit-only plan and its depth.
#include "tools/jam/yard_solver.h"

#include <gtest/gtest.h>

#include "tests/tools/jam/yard_picture.h"

namespace furrow::jam {
namespace {

using testing::Picture;
using testing::vehicleOf;
using testing::yardFromPicture;

// A negative value cannot equal a vehicle count, so the exit plan test below expects no complete
// plan for these cases without treating them separately.
constexpr int kNoWay = -1;

struct SolveCase {
    const char* name;
    int minimalSwipes;  // kNoWay when nothing clears the yard
    int depth;          // of the exit-only plan; 0 when there is none
    Picture picture;
};

class SolverTest : public ::testing::TestWithParam<SolveCase> {};

TEST_P(SolverTest, FindsTheFewestSwipes) {
    const SolveCase& c = GetParam();
    Yard yard = yardFromPicture(c.picture);
    Solution solved = solveMinimal(yard);
    // An unsolvable yard has no swipe list worth comparing, so only the status is checked.
    if (c.minimalSwipes == kNoWay) {
        EXPECT_EQ(solved.status, SolveStatus::Unsolvable);
        return;
    }
    ASSERT_EQ(solved.status, SolveStatus::Solved);
    EXPECT_EQ(solved.minimalSwipes, c.minimalSwipes);
    // The number reported and the list returned must agree; playing the list then shows that it
    // really clears the yard.
    EXPECT_EQ(static_cast<int>(solved.swipes.size()), c.minimalSwipes);
    EXPECT_EQ(playSwipes(yard, solved.swipes), 0) << "the plan clears the yard";
}

// Breadth-first search knows nothing of the guide; both must agree on every yard.
TEST_P(SolverTest, GuidedSearchAgreesWithBreadthFirst) {
    const SolveCase& c = GetParam();
    Yard yard = yardFromPicture(c.picture);
    Solution guided = solveMinimal(yard);
    // Only `guided` is overridden, so the state limit keeps its default and both searches run
    // under the same one.
    Solution plain = solveMinimal(yard, {.guided = false});
    // The swipe lists themselves are not compared, because a yard may have several shortest
    // solutions.
    EXPECT_EQ(guided.status, plain.status);
    EXPECT_EQ(guided.minimalSwipes, plain.minimalSwipes);
}

// An exit-only plan swipes each vehicle once and every swipe takes one out, so it can be complete
// only when the minimum equals the vehicle count. ShiftBreaksACycle has four vehicles but needs
// five swipes, so its plan must be incomplete.
TEST_P(SolverTest, ExitPlanExistsExactlyWhenTheMinimumIsOneSwipePerVehicle) {
    const SolveCase& c = GetParam();
    Yard yard = yardFromPicture(c.picture);
    ExitPlan plan = planExits(yard);
    // The empty yard fits the rule as well: zero swipes for zero vehicles is a complete plan, with
    // depth 0.
    bool onePerVehicle = c.minimalSwipes == static_cast<int>(yard.vehicles.size());
    EXPECT_EQ(plan.complete, onePerVehicle);
    EXPECT_EQ(plan.complete ? plan.depth : 0, c.depth);
    if (!plan.complete) return;
    // One state is carried through all the swipes, since a later vehicle may be able to leave only
    // after an earlier one has cleared its lane.
    YardState state = initialState(yard);
    for (const Swipe& s : plan.swipes)
        EXPECT_EQ(slide(yard, state, s), SlideResult::Left) << "every planned swipe leaves";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    HandMade, SolverTest,
    ::testing::Values(
        SolveCase{"EmptyYard", 0, 0,
                  {"......",
                   "......",
                   "......",
                   "......",
                   "......",
                   "......",
                   "......",
                   "......"}},
        SolveCase{"OneFreeTractor", 1, 1,
                  {"......",
                   "......",
                   "......",
                   "..A...",
                   "..a...",
                   "......",
                   "......",
                   "......"}},
        // c leaves right, then b up, then a right: each waits for the one before.
        SolveCase{"ChainOfThree", 3, 3,
                  {"......",
                   "....cC",
                   "......",
                   "....B.",
                   ".#aAb.",
                   "....#.",
                   "......",
                   "......"}},
        // Nobody can leave first: b must back up out of a's row, then a, d, c and b leave.
        SolveCase{"ShiftBreaksACycle", 5, 0,
                  {".#....",
                   ".d.Cc#",
                   ".D....",
                   "......",
                   "...B..",
                   "#aAb..",
                   "...#..",
                   "......"}},
        SolveCase{"TrappedBetweenObstacles", kNoWay, 0,
                  {"......",
                   "......",
                   "#.....",
                   "......",
                   "a.....",
                   "A.....",
                   "#.....",
                   "......"}},
        // Every reachable shuffle keeps c across b's column and d across c's row.
        SolveCase{"CycleNoShuffleBreaks", kNoWay, 0,
                  {"......",
                   ".#....",
                   ".D....",
                   ".d.Cc#",
                   "...B..",
                   "#aAb..",
                   "...#..",
                   "......"}},
        // A harvester (three cells) across three lanes whose vehicles can only leave past it.
        SolveCase{"HarvesterHoldsThreeLanes", 4, 2,
                  {"..###.",
                   "..bcd.",
                   "..BCD.",
                   "..aaA#",
                   "......",
                   "......",
                   "......",
                   "......"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Random pieces added to `yard` on free cells, drawn from `seed`.
void addRandomPieces(Yard& yard, std::uint32_t& seed, int vehicles, int obstacles) {
    // Returns a number from 0 to n - 1 and advances the caller's seed. The unsigned arithmetic
    // wraps by definition, so the sequence is the same on every platform. The lowest eight bits
    // are dropped because they vary least in this kind of generator.
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    // One bit per cell, starting with the pieces already in the yard, so additions to a drawn yard
    // do not overlap it.
    std::uint64_t taken = occupiedMask(yard, initialState(yard), obstacleMask(yard));
    // A draw that hits a taken cell uses up a try but places nothing. The limit of 200 ends the
    // loop on a crowded yard, which may then get fewer pieces than asked for.
    for (int placed = 0, tries = 0; placed < obstacles && tries < 200; ++tries) {
        // Braces evaluate their initialisers from left to right, so the column is drawn before the
        // row. With parentheses the order would be left to the compiler and the yards could differ
        // between builds.
        Cell c{next(kColumns), next(kRows)};
        if (taken & cellBit(c)) continue;
        taken |= cellBit(c);
        // Numbered by the current count, so the names stay distinct from each other and from the
        // single letters of a drawn yard.
        yard.obstacles.push_back(
            {"o" + std::to_string(yard.obstacles.size()), PieceKind::Fence, c});
        ++placed;
    }
    for (int placed = 0, tries = 0; placed < vehicles && tries < 200; ++tries) {
        Vehicle v;
        // About one vehicle in four is a harvester. Kind and axis have to be drawn first, because
        // the ranges for lane and start depend on them.
        v.kind = next(4) == 0 ? PieceKind::Harvester : PieceKind::Tractor;
        v.axis = next(2) ? Axis::Vertical : Axis::Horizontal;
        v.facingPositive = next(2);
        v.lane = next(v.axis == Axis::Vertical ? kColumns : kRows);
        // The range ends where the last cell still fits. A horizontal harvester gives 6 - 3 + 1 =
        // 4, so its start is 0 to 3, and from 3 it covers columns 3, 4 and 5.
        v.start = next((v.axis == Axis::Vertical ? kRows : kColumns) - v.length() + 1);
        std::uint64_t cells = 0;
        for (int i = 0; i < v.length(); ++i) cells |= cellBit(v.cell(i));
        // The whole vehicle is rejected if any of its cells is taken. The draws already made are
        // not rewound, so the next try sees fresh numbers.
        if (taken & cells) continue;
        taken |= cells;
        v.name = "v" + std::to_string(yard.vehicles.size());
        yard.vehicles.push_back(v);
        ++placed;
    }
}

// Guided search, breadth-first search and the exit plan must tell the same story on every yard.
void crossCheck(const Yard& yard, int& shuffles, int& impossible) {
    Solution guided = solveMinimal(yard);
    Solution plain = solveMinimal(yard, {.guided = false});
    // The plain search is the reference for everything below, so a result cut short by the state
    // limit would prove nothing. A failure here leaves only this helper; the calling loop goes on
    // to the next yard.
    ASSERT_NE(plain.status, SolveStatus::GaveUp);
    EXPECT_EQ(guided.status, plain.status);
    EXPECT_EQ(guided.minimalSwipes, plain.minimalSwipes);
    int n = static_cast<int>(yard.vehicles.size());
    EXPECT_EQ(planExits(yard).complete, plain.minimalSwipes == n);
    if (plain.status != SolveStatus::Solved) {
        ++impossible;
        return;
    }
    EXPECT_EQ(playSwipes(yard, guided.swipes), 0);
    // Adds 1 when the yard needs more swipes than it has vehicles, meaning that some vehicle must
    // move without leaving.
    shuffles += plain.minimalSwipes > n;
}

// Random yards are mostly clearable one vehicle per swipe or plainly stuck; the shuffle yard with
// random pieces added also gives yards that need shuffles, and cycles nothing breaks.
TEST(SolverCrossCheckTest, RandomYardsAgreeWithBreadthFirst) {
    // A fixed seed, carried through both loops, gives the same 240 yards on every run. Changing
    // the number or order of draws changes all the yards that follow.
    std::uint32_t seed = 20240611u;
    int shuffles = 0, impossible = 0;
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE("random yard " + std::to_string(i));
        Yard yard;
        // Asks for 4 to 8 vehicles and 1 to 6 obstacles. The cycles of five and six share no
        // factor, so all 30 combinations come up, four times each in 120 yards.
        addRandomPieces(yard, seed, 4 + i % 5, 1 + i % 6);
        crossCheck(yard, shuffles, impossible);
    }
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE("shuffle yard " + std::to_string(i));
        // Four vehicles that need five swipes, the same yard as ShiftBreaksACycle. One to three
        // vehicles and at most one obstacle are then added to it.
        Yard yard = yardFromPicture(
            {".#....", ".d.Cc#", ".D....", "......", "...B..", "#aAb..", "...#..", "......"});
        addRandomPieces(yard, seed, 1 + i % 3, i % 2);
        crossCheck(yard, shuffles, impossible);
    }
    // Guards the sample itself: if hardly any yard needed a shuffle or was impossible, the
    // agreement above would say little about those cases.
    EXPECT_GT(shuffles, 10);
    EXPECT_GT(impossible, 10);
}

TEST(ExitPlanTest, LeavesForwardWhenBothWaysAreClear) {
    Yard yard = yardFromPicture(
        {"......", "......", "......", "..a...", "..A...", "......", "bB....", "......"});
    ExitPlan plan = planExits(yard);
    ASSERT_TRUE(plan.complete);
    ASSERT_EQ(plan.swipes.size(), 2u);
    // A swipe is a vehicle index and a step. Both a and b could also leave backwards, so the
    // expected steps pin down the preference for driving forward.
    EXPECT_EQ(plan.swipes[0], (Swipe{vehicleOf('a'), -1})) << "a faces down";
    EXPECT_EQ(plan.swipes[1], (Swipe{vehicleOf('b'), 1})) << "b faces right";
}

TEST(ExitPlanTest, RoundsRecordWhoWaitsForWhom) {
    Yard yard = yardFromPicture(
        {"......", "....cC", "......", "....B.", ".#aAb.", "....#.", "......", "......"});
    ExitPlan plan = planExits(yard);
    ASSERT_TRUE(plan.complete);
    // Rounds are listed by vehicle index while swipes are in playing order. Here c (index 2)
    // leaves in round 1, b in round 2 and a in round 3, so the two lists run in opposite
    // directions.
    EXPECT_EQ(plan.round, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(plan.swipes, (std::vector<Swipe>{{2, 1}, {1, 1}, {0, 1}}));
}

TEST(SolverLimitsTest, GivesUpPastTheStateLimit) {
    Yard yard = yardFromPicture(
        {".#....", ".d.Cc#", ".D....", "......", "...B..", "#aAb..", "...#..", "......"});
    // Two states are far too few for a yard that takes five swipes. The search must then report
    // GaveUp with a minimum of -1, not claim that the yard is unsolvable.
    Solution solved = solveMinimal(yard, {.maxStates = 2, .guided = false});
    EXPECT_EQ(solved.status, SolveStatus::GaveUp);
    EXPECT_EQ(solved.minimalSwipes, -1);
}

TEST(PlaySwipesTest, RefusesASwipeThatDoesNotMove) {
    Yard yard = yardFromPicture(
        {"......", "......", "......", "......", "..aA#.", "......", "......", "......"});
    // The obstacle touches the tractor on the right, so a step of +1 moves nothing and the whole
    // play is refused with -1. To the left the lane is free, and 0 means that the yard is empty.
    EXPECT_EQ(playSwipes(yard, {{0, 1}}), -1);
    EXPECT_EQ(playSwipes(yard, {{0, -1}}), 0);
    EXPECT_EQ(playSwipes(yard, {{0, -1}, {0, -1}}), -1) << "already gone";
}

}  // namespace
}  // namespace furrow::jam
