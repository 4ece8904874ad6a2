// The garage: what the player sees and what is saved while browsing, buying, selecting and
// unlocking tractors by video, the notices' timing, ownership across a restart, and the damaged or
// mistaken data the garage must survive without paying the wrong amount or losing a save.
#include <gmock/gmock.h>

#include <filesystem>
#include <limits>

#include "engine/store/memory_store.h"
#include "engine/store/store.h"
#include "game/frontend/garage_types.h"
#include "tests/game/frontend/garage_fixture.h"

namespace furrow::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Not;

// Adds the checks that many tests share. They take the panel as an argument instead of keeping it,
// because a test that restarts the game has to use them on a second panel.
class GarageTest : public GarageWorld {
protected:
    // The three widgets form one state: an owned tractor shows the select button and hides the
    // lock image and the buy button, and a locked one does the reverse. Checking all three catches
    // a panel that was only partly updated.
    static void expectOwnedLook(const TractorSelection& g, bool owned) {
        EXPECT_EQ(shown(g.selectButton), owned);
        EXPECT_EQ(shown(g.lockedImage), !owned);
        EXPECT_EQ(shown(g.buyButton), !owned);
    }
    // ChangeTractor takes a relative step, so the target index is turned into a difference: from 1
    // to 3 it passes 2. When the tractor is already on show the step is 0. The frame afterwards
    // lets the stand settle before a test counts its copies.
    void browseTo(TractorSelection& g, int index) {
        g.ChangeTractor(index - g.currentTractorIndex);
        frames(1);
    }
    // The order is speed, handling, horsepower, and the expected rows in the tests must keep it.
    static std::vector<float> bars(const TractorSelection& g) {
        return {g.speedSlider->value(), g.handlingSlider->value(), g.horsepowerSlider->value()};
    }
};

TEST_F(GarageTest, OpeningOnAFreshInstallShowsTheFreeFirstTractorAsOwned) {
    TractorSelection& g = open();
    EXPECT_THAT(onStand(g), ElementsAre("Model0"));
    const SceneObject& copy = g.tractorHolder->child(0);
    // The placement goes through float transform arithmetic, so it is compared by distance and not
    // for equality.
    EXPECT_NEAR(glm::distance(copy.transform().position(), glm::vec3(2, 0.25f, 6)), 0.0f, 1e-5f);
    EXPECT_NEAR(copy.transform().eulerAngles().y, 30.0f, 1e-3f);
    EXPECT_TRUE(copy.activeInHierarchy());
    EXPECT_EQ(g.tractorPrice->text, "0");
    EXPECT_EQ(g.tractorName->text, "Tractor A");
    expectOwnedLook(g, true);
    EXPECT_EQ(bars(g), (std::vector<float>{7, 8, 6}));
    EXPECT_EQ(GlobalScript::selectedTractor, 0);
    // The saved index is 0, which alone might not tell a stored value from a default, so the key's
    // presence is checked.
    EXPECT_TRUE(prefs().hasKey("SelectedTractor"));
    EXPECT_TRUE(TractorSelection::Instance == Handle<TractorSelection>(&g));
    EXPECT_TRUE(logs.contains("0current index"));
    EXPECT_TRUE(logs.contains("TractorTemplate index buy"));
    // The garage view: menu camera off, garage camera and prop on.
    EXPECT_FALSE(shown(g.cameraMainmenu));
    EXPECT_TRUE(shown(g.charpai));
    EXPECT_TRUE(shown(MainMenuHandler::Instance->maincameraGarage));
    EXPECT_THAT(world().caughtErrors(), IsEmpty());
}

// A start index, the step passed to ChangeTractor, and the index expected after it.
struct Browse {
    int from, step, to;
};

class BrowseTest : public GarageTest, public ::testing::WithParamInterface<Browse> {};

TEST_P(BrowseTest, StepsWrapToTheOtherEndAndShowThatTractor) {
    const Browse b = GetParam();
    TractorSelection& g = open();
    browseTo(g, b.from);
    // Opening the garage on the free tractor has already written this key. Without the deletion,
    // the check below could not tell whether the step itself wrote it.
    prefs().deleteKey("SelectedTractor");
    g.ChangeTractor(b.step);
    frames(1);
    EXPECT_EQ(g.currentTractorIndex, b.to);
    EXPECT_THAT(onStand(g), ElementsAre("Model" + std::to_string(b.to)));
    EXPECT_EQ(g.tractorPrice->text, std::to_string(g.tractors[b.to].price));
    EXPECT_EQ(GlobalScript::selectedTractor, b.to) << "set even for a locked tractor";
    expectOwnedLook(g, b.to == 0);
    EXPECT_EQ(prefs().hasKey("SelectedTractor"), b.to == 0) << "written only while unlocked";
    // One row for each tractor index, in the order that bars() returns.
    const std::vector<std::vector<float>> stats{{7, 8, 6}, {6, 5, 7}, {6, 7, 8}, {8, 6, 4}};
    EXPECT_EQ(bars(g), stats[b.to]);
}

