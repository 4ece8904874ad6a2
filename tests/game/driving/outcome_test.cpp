// The end of a level and the in-game menus: what a won level pays and opens, the level-complete
// panel's next, restart and home with their waits (a second tap goes nowhere, the last level has
// no next), and the pause menu with the time scale.
#include <gmock/gmock.h>

#include "driving_fixture.h"

namespace furrow::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Plays a cargo level to its end, or pauses it, and reads back what the controller leaves behind:
// saved values, advertisement requests, visible panels, the selected level and the scenes loaded.
// A win takes three calls in order: start the level, close its objectives, complete it. Scene
// loads gather in the list `loads`, whose first entry is the one that started the level, so most
// checks look past it. Timed exits are tested from both sides, running to just short of the wait
// and then just beyond it.
class OutcomeTest : public DrivingGame {
protected:
    // Plays `level` of the cargo mode, drives off and wins it.
    void win(int level) {
        play(kModeCargo, level);
        g().Ok_Objectives();
        g().LevelComplete();
    }
    // Needs at least one recorded load, the one that started the level; the test that clears
    // `loads` therefore reads the list directly.
    std::vector<std::string> loadsAfterStart() const { return {loads.begin() + 1, loads.end()}; }
};

// ---- a won level ----

struct PayCase {
    int level;
    // The pref rises by one when the won level has reached it, and stays as it is when the level
    // lies below it.
    int cargoLevelsBefore;
    int cargoLevelsAfter;
    // Expected to be 1 once level 4, the last of the five, is won.
    int jeepMode;
};

// GoogleTest finds this overload by argument type and prints it for a failing parameter, in place
// of the struct's raw bytes.
void PrintTo(const PayCase& c, std::ostream* os) {
    *os << "level " << c.level << " with CargoLevels " << c.cargoLevelsBefore;
}

class LevelCompleteTest : public OutcomeTest, public ::testing::WithParamInterface<PayCase> {};

TEST_P(LevelCompleteTest, AWinPaysAHundredCoinsAndOpensTheNextLevelOnlyFromTheFrontier) {
    const PayCase& c = GetParam();
    prefs().setInt(keys::kCargoLevels, c.cargoLevelsBefore);
    // Starting from 250 tells adding 100 from storing 100.
    prefs().setInt(keys::kCoins, 250);
    win(c.level);
    EXPECT_EQ(pref(keys::kCargoLevels), c.cargoLevelsAfter);
    EXPECT_EQ(pref(keys::kCoins), 350);
    EXPECT_EQ(pref(keys::kJeepMode), c.jeepMode);
}

// Level 2 with CargoLevels 4 is a replay, so 4 stays. Level 1 with 0 is ahead of the pref, which
// still moves by a single step, to 1 and not to 2. Level 4 sets JeepMode both at the frontier and
// on a replay with 9.
INSTANTIATE_TEST_SUITE_P(Levels, LevelCompleteTest,
                         ::testing::Values(PayCase{0, 0, 1, 0}, PayCase{2, 4, 4, 0},
                                           PayCase{3, 3, 4, 0}, PayCase{4, 4, 5, 1},
                                           PayCase{4, 9, 9, 1}, PayCase{1, 0, 1, 0}));

