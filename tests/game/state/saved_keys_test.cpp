// The saved keys' texts, and the read-add-write of integer keys that stops at the 32-bit range
// instead of wrapping round.
#include "game/state/saved_keys.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "engine/store/memory_store.h"
#include "engine/store/prefs.h"

namespace furrow::test {
namespace {

// The expected texts are written out in full rather than built from a shared constant, so a change
// to the prefix fails here. Index 12 shows that a two-digit index is appended as it stands.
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
    // kMax - 10 plus 50 would land 40 past the top, so kMax is expected; kMin + 5 minus 100 would
    // land 95 below the bottom, so kMin.
    const Case cases[] = {
        {0, 50, 50},     {120, 500, 620},  {kMax - 10, 50, kMax},
        {kMax, 1, kMax}, {kMin, -1, kMin}, {kMin + 5, -100, kMin},
    };
    for (const Case& c : cases) {
        prefs().setInt("Coins", c.start);
        EXPECT_EQ(addToSavedInt("Coins", c.delta), c.result) << c.start << " + " << c.delta;
        // The stored value must be the clamped one too, not just the returned one.
        EXPECT_EQ(prefs().getInt("Coins"), c.result);
    }
    prefs().deleteAll();
    EXPECT_EQ(addToSavedInt("CargoLevels", 1), 1) << "an absent key reads 0";
    // The store is shared by the whole process, so a fresh one keeps CargoLevels from later tests.
    setPrefs(std::make_unique<MemoryStore>());
}

}  // namespace
}  // namespace furrow::test