// A step past an end lands on the opposite end and does not count on from there: 1 + 5 = 6 gives
// 0, where a remainder by 4 would give 2. A step of 0 stays put. The limits of int check that a
// huge step still lands on an end, although 1 plus the largest int does not fit in an int.
INSTANTIATE_TEST_SUITE_P(Garage, BrowseTest,
                         ::testing::Values(Browse{0, -1, 3}, Browse{3, 1, 0}, Browse{1, 1, 2},
                                           Browse{2, -1, 1}, Browse{0, 0, 0}, Browse{1, 5, 0},
                                           Browse{2, -7, 3},
                                           Browse{1, std::numeric_limits<int>::max(), 0},
                                           Browse{1, std::numeric_limits<int>::min(), 3}));

// The steps are called directly because browseTo would run a frame between them. Tractor 1 is put
// on the stand and replaced within the same frame, and its copy must not remain beside that of
// tractor 2.
TEST_F(GarageTest, TwoStepsInOneFrameLeaveOneCopyOnTheStand) {
    TractorSelection& g = open();
    g.ChangeTractor(1);
    g.ChangeTractor(1);
    frames(1);
    EXPECT_THAT(onStand(g), ElementsAre("Model2"));
}

// With five tractors, index 4 has no row of stats. Index 3 is visited first so that the bars hold
// known values, 8, 6 and 4, which must then stay.
TEST_F(GarageTest, ATractorPastTheStatsTableKeepsTheBarsOfTheOneBefore) {
    TractorSelection& g = open(5);
    browseTo(g, 3);
    browseTo(g, 4);
    EXPECT_EQ(bars(g), (std::vector<float>{8, 6, 4}));
    EXPECT_THAT(world().caughtErrors(), IsEmpty());
}

TEST_F(GarageTest, BuyingWithExactlyThePriceLeavesNoCoinsAndOwnsTheTractor) {
    TractorSelection& g = open();
    browseTo(g, 2);
    // The price of tractor 2 is 1200, so this is the lowest balance that can buy it: 1200 - 1200 =
    // 0.
    setCoins(1200);
    g.BuyTractor();
    EXPECT_EQ(pref("Coins"), 0);
    EXPECT_EQ(MainMenuHandler::Instance->mainMenu_Coins->text, "0");
    EXPECT_EQ(MainMenuHandler::Instance->tractorSelection_Coins->text, "0");
    // A purchase leaves three marks in the save: the ownership key by index, the selection, and a
    // key under the tractor's own name.
    EXPECT_EQ(pref("isTractorPurchased2"), 1);
    EXPECT_EQ(pref("SelectedTractor"), 2);
    EXPECT_EQ(pref("Tractor C"), 1);
    EXPECT_TRUE(g.tractors[2].isUnlocked);
    expectOwnedLook(g, true);
    EXPECT_TRUE(logs.contains("buy tractor"));
    EXPECT_FALSE(shown(g.notEnoughCoins));
}

TEST_F(GarageTest, OneCoinTooFewKeepsTheLockAndTheNoticeLastsTwoSecondsFromTheLatestPress) {
    TractorSelection& g = open();
    browseTo(g, 1);
    // One below the price of 500, the highest balance that must be refused.
    setCoins(499);
    g.BuyTractor();
    EXPECT_EQ(pref("Coins"), 499);
    EXPECT_EQ(pref("isTractorPurchased1"), 0);
    // The refusal stores an explicit 0, so the key exists although the tractor is not owned.
    EXPECT_TRUE(prefs().hasKey("isTractorPurchased1"));
    EXPECT_EQ(pref("Tractor B"), 1) << "the name key is written whether or not coins suffice";
    EXPECT_TRUE(logs.contains("no buy tractor"));
    expectOwnedLook(g, false);
    EXPECT_TRUE(shown(g.notEnoughCoins));
    // The first press alone would hide the notice at 2.0 s. The second press comes at 1.0 s and
    // moves the end to 3.0 s, so the notice must still be up at 2.5 s and gone at 3.0 s.
    seconds(1.0);
    g.BuyTractor();  // pressed again: the notice is up for 2 s from here
    seconds(1.5);
    EXPECT_TRUE(shown(g.notEnoughCoins)) << "hidden by the first press's timer";
    seconds(0.5);
    EXPECT_FALSE(shown(g.notEnoughCoins));
    EXPECT_FALSE(g.hidingCoinsNotice());
}

