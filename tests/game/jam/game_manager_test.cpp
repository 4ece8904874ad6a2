// The jam level manager on the real scene, where a scenario cannot reach: a scene with fewer
// templates than levels, damaged saved levels, the menu in landscape from portrait, and the
// manager of a reloaded scene taking over.
#include "game/jam/game_manager.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/ui/text.h"
#include "tests/game/jam/jam_fixture.h"

namespace furrow::test {
namespace {

// The helpers look up the current manager on each call, so after a scene reload they read the new
// one.
class GameManagerTest : public JamGame {
protected:
    std::string caption() { return manager().currentLvlTxt->text; }
    std::string yardName() {
        SceneObject* yard = manager().yard().get();
        // An empty name stands for no yard, which lets a test compare it without a null check.
        return yard ? yard->name() : "";
    }
    // Counts only this code, so a test can require exactly one report even if other errors were
    // logged.
    int missingTemplateReports() {
        int n = 0;
        for (const std::string& c : errorCodes()) n += c == jam_errc::kMissingTemplate ? 1 : 0;
        return n;
    }
};

struct ShortListCase {
    const char* name;
    friend void PrintTo(const ShortListCase& c, std::ostream* os) { *os << c.name; }
    int savedLevel;
    const char* caption;
};

class ShortTemplateListTest : public GameManagerTest,
                              public ::testing::WithParamInterface<ShortListCase> {};

TEST_P(ShortTemplateListTest, ALevelWithoutItsTemplatePlaysOneOfThosePresentAndSaysSo) {
    load(GetParam().savedLevel);
    // The scene is loaded but its first frame has not run, so the list can still be cut before a
    // yard is chosen. Saved level 7 is the eighth level and finds only three templates.
    manager().Levels.resize(3);
    frames(1);
    EXPECT_EQ(caption(), GetParam().caption);
    const std::string yard = yardName();
    EXPECT_TRUE(yard == "Yard01" || yard == "Yard02" || yard == "Yard03") << yard;
    EXPECT_GT(world().countWithTag(tags::kPlayer), 0);
    EXPECT_EQ(missingTemplateReports(), 1);
    // It plays and wins like any level.
    clearYard();
    frames(2);
    EXPECT_TRUE(manager().won());
    // The win advances from the saved level, not from the template that stood in: 7 becomes 8 and
    // 70 becomes 71.
    EXPECT_EQ(prefs().getInt("Level"), GetParam().savedLevel + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ShortTemplateListTest,
    ::testing::Values(ShortListCase{"OrderedLevelPastTheList", 7, "Level No:  8"},
                      ShortListCase{"DrawnLayoutPastTheList", 70, "Level No:  71"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameManagerTest, WithNoTemplatesAtAllTheEmptyYardIsWonAndTheFaultReported) {
    load(4);
    manager().Levels.clear();
    frames(1);
    EXPECT_EQ(yardName(), "");
    EXPECT_EQ(missingTemplateReports(), 1);
    // With no yard there are no vehicles to remove, so the first frame already counts as a win and
    // the saved level goes from 4 to 5.
    EXPECT_TRUE(manager().won());
    EXPECT_EQ(prefs().getInt("Level"), 5);
}

// The caption shows the level counted from one, while the saved number counts from zero.
struct SavedCase {
    const char* name;
    friend void PrintTo(const SavedCase& c, std::ostream* os) { *os << c.name; }
    int saved;
    const char* caption;
    const char* yard;  // "" when drawn
    int afterWin;
};

class DamagedSaveTest : public GameManagerTest, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(DamagedSaveTest, ItPlaysASensibleLevelAndTheWinNeverGoesBackwardOrWraps) {
    load(GetParam().saved);
    frames(1);
    EXPECT_EQ(caption(), GetParam().caption);
    // The prefix "Level No:  " is 11 characters with its two spaces, so the win text must be the
    // bare number.
    EXPECT_EQ(manager().GameWinText->text, std::string(GetParam().caption).substr(11));
    // A drawn yard can differ from run to run, so its name is checked only when the case gives
    // one.
    if (*GetParam().yard) {
        EXPECT_EQ(yardName(), GetParam().yard);
    }
    EXPECT_TRUE(errorCodes().empty());
    clearYard();
    frames(2);
    EXPECT_EQ(prefs().getInt("Level"), GetParam().afterWin);
}

// A save of -7 plays as level 0, captioned 1, and its win saves 1. The largest 32-bit value is
// captioned 2147483648, one more than that type can hold, and its win leaves the save at the
// maximum.
INSTANTIATE_TEST_SUITE_P(Saves, DamagedSaveTest,
                         ::testing::Values(SavedCase{"BelowZero", -7, "Level No:  1", "Yard01", 1},
                                           SavedCase{"Largest",
                                                     std::numeric_limits<std::int32_t>::max(),
                                                     "Level No:  2147483648", "",
                                                     std::numeric_limits<std::int32_t>::max()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameManagerTest, HomeTurnsThePortraitScreenToLandscapeWithTheMenuAfterOneAndAHalfSeconds) {
    load(0);
    frames(1);
    manager().LoadMenu();
    // The two waits bracket the delay: at 1.4 seconds the game scene is still up, and at 1.6 the
    // menu has replaced it.
    seconds(1.4);
    EXPECT_EQ(world().scenes().activeSceneName(), "TractorJamGame");
    EXPECT_EQ(world().screen().orientation(), Orientation::Portrait);
    seconds(0.2);
    EXPECT_EQ(world().scenes().activeSceneName(), "Main Menu");
    EXPECT_EQ(world().screen().orientation(), Orientation::Landscape);
}

TEST_F(GameManagerTest, RetryKeepsPortraitAndTheReloadedScenesManagerTakesOver) {
    load(2);
    frames(1);
    // A handle rather than a reference, because it must be comparable after the reload destroys
    // the old manager: it then equals none.
    Handle<GameManager> first = GameManager::Instance;
    manager().RetryLevel();
    frames(2);
    EXPECT_EQ(first, none);
    // Stops the test here if no new manager registered, since the caption below dereferences it.
    ASSERT_NE(GameManager::Instance, none);
    EXPECT_EQ(world().screen().orientation(), Orientation::Portrait);
    EXPECT_EQ(caption(), "Level No:  3");
    EXPECT_EQ(prefs().getInt("Level"), 2) << "leaving before the win saves nothing";
}

}  // namespace
}  // namespace furrow::test
