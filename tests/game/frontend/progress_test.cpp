// The start-up and loading bars' fill, the decimal texts of the logs, and the saved integers'
// read-add-write that stops at the 32-bit range instead of wrapping round.
#include "game/frontend/progress_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/store/memory_store.h"
#include "engine/store/prefs.h"
#include "game/state/saved_keys.h"

namespace furrow::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(BarPercent, FillsWithTheTimerAndNeverLeavesZeroToHundred) {
    struct Case {
        float timer, loadingTime, percent;
    };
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
    EXPECT_EQ(std::stof(decimalText(0.53999996f)), 0.53999996f);
}

TEST(SavedKeys, TractorKeysAreThePrefixAndTheIndex) {
    EXPECT_EQ(keys::tractorPurchased(0), "isTractorPurchased0");
    EXPECT_EQ(keys::tractorPurchased(12), "isTractorPurchased12");
}

TEST(SavedKeys, AddingStopsAtTheEndsOfTheRange) {
    setPrefs(std::make_unique<MemoryStore>());
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t start, delta, result;
    };
    const Case cases[] = {
        {0, 50, 50},     {120, 500, 620},  {kMax - 10, 50, kMax},
        {kMax, 1, kMax}, {kMin, -1, kMin}, {kMin + 5, -100, kMin},
    };
    for (const Case& c : cases) {
        prefs().setInt("Coins", c.start);
        EXPECT_EQ(addToSavedInt("Coins", c.delta), c.result) << c.start << " + " << c.delta;
        EXPECT_EQ(prefs().getInt("Coins"), c.result);
    }
    prefs().deleteAll();
    EXPECT_EQ(addToSavedInt("CargoLevels", 1), 1) << "an absent key reads 0";
    setPrefs(std::make_unique<MemoryStore>());
}

}  // namespace
}  // namespace furrow::test