TEST_F(GarageTest, SelectingOpensTheLevelSelectionOverTheGarage) {
    TractorSelection& g = open();
    browseTo(g, 0);
    // A wrong value is planted here so that the 0 expected below can only come from SelectTractor.
    GlobalScript::selectedTractor = 3;
    g.SelectTractor();
    MainMenuHandler& m = *MainMenuHandler::Instance;
    EXPECT_EQ(GlobalScript::selectedTractor, 0);
    EXPECT_TRUE(shown(m.levelSelectionPanel));
    EXPECT_FALSE(shown(m.garage));
    EXPECT_TRUE(g.object().activeSelf()) << "the garage panel stays under the level selection";
}

TEST_F(GarageTest, BackReturnsToTheModeSelectionWithTheMenuCamera) {
    TractorSelection& g = open();
    // Leaving must undo the view that opening set up: the prop and garage camera go off and the
    // menu camera comes back on.
    g.BackButton();
    MainMenuHandler& m = *MainMenuHandler::Instance;
    EXPECT_FALSE(shown(g.charpai));
    EXPECT_TRUE(shown(g.cameraMainmenu));
    EXPECT_FALSE(shown(m.maincameraGarage));
    EXPECT_FALSE(g.object().activeSelf());
    EXPECT_TRUE(shown(m.modeSelectionPanel));
}

TEST_F(GarageTest, ShowingTheGarageAgainKeepsTheTractorOnShow) {
    TractorSelection& g = open();
    browseTo(g, 2);
    g.BackButton();
    // Activating the panel again must neither go back to the first tractor nor put a second copy
    // on the stand.
    g.object().setActive(true);
    frames(1);
    EXPECT_EQ(g.currentTractorIndex, 2);
    EXPECT_THAT(onStand(g), ElementsAre("Model2"));
}

// ---- video unlock ----

struct VideoCase {
    RewardedMode mode;
    bool unlocked;
    bool offerOpen;  // after the answer
    bool notice;
};

class VideoTest : public GarageTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoTest, TheVideoAnswerDecidesTheUnlock) {
    const VideoCase c = GetParam();
    TractorSelection& g = open();
    browseTo(g, 3);
    // A small balance that is not zero, so that a charge and a payment would both be noticed.
    setCoins(10);
    // The second value is the delay of the answer in seconds.
    AdService::Instance().setPolicy({c.mode, 0.0});
    g.OpenTractorOffer();
    g.UnlockTractor();
    EXPECT_THAT(AdService::Instance().requests(), Contains("rewarded"));
    // Long enough for the answer to arrive, yet well inside the two seconds of the notice, which
    // is checked before it can expire.
    seconds(0.25);
    // Comparing two truth values lets the same line demand the key after a reward and its absence
    // after the other answers.
    EXPECT_EQ(pref("isTractorPurchased3") == 1, c.unlocked);
    EXPECT_EQ(pref("Tractor D") == 1, c.unlocked);
    EXPECT_EQ(prefs().hasKey("SelectedTractor") && pref("SelectedTractor") == 3, c.unlocked);
    expectOwnedLook(g, c.unlocked);
    EXPECT_EQ(shown(g.tractorPanl), c.offerOpen);
    EXPECT_EQ(shown(g.AdsNotavl), c.notice);
    EXPECT_EQ(pref("Coins"), 10) << "a video never costs or pays coins";
    seconds(2.0);
    EXPECT_FALSE(shown(g.AdsNotavl));
}

// A reward and a failure both close the offer, and only the failure shows the notice. With None
// the offer stays open and nothing is unlocked.
INSTANTIATE_TEST_SUITE_P(Garage, VideoTest,
                         ::testing::Values(VideoCase{RewardedMode::Reward, true, false, false},
                                           VideoCase{RewardedMode::Fail, false, false, true},
                                           VideoCase{RewardedMode::None, false, true, false}),
                         [](const auto& info) {
                             return std::string(rewardedModeName(info.param.mode));
                         });

