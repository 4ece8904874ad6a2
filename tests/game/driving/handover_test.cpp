// The cutscene hand-overs: each switches its cutscene off and its follow-up on, gives the chase
// camera and the controls back, and (for the later two) requests the static interstitial behind a
// black cover a second later; the skip button's interstitial behind the second cover.
#include <gmock/gmock.h>

#include "driving_fixture.h"

namespace furrow::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Calls the controller's hand-over methods directly and moves game time on with run, to separate
// what changes within the call from what waits about a second. Every test loads a cargo level with
// play before it touches the controller. Where ad requests matter, requestMark is taken just
// before the calls, so requestsFrom leaves out whatever loading the level asked for. One-second
// waits are bracketed: nothing has happened at 0.9 s, and everything has at 1.1 s.
class HandOverTest : public DrivingGame {
protected:
    std::vector<bool> cutscenes() const {
        std::vector<bool> out;
        for (const Handle<SceneObject>& c : g().CutseenOne) out.push_back(c->activeSelf());
        return out;
    }
};

TEST_F(HandOverTest, TheIntroHandsOverAfterOneSecondAndShowsTheWaitingObjectives) {
    play(kModeCargo, 0);
    GamePlayHandler& h = g();
    g().offCutSeen();
    // offCutSeen switches nothing within the call: at 0.9 s the first cutscene is still on and the
    // canvas still hidden, and by 1.1 s the whole hand-over has happened.
    run(0.9);
    EXPECT_TRUE(shown(h.CutseenOne[0]));
    EXPECT_FALSE(shown(h.CutseenOne[1]));
    EXPECT_FALSE(shown(h.gameCanvas));
    run(0.2);
    EXPECT_FALSE(shown(h.CutseenOne[0]));
    EXPECT_TRUE(shown(h.CutseenOne[1]));
    EXPECT_TRUE(shown(h.rcc_Camera));
    EXPECT_TRUE(shown(h.RccKaCanvas));
    EXPECT_TRUE(shown(h.gameCanvas));
    EXPECT_TRUE(objectivesPanel().activeInHierarchy());
    EXPECT_TRUE(page(0).child(0).activeInHierarchy());
    EXPECT_FALSE(vehicle(0).requireComponent<VehicleController>().canControl)
        << "the tractor waits for the OK button";
}

TEST_F(HandOverTest, TheTrailerCutsceneHandsOverAtOnceAndTheStaticInterstitialFollows) {
    play(kModeCargo, 0);
    GamePlayHandler& h = g();
    // Sets the opposite of what miniOff must leave behind, so the checks below can't pass on the
    // level's starting state.
    h.CutseenOne[4]->setActive(true);
    h.tralaOne->setActive(false);
    h.blackimg->setActive(false);
    std::size_t mark = requestMark();
    h.miniOff();
    EXPECT_TRUE(shown(h.blackimg));
    EXPECT_FALSE(shown(h.CutseenOne[4]));
    EXPECT_TRUE(shown(h.CutseenOne[5]));
    EXPECT_TRUE(shown(h.rcc_Camera));
    EXPECT_TRUE(objectivesPanel().activeSelf());
    EXPECT_TRUE(shown(h.RccKaCanvas));
    EXPECT_TRUE(shown(h.tralaOne));
    // The scene changes are checked before any frame runs; only the request and the cover's
    // removal wait.
    EXPECT_THAT(requestsFrom(mark), IsEmpty());
    run(0.9);
    EXPECT_TRUE(shown(h.blackimg));
    run(0.2);
    EXPECT_FALSE(shown(h.blackimg));
    EXPECT_THAT(requestsFrom(mark), ElementsAre("static_interstitial"));
}

TEST_F(HandOverTest, EachRepeatedHandOverRequestsTheStaticInterstitialAgain) {
    play(kModeCargo, 0);
    std::size_t mark = requestMark();
    // The three calls share one second, yet each keeps its own pending request: a later call
    // neither replaces nor cancels an earlier one.
    g().miniOff();
    g().miniOff();
    g().cutseentwo();
    run(1.1);
    EXPECT_THAT(requestsFrom(mark),
                ElementsAre("static_interstitial", "static_interstitial", "static_interstitial"));
}

TEST_F(HandOverTest, TheAttachCutsceneHandsOverAndLeavesTheObjectivesToTheLevelScripts) {
    play(kModeCargo, 1);
    GamePlayHandler& h = g();
    // Closes the objectives first, so the last check would catch cutseentwo opening them again.
    g().Ok_Objectives();
    h.CutseenOne[8]->setActive(true);
    h.rcc_Camera->setActive(false);
    h.RccKaCanvas->setActive(false);
    h.tralaTwo->setActive(false);
    h.cutseentwo();
    EXPECT_TRUE(shown(h.blackimg));
    EXPECT_FALSE(shown(h.CutseenOne[8]));
    EXPECT_TRUE(shown(h.CutseenOne[9]));
    EXPECT_TRUE(shown(h.RccKaCanvas));
    EXPECT_TRUE(shown(h.rcc_Camera));
    EXPECT_TRUE(shown(h.tralaTwo));
    EXPECT_FALSE(objectivesPanel().activeSelf());
}

TEST_F(HandOverTest, SkipShowsTheSecondCoverForASecondThenAnInterstitial) {
    play(kModeCargo, 0);
    // A copy of the flags, compared at the end to show that skipping switches no cutscene itself.
    const std::vector<bool> before = cutscenes();
    std::size_t mark = requestMark();
    g().adsshowonskip();
    EXPECT_TRUE(shown(g().blackimg1));
    run(0.9);
    EXPECT_TRUE(shown(g().blackimg1));
    EXPECT_THAT(requestsFrom(mark), IsEmpty());
    run(0.2);
    EXPECT_FALSE(shown(g().blackimg1));
    EXPECT_THAT(requestsFrom(mark), ElementsAre("interstitial"));
    EXPECT_EQ(cutscenes(), before);
}

TEST_F(HandOverTest, SkipAndHandOverCoversRunSideBySide) {
    play(kModeCargo, 0);
    std::size_t mark = requestMark();
    g().adsshowonskip();
    // Skip's cover is due off at 1.0 s and miniOff's, started at 0.5 s, at 1.5 s. The check at 1.1
    // s falls between them, and at 1.6 s both are over.
    run(0.5);
    g().miniOff();
    run(0.6);
    EXPECT_FALSE(shown(g().blackimg1));
    EXPECT_TRUE(shown(g().blackimg));
    run(0.5);
    EXPECT_FALSE(shown(g().blackimg));
    EXPECT_THAT(requestsFrom(mark), ElementsAre("interstitial", "static_interstitial"));
}

}  // namespace
}  // namespace furrow::test
