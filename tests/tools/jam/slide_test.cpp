// The slide rule: a swiped vehicle runs along its axis until it stops next to a piece or leaves.
#include "tools/jam/yard_model.h"

#include <gtest/gtest.h>

#include "tests/tools/jam/yard_picture.h"

namespace furrow::jam {
namespace {

using testing::Picture;
using testing::vehicleOf;
using testing::yardFromPicture;

// One swipe on one drawn yard. In a picture a lower-case letter and its capital form one vehicle,
// the capital marking its front end; `#` is an obstacle and a dot a free cell.
struct SlideCase {
    const char* name;
    // The lower-case letter from the picture; vehicleOf turns it into the index used for both
    // `yard.vehicles` and `state.start`.
    char vehicle;
    ScreenDir dir;
    SlideResult result;
    int startAfter;  // kGone when it left
    Picture picture;
};

class SlideTest : public ::testing::TestWithParam<SlideCase> {};

TEST_P(SlideTest, SwipeEndsWhereTheRuleSays) {
    const SlideCase& c = GetParam();
    Yard yard = yardFromPicture(c.picture);
    // The yard keeps the starting layout while slide changes only this state. The loop at the end
    // relies on that when it compares the other vehicles with their original starts.
    YardState state = initialState(yard);
    const Vehicle& v = yard.vehicles[static_cast<std::size_t>(vehicleOf(c.vehicle))];
    // No step comes back for a swipe across the vehicle's axis. The fatal check stops such a
    // miswritten case before the empty optional is dereferenced.
    std::optional<int> step = stepFor(v, c.dir);
    ASSERT_TRUE(step) << "the case swipes across the vehicle's axis";
    // In StopsNextToAVehicleAhead, a covers rows 2 and 3 and b lies across row 6. Swiped up, a
    // runs until it covers rows 4 and 5, so the result is Moved and its start becomes 4. In
    // AdjacentPieceMeansNoMove the obstacle already touches a, so the result is Blocked and the
    // start stays 2.
    EXPECT_EQ(slide(yard, state, {vehicleOf(c.vehicle), *step}), c.result);
    EXPECT_EQ(state.start[static_cast<std::size_t>(vehicleOf(c.vehicle))], c.startAfter);
    // A slide must not push or shift anything else, so every other vehicle still has to be at its
    // drawn start.
    for (std::size_t other = 0; other < yard.vehicles.size(); ++other) {
        if (static_cast<int>(other) == vehicleOf(c.vehicle)) continue;
        EXPECT_EQ(state.start[other], yard.vehicles[other].start) << "only the swiped moves";
    }
}

// Rows are drawn top (row 7) first; a vertical vehicle's start is its lowest row, a horizontal
// one's its leftmost column.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rule, SlideTest,
    ::testing::Values(
        SlideCase{"StopsNextToAVehicleAhead", 'a', ScreenDir::Up, SlideResult::Moved, 4,
                  {"......",
                   "..bB..",
                   "......",
                   "......",
                   "..A...",
                   "..a...",
                   "......",
                   "......"}},
        SlideCase{"StopsNextToAnObstacle", 'a', ScreenDir::Right, SlideResult::Moved, 2,
                  {"......",
                   "......",
                   "......",
                   "aA..#.",
                   "......",
                   "......",
                   "......",
                   "......"}},
        SlideCase{"LeavesAtTheTopBorder", 'a', ScreenDir::Up, SlideResult::Left, kGone,
                  {"......",
                   "......",
                   "......",
                   "...A..",
                   "...a..",
                   "......",
                   "......",
                   "......"}},
        SlideCase{"BacksUpUntilStopped", 'a', ScreenDir::Down, SlideResult::Moved, 2,
                  {"......",
                   "......",
                   "...A..",
                   "...a..",
                   "......",
                   "......",
                   "...#..",
                   "......"}},
        SlideCase{"BacksOutAtTheBottomBorder", 'a', ScreenDir::Down, SlideResult::Left, kGone,
                  {"......",
                   "......",
                   "...A..",
                   "...a..",
                   "......",
                   "......",
                   "......",
                   "......"}},
        SlideCase{"HarvesterLeavesAtTheLeftBorder", 'a', ScreenDir::Left, SlideResult::Left, kGone,
                  {"......",
                   "......",
                   "......",
                   "......",
                   "..Aaa.",
                   "......",
                   "......",
                   "......"}},
        SlideCase{"AtTheBorderLeavesAtOnce", 'a', ScreenDir::Right, SlideResult::Left, kGone,
                  {"......",
                   "......",
                   "......",
                   "......",
                   "....aA",
                   "......",
                   "......",
                   "......"}},
        SlideCase{"AdjacentPieceMeansNoMove", 'a', ScreenDir::Right, SlideResult::Blocked, 2,
                  {"......",
                   "......",
                   "......",
                   "......",
                   "..aA#.",
                   "......",
                   "......",
                   "......"}},
        SlideCase{"SideLanesDoNotStopIt", 'a', ScreenDir::Down, SlideResult::Left, kGone,
                  {"......",
                   "..bb..",
                   "..cC..",
                   ".d..e.",
                   ".DA.E.",
                   "..a...",
                   "......",
                   "......"}},
        SlideCase{"OneFreeCellMovesOneCell", 'a', ScreenDir::Right, SlideResult::Moved, 3,
                  {"......",
                   "......",
                   "......",
                   "......",
                   "bBaA.#",
                   "......",
                   "......",
                   "......"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SwipeDirTest, ScreenDirectionsFollowTheAxis) {
    // Only the axis is set, because the direction of a swipe follows from the axis and not from
    // the way the vehicle faces.
    Vehicle vertical;
    vertical.axis = Axis::Vertical;
    Vehicle horizontal;
    horizontal.axis = Axis::Horizontal;
    // Rows count upwards and columns to the right, so Up and Right are +1 while Down and Left are
    // -1. A direction across the axis gives no step at all.
    EXPECT_EQ(stepFor(vertical, ScreenDir::Up), 1);
    EXPECT_EQ(stepFor(vertical, ScreenDir::Down), -1);
    EXPECT_EQ(stepFor(vertical, ScreenDir::Left), std::nullopt);
    EXPECT_EQ(stepFor(horizontal, ScreenDir::Right), 1);
    EXPECT_EQ(stepFor(horizontal, ScreenDir::Left), -1);
    EXPECT_EQ(stepFor(horizontal, ScreenDir::Up), std::nullopt);
    // swipeDir must undo stepFor: turning a step into a screen direction and back returns the same
    // step, for both axes and both signs.
    for (const Vehicle& v : {vertical, horizontal})
        for (int step : {1, -1}) EXPECT_EQ(stepFor(v, swipeDir(v, step)), step);
}

TEST(SwipeDirTest, YawFollowsFacing) {
    Vehicle v;
    // Yaw is 0 when facing up and grows clockwise: right is 90, down is 180 and left is 270.
    const struct {
        Axis axis;
        bool positive;
        int yaw;
    } table[] = {{Axis::Vertical, true, 0},
                 {Axis::Vertical, false, 180},
                 {Axis::Horizontal, true, 90},
                 {Axis::Horizontal, false, 270}};
    // The same vehicle is reused, so each row has to set both fields that the table varies.
    for (const auto& row : table) {
        v.axis = row.axis;
        v.facingPositive = row.positive;
        EXPECT_EQ(v.yawDegrees(), row.yaw);
    }
}

TEST(LayoutTest, RefusesOverlapOffGridAndDuplicateNames) {
    Yard yard = yardFromPicture(
        {"......", "......", "......", "......", "..aA..", "......", "......", "......"});
    // The base yard has to be accepted first. Each case below copies it and makes one change, so
    // the reported code can be traced to that change.
    EXPECT_EQ(checkLayout(yard), std::nullopt);

    Yard overlap = yard;
    // The tractor covers columns 2 and 3 of row 3, so this fence lands on its right-hand cell.
    overlap.obstacles.push_back({"Fence_1", PieceKind::Fence, {3, 3}});
    // Fatal, because the next line reads through the optional, which is empty for a valid layout.
    ASSERT_TRUE(checkLayout(overlap));
    EXPECT_EQ(checkLayout(overlap)->code, "jam.overlap");

    Yard offGrid = yard;
    // Columns run from 0 to 5, so a two-cell tractor can start at column 4 at the latest.
    offGrid.vehicles[0].start = 5;  // a tractor on columns 5 and 6
    ASSERT_TRUE(checkLayout(offGrid));
    EXPECT_EQ(checkLayout(offGrid)->code, "jam.off-grid");

    Yard twice = yard;
    // The corner cell is free, so only the name clashes. It clashes with a vehicle, which shows
    // that vehicles and obstacles share one set of names.
    twice.obstacles.push_back({"a", PieceKind::HayBale, {0, 0}});
    ASSERT_TRUE(checkLayout(twice));
    EXPECT_EQ(checkLayout(twice)->code, "jam.duplicate-name");
}

}  // namespace
}  // namespace furrow::jam