TEST_F(GarageTest, TwoFailedVideosKeepTheNoticeUpUntilTwoSecondsAfterTheSecond) {
    TractorSelection& g = open();
    browseTo(g, 1);
    AdService::Instance().setPolicy({RewardedMode::Fail, 0.0});
    g.UnlockTractor();
    seconds(1.0);
    g.UnlockTractor();
    // This is 2.75 s after the first failure, whose own timer would have ended at 2.0 s, and 1.75
    // s after the second. The next half second passes the end at about 3.0 s.
    seconds(1.75);
    EXPECT_TRUE(shown(g.AdsNotavl));
    seconds(0.5);
    EXPECT_FALSE(shown(g.AdsNotavl));
}

TEST_F(GarageTest, TheAnswerActsOnTheTractorOnShowWhenItArrives) {
    TractorSelection& g = open();
    browseTo(g, 1);
    // The answer takes a second, which leaves time to browse on while the request is pending.
    AdService::Instance().setPolicy({RewardedMode::Reward, 1.0});
    g.UnlockTractor();
    browseTo(g, 2);
    seconds(1.5);
    // The unlock uses the index current when the answer arrives, so tractor 2 is unlocked although
    // the video was requested on tractor 1.
    EXPECT_EQ(pref("isTractorPurchased2"), 1);
    EXPECT_EQ(pref("isTractorPurchased1"), 0);
}

// ---- notices cut short by leaving the garage ----

TEST_F(GarageTest, LeavingTheGarageDuringANoticeLeavesNoNoticeUpOnReturn) {
    TractorSelection& g = open();
    browseTo(g, 3);
    g.BuyTractor();
    ASSERT_TRUE(shown(g.notEnoughCoins));
    g.BackButton();
    // Longer than the notice's two seconds, and spent entirely while the panel is hidden.
    seconds(3.0);
    g.object().setActive(true);
    frames(1);
    EXPECT_FALSE(shown(g.notEnoughCoins));
}

TEST_F(GarageTest, AFailedVideoArrivingWhileTheGarageIsHiddenClosesTheOfferQuietly) {
    TractorSelection& g = open();
    browseTo(g, 3);
    AdService::Instance().setPolicy({RewardedMode::Fail, 1.0});
    g.OpenTractorOffer();
    g.UnlockTractor();
    g.BackButton();
    // The answer is due after 1.0 s, when the panel is already inactive. It must still close the
    // offer, without raising an error or leaving a notice for the next visit.
    seconds(1.5);
    EXPECT_FALSE(shown(g.tractorPanl));
    EXPECT_THAT(errorCodes(), IsEmpty());
    g.object().setActive(true);
    frames(1);
    EXPECT_FALSE(shown(g.AdsNotavl));
}

// ---- saves ----

TEST_F(GarageTest, ABoughtTractorIsStillOwnedAfterARestart) {
    // The process id keeps test processes running at the same time out of each other's saves.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("furrow_garage_" + std::to_string(getpid())))
            .string();
    // Clears what an earlier, interrupted run with the same process id may have left.
    std::filesystem::remove_all(dir);
    setPrefs(openStore(dir));
    {
        // The reference is confined to this block because the panel does not survive the restart
        // below.
        TractorSelection& g = open();
        browseTo(g, 2);
        setCoins(5000);
        g.BuyTractor();
        ASSERT_EQ(pref("isTractorPurchased2"), 1);
    }
    restart();
    // Opening the store again from the same directory makes the checks below depend on what
    // reached the disk.
    setPrefs(openStore(dir));
    TractorSelection& g = open();
    EXPECT_FALSE(g.tractors[2].isUnlocked) << "the in-memory mark does not outlive the visit";
    // Ownership is read from the save when the tractor comes on show, which is why the mark above
    // is still false.
    browseTo(g, 2);
    expectOwnedLook(g, true);
    // 5000 - 1200 = 3800, so the restart neither refunds nor repeats the charge.
    EXPECT_EQ(pref("Coins"), 3800);
    browseTo(g, 1);
    expectOwnedLook(g, false);
    // The store is replaced before its directory is deleted, so that it is no longer in use when
    // its files go.
    setPrefs(std::make_unique<MemoryStore>());
    std::filesystem::remove_all(dir);
}