TEST_F(OutcomeTest, AWinShowsThePanelWithAnInterstitialAndTheMenuBanners) {
    play(kModeCargo, 1);
    g().Ok_Objectives();
    // The jingle is started and the music stopped first, so the sound checks below can pass only
    // if LevelComplete() reverses both.
    g().winnSound->play();
    g().bgAudio->stop();
    std::size_t mark = requestMark();
    g().LevelComplete();

    EXPECT_THAT(requestsFrom(mark),
                ElementsAre("hide_all_banners", "interstitial", "show_banner 0", "show_banner 2"));
    EXPECT_EQ(AdService::Instance().bannersShowing(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(shown(g().levelCompletePanel));
    EXPECT_FALSE(shown(g().RccKaCanvas));
    EXPECT_FALSE(g().winnSound->isPlaying());
    EXPECT_TRUE(g().bgAudio->isPlaying());
    EXPECT_TRUE(levelButton("Next").activeSelf());
    EXPECT_EQ(world().time().timeScale, 1.0);
}

TEST_F(OutcomeTest, AFailedLevelOnlyShowsItsPanel) {
    play(kModeCargo, 2);
    std::size_t mark = requestMark();
    g().LevelFailed();
    EXPECT_TRUE(shown(g().levelFailedPanel));
    // Unlike a win, a failure leaves the driving controls on screen.
    EXPECT_TRUE(shown(g().RccKaCanvas));
    EXPECT_THAT(requestsFrom(mark), IsEmpty());
    EXPECT_EQ(pref(keys::kCoins), 0);
}

// ---- the level-complete panel ----

TEST_F(OutcomeTest, NextLoadsTheNextLevelHalfASecondLaterAndItsSetUpClearsTheMenuFlag) {
    win(1);
    std::size_t mark = requestMark();
    g().FSlider->setValue(0.7f);
    g().NextButton();

    EXPECT_THAT(requestsFrom(mark), ElementsAre("hide_all_banners", "show_banner 0"));
    EXPECT_EQ(GlobalScript::selectedLevel, 2);
    // The flag goes up at the press and must last until the next scene's cargo set-up reads and
    // clears it, hence the second look at 0.45 s.
    EXPECT_EQ(pref(keys::kCargoNext), 1);
    EXPECT_FLOAT_EQ(g().FSlider->value(), 0.2f);
    // 0.45 s and then 0.45 + 0.1 = 0.55 s enclose the half-second wait.
    run(0.45);
    EXPECT_THAT(loadsAfterStart(), IsEmpty());
    EXPECT_EQ(pref(keys::kCargoNext), 1);
    run(0.1);
    EXPECT_THAT(loadsAfterStart(), ElementsAre(scene_names::kGameplay));
    EXPECT_EQ(pref(keys::kCargoNext), 0) << "the next scene's cargo set-up has run";
    EXPECT_TRUE(g().cargoLevels[2].LevelObj->activeSelf());
    EXPECT_FALSE(g().cargoLevels[1].LevelObj->activeSelf());
    EXPECT_TRUE(page(2).activeSelf());
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(OutcomeTest, HomeRaisesTheLevelAndOpensTheMenuTwoSecondsLater) {
    win(2);
    g().Home_LvlComplete();
    // The level goes from 2 to 3 at the press, not when the menu loads.
    EXPECT_EQ(GlobalScript::selectedLevel, 3);
    EXPECT_TRUE(shown(g().LoadingAds));
    run(1.9);
    EXPECT_THAT(loadsAfterStart(), IsEmpty());
    run(0.2);
    EXPECT_THAT(loadsAfterStart(), ElementsAre(scene_names::kMainMenu));
    EXPECT_EQ(pref(keys::kCargoNext), 0) << "the menu opens on its main panel";
    EXPECT_EQ(GlobalScript::selectedLevel, 3);
}

TEST_F(OutcomeTest, RestartPlaysTheSameLevelAgainAndPaysAgain) {
    win(2);
    std::size_t mark = requestMark();
    g().Restart_LvlComplete();
    EXPECT_THAT(requestsFrom(mark), IsEmpty());
    // The first frame performs the load; the second lets the new scene set itself up before it is
    // read.
    frame();
    EXPECT_THAT(loadsAfterStart(), ElementsAre(scene_names::kGameplay));
    frame();
    EXPECT_EQ(GlobalScript::selectedLevel, 2);
    EXPECT_TRUE(g().cargoLevels[2].LevelObj->activeSelf());
    g().LevelComplete();
    // 100 from win() and 100 from the replay.
    EXPECT_EQ(pref(keys::kCoins), 200);
}

TEST_F(OutcomeTest, OnlyTheFirstLevelCompleteButtonPressCounts) {
    struct Case {
        const char* first;
        std::vector<const char*> then;
        int level;
        const char* loaded;
        double after;
    };
    // Next and Home raise level 1 to 2 once; a second press that counted would give 3 or load
    // another scene. Restart keeps level 1.
    const Case cases[] = {
        {"Next", {"Next", "Next"}, 2, scene_names::kGameplay, 0.5},
        {"Next", {"Home", "Restart"}, 2, scene_names::kGameplay, 0.5},
        {"Home", {"Home", "Next"}, 2, scene_names::kMainMenu, 2.0},
        {"Restart", {"Next", "Home"}, 1, scene_names::kGameplay, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " first");
        loads.clear();
        win(1);
        loads.clear();
        // Pressed through the Button component, so the wiring to the controller is tested along
        // with the method.
        levelButton(c.first).requireComponent<Button>().press();
        for (const char* name : c.then) levelButton(name).requireComponent<Button>().press();
        EXPECT_EQ(GlobalScript::selectedLevel, c.level);
        EXPECT_TRUE(g().leaving());
        run(c.after + 0.1);
        EXPECT_THAT(loads, ElementsAre(c.loaded));
        // Longer than the longest wait, 2.0 s, so a load queued by a later press would have shown
        // up by now.
        run(2.5);
        EXPECT_EQ(loads.size(), 1u) << "one way out, one load";
    }
}

TEST_F(OutcomeTest, TheLastLevelOffersNoNextAndHomeKeepsTheLevel) {
    win(4);
    EXPECT_FALSE(levelButton("Next").activeSelf());
    EXPECT_TRUE(levelButton("Restart").activeSelf());
    EXPECT_TRUE(levelButton("Home").activeSelf());
    g().Home_LvlComplete();
    EXPECT_EQ(GlobalScript::selectedLevel, 4);
    run(2.1);
    EXPECT_THAT(loadsAfterStart(), ElementsAre(scene_names::kMainMenu));
}

TEST_F(OutcomeTest, NextCalledOnTheLastLevelLeadsToTheLevelSelection) {
    win(4);
    // The button is hidden on this level, so the method is called directly. The menu loads instead
    // of a driving scene, no cargo set-up runs, and the flag is still 1 when the menu opens.
    g().NextButton();
    EXPECT_EQ(GlobalScript::selectedLevel, 4);
    EXPECT_EQ(pref(keys::kCargoNext), 1);
    run(0.6);
    EXPECT_THAT(loadsAfterStart(), ElementsAre(scene_names::kMainMenu));
    EXPECT_EQ(pref(keys::kCargoNext), 1) << "the menu opens on its level selection";
}

TEST_F(OutcomeTest, ALevelListOfTwoEndsAfterItsSecondLevel) {
    options.levels = 2;
    win(0);
    EXPECT_TRUE(levelButton("Next").activeSelf());
    g().NextButton();
    run(0.6);
    // An assertion, because the steps below make sense only once level 1 is the one running.
    ASSERT_EQ(GlobalScript::selectedLevel, 1);
    g().Ok_Objectives();
    g().LevelComplete();
    EXPECT_FALSE(levelButton("Next").activeSelf());
}

// ---- the pause menu ----

TEST_F(OutcomeTest, PauseShowsTheMenuWithTheLeverAtNeutralAndResumeGivesTheControlsBack) {
    play(kModeCargo, 1);
    g().FSlider->setValue(0.8f);
    std::size_t mark = requestMark();
    g().PauseButton();
    EXPECT_TRUE(shown(g().LoadingAds));
    EXPECT_THAT(requestsFrom(mark),
                ElementsAre("hide_all_banners", "show_banner 0", "show_banner 2"));
    EXPECT_FLOAT_EQ(g().FSlider->value(), 0.2f);
    EXPECT_FALSE(shown(g().RccKaCanvas));
    EXPECT_TRUE(shown(g().pausePanel));
    // Opening the menu does not itself stop game time.
    EXPECT_EQ(world().time().timeScale, 1.0);

    world().setTimeScale(0.0);  // a full-screen advertisement holds the game
    g().ResumeButton();
    EXPECT_EQ(world().time().timeScale, 1.0);
    EXPECT_TRUE(shown(g().RccKaCanvas));
    EXPECT_FALSE(shown(g().pausePanel));
    EXPECT_EQ(AdService::Instance().bannersShowing(), std::vector<int>{1});
    EXPECT_FLOAT_EQ(g().FSlider->value(), 0.2f);
}

TEST_F(OutcomeTest, RestartFromThePauseMenuRunsTimeAgainAndReloadsTheSameLevel) {
    play(kModeCargo, 3, 2);
    g().PauseButton();
    world().setTimeScale(0.0);
    g().RestartButton();
    EXPECT_EQ(world().time().timeScale, 1.0);
    EXPECT_EQ(AdService::Instance().bannersShowing(), std::vector<int>{1});
    frames(2);
    EXPECT_THAT(loadsAfterStart(), ElementsAre(scene_names::kGameplay));
    EXPECT_EQ(GlobalScript::selectedLevel, 3);
    EXPECT_EQ(GlobalScript::selectedTractor, 2);
    EXPECT_TRUE(vehicle(2).activeSelf());
    EXPECT_FALSE(shown(g().pausePanel));
}

TEST_F(OutcomeTest, HomeFromThePauseMenuStopsReactingAndLoadsTheMenuTwoGameSecondsLater) {
    play(kModeCargo, 2);
    g().PauseButton();
    Button& home = *g().homebutn;
    home.press();
    EXPECT_FALSE(home.interactable);
    EXPECT_TRUE(shown(g().LoadingAds));
    home.press();
    EXPECT_TRUE(g().isInvoking("homewait"));

    // Game time adds up to 1.0 + 0 + 0.9 = 1.9 s, short of the two-second wait although 5 s passed
    // at time scale 0; the last 0.2 s makes it 2.1.
    run(1.0);
    world().setTimeScale(0.0);  // an advertisement: game time stands still
    run(5.0);
    EXPECT_THAT(loadsAfterStart(), IsEmpty());
    world().setTimeScale(1.0);
    run(0.9);
    EXPECT_THAT(loadsAfterStart(), IsEmpty());
    run(0.2);
    EXPECT_THAT(loadsAfterStart(), ElementsAre(scene_names::kMainMenu));
    // Leaving by the pause menu does not raise the level, as Home after a win does.
    EXPECT_EQ(GlobalScript::selectedLevel, 2);
}

}  // namespace
}  // namespace furrow::test
