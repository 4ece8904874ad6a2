// The start-up and loading bars' fill and the decimal texts of the logs.
#include "game/frontend/progress_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace furrow::test {
namespace {

// NaN compares false with every number, so a clamp written with plain comparisons can let it
// through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(BarPercent, FillsWithTheTimerAndNeverLeavesZeroToHundred) {
    struct Case {
        float timer, loadingTime, percent;
    };
    // Half the time gives 1.5 / 3 = 50 percent. A loading time that is zero, negative or NaN
    // counts as finished, while a NaN timer counts as not started.
    const Case cases[] = {
        {0.0f, 3.0f, 0.0f},    {1.5f, 3.0f, 50.0f},  {3.0f, 3.0f, 100.0f},
        {4.9f, 3.0f, 100.0f},  {-1.0f, 3.0f, 0.0f},  {1.0f, 0.0f, 100.0f},
        {1.0f, -2.0f, 100.0f}, {1.0f, kNaN, 100.0f}, {kNaN, 3.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(barPercent(c.timer, c.loadingTime), c.percent)
            << "timer " << c.timer << ", loading time " << c.loadingTime;
}

TEST(DecimalText, WritesTheShortestTextThatReadsBack) {
    EXPECT_EQ(decimalText(0.3f), "0.3");
    EXPECT_EQ(decimalText(1.0f), "1");
    EXPECT_EQ(decimalText(0.0f), "0");
    EXPECT_EQ(decimalText(0.25f), "0.25");
    // This is the float just below 0.54f, so rounding the text to 0.54 would read back as a
    // different value.
    EXPECT_EQ(std::stof(decimalText(0.53999996f)), 0.53999996f);
}

}  // namespace
}  // namespace furrow::test