TEST_F(GarageTest, AnOwnedTractorIsNeverChargedAgainNorTakenBackByAFailedPurchase) {
    TractorSelection& g = open();
    // Written straight to the save, so ownership comes from the key and not from a purchase made
    // in this visit.
    prefs().setInt("isTractorPurchased2", 1);
    browseTo(g, 2);
    // Against the price of 1200, a balance of 100 would take the refusal path, which stores 0 for
    // an unowned tractor, and 5000 would take the paying path. Both must leave an owned tractor
    // alone.
    for (int coins : {100, 5000}) {
        setCoins(coins);
        g.BuyTractor();
        EXPECT_EQ(pref("Coins"), coins);
        EXPECT_EQ(pref("isTractorPurchased2"), 1);
        expectOwnedLook(g, true);
        EXPECT_FALSE(shown(g.notEnoughCoins));
    }
}

TEST_F(GarageTest, ADamagedOwnershipValueShowsTheTractorAsNotBought) {
    TractorSelection& g = open();
    // Only the value 1 counts as bought; any other number leaves the tractor locked.
    prefs().setInt("isTractorPurchased1", 7);
    browseTo(g, 0);  // owned look on show before
    browseTo(g, 1);
    expectOwnedLook(g, false);
    EXPECT_TRUE(logs.contains("TractorTemplate index not buy"));
}

TEST_F(GarageTest, ATractorNamedAfterAGameKeyNeverOverwritesThatKey) {
    // build() leaves the panel inactive, so the name can be changed before the garage first runs
    // with it.
    TractorSelection& g = build();
    g.tractors[1].name = "Coins";
    EXPECT_THAT(needsOf(g), Contains(Field(&NeedIssue::field, "tractors[1].name")));
    g.object().setActive(true);
    browseTo(g, 1);
    setCoins(800);
    g.BuyTractor();
    // 800 - 500 = 300. Had the name key been written as for other tractors, the balance would have
    // become 1.
    EXPECT_EQ(pref("Coins"), 300) << "the purchase is charged once and the key kept";
    EXPECT_THAT(errorCodes(), Contains(garage_errc::kReservedName));
}

TEST(GarageNamesTest, OnlyNamesThatCannotCollideWithTheGameKeysAreUsable) {
    // The comparison is exact and case matters, so "coins" and "Level 2 Hauler" pass below. The
    // ownership keys are refused by their prefix, with or without an index, and an empty name is
    // refused too.
    for (const char* bad : {"", "Coins", "CargoLevels", "SelectedTractor", "Level", "bgMusic",
                            "isTractorPurchased", "isTractorPurchased3"})
        EXPECT_FALSE(isGarageNameUsable(bad)) << bad;
    for (const char* good : {"Red Rooster", "coins", "Level 2 Hauler", "Tractor A"})
        EXPECT_TRUE(isGarageNameUsable(good)) << good;
}

TEST_F(GarageTest, TheValidatorReportsListsOfDifferentLengthsAndBadPrices) {
    TractorSelection& g = build();
    g.TractorModels.pop_back();
    g.tractors[2].price = -100;
    // Of two equal names, the one with the higher index is reported.
    g.tractors[3].name = g.tractors[1].name;
    std::vector<std::string> fields;
    for (const NeedIssue& i : needsOf(g)) fields.push_back(i.field);
    EXPECT_THAT(fields, Contains("TractorModels"));
    EXPECT_THAT(fields, Contains("tractors[2].price"));
    EXPECT_THAT(fields, Contains("tractors[3].name"));
}

TEST_F(GarageTest, APanelPlacedInASceneMustBeWiredToTheStandTheCameraAndTheProp) {
    TractorSelection& g = build();
    EXPECT_THAT(needsOf(g), IsEmpty()) << "complete";
    g.tractorHolder = none;
    g.cameraMainmenu = none;
    g.TractorModels.clear();
    EXPECT_THAT(needsOf(g), IsEmpty()) << "the panel's own prefab, checked alone, cannot know them";
    // Having a parent is what marks the panel as placed in a scene; from then on the same three
    // gaps are reported.
    g.object().setParent(&world().createObject("Canvas"));
    std::vector<std::string> fields;
    for (const NeedIssue& i : needsOf(g)) fields.push_back(i.field);
    // An exact set, so a further complaint would fail the test as well.
    EXPECT_THAT(fields, ::testing::UnorderedElementsAre("tractorHolder", "cameraMainmenu",
                                                        "TractorModels"));
}

}  // namespace
}  // namespace furrow::test
