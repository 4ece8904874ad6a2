// The local ad service: rewarded answers under each policy, request records, banners and cards.
#include "services/ads/ad_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/core_types.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/ads/ads_types.h"

namespace furrow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A garage-like offer: counts the answers it gets and the frame they came in.
class VideoOffer : public Behaviour {
public:
    int rewards = 0, fails = 0;
    // Stays -1 until the first answer, which lets PolicyCase use -1 for "never answered".
    std::int64_t answeredFrame = -1;
    bool requestInUpdate = false;
    bool askAgainOnReward = false;

    void Reward() {
        ++rewards;
        answeredFrame = time().frameCount;
        // The flag is cleared before asking, so the second reward does not ask again and start an
        // endless chain of one video per frame.
        if (askAgainOnReward) {
            askAgainOnReward = false;
            ask();
        }
    }
    void Fail() {
        ++fails;
        answeredFrame = time().frameCount;
    }
    void ask() {
        // Passing the offer itself as the owner ties the answer to its life: once the object is
        // destroyed, neither member function may be called.
        AdService::Instance().showRewardedVideo(*this, &VideoOffer::Reward, &VideoOffer::Fail);
    }
    void update() override {
        // One request per time the flag is set. The check after it relies on this offer having had
        // no earlier answer, since the two counts are never set back to zero.
        if (!requestInUpdate) return;
        requestInUpdate = false;
        ask();
        EXPECT_EQ(rewards + fails, 0) << "an answer arrived inside the request";
    }
};

// The service is one instance for the whole process, so it is reset on both sides of every test to
// keep policy, requests and pending answers from leaking into the next one.
class AdServiceTest : public ::testing::Test {
protected:
    AdServiceTest() {
        // The registry outlives each fixture, so the types are registered by the first test only
        // and found there by the rest.
        static bool registered = false;
        if (!registered) {
            registerCoreTypes(registry());
            registerAdsTypes(registry());
            registry().component<VideoOffer>("TestVideoOffer");
            registered = true;
        }
        ads().reset();
    }
    // A destructor's body runs before the members are destroyed, so the reset happens while the
    // World and the log capture still exist.
    ~AdServiceTest() override { ads().reset(); }

    static AdService& ads() { return AdService::Instance(); }

    VideoOffer& offer() {
        SceneObject& o = world->createObject("Garage");
        VideoOffer& v = o.addComponent<VideoOffer>();
        world->wake(o);
        return v;
    }
    // 0.125 has an exact binary form, so summed frame times carry no rounding error and a delay
    // falls due in a predictable frame: four frames make exactly 0.5 s.
    void run(int frames, double dt = 0.125) {
        for (int i = 0; i < frames; ++i) world->step(dt);
    }

    LogCapture logs;
    // Held by pointer so that a test can end the World and start another. Declared after the log
    // capture, it is destroyed first.
    std::unique_ptr<World> world = std::make_unique<World>();
};

// ---- rewarded answers ----

TEST_F(AdServiceTest, ARewardedVideoAnswersExactlyOnceOnTheNextFrameAndNeverInsideTheCall) {
    int rewards = 0, fails = 0;
    ads().showRewardedVideo([&] { ++rewards; }, [&] { ++fails; });
    EXPECT_EQ(rewards + fails, 0);
    EXPECT_EQ(ads().pendingRewarded(), 1);

    run(1);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(fails, 0);
    // Twenty more frames would reveal a request that stayed queued and was answered again.
    run(20);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(ads().pendingRewarded(), 0);
}

TEST_F(AdServiceTest, ARequestMadeDuringAFrameIsAnsweredAtTheStartOfTheNextOne) {
    VideoOffer& v = offer();
    // The offer asks from its update in frame 1, after that frame's answers were due, so the
    // reward must arrive with a frame count of 2.
    v.requestInUpdate = true;
    run(1);
    EXPECT_EQ(v.rewards, 0);
    run(1);
    EXPECT_EQ(v.rewards, 1);
    EXPECT_EQ(v.answeredFrame, 2);
}

struct PolicyCase {
    const char* name;
    RewardedMode mode;
    double delay;
    int rewards, fails;
    std::int64_t answerFrame;  // -1: never
};

class RewardedPolicyTest : public AdServiceTest,
                           public ::testing::WithParamInterface<PolicyCase> {};

// Frames are 0.125 s, so a delay of 0.5 s is due exactly in frame 4.
TEST_P(RewardedPolicyTest, AnswersAsThePolicySaysWhenTheDelayHasPassed) {
    const PolicyCase& c = GetParam();
    // The policy must be set before the offer asks, because a request keeps the one it was made
    // under.
    ads().setPolicy({c.mode, c.delay});
    VideoOffer& v = offer();
    v.ask();
    // Forty frames are 5 s, well past the longest delay in the table, so a late, repeated or
    // unwanted answer would show in the counts.
    run(40);
    EXPECT_EQ(v.rewards, c.rewards);
    EXPECT_EQ(v.fails, c.fails);
    EXPECT_EQ(v.answeredFrame, c.answerFrame);
}

// A zero delay still means frame 1, never the call itself. Two seconds at 0.125 s a frame are 16
// frames, hence answer frame 16.
INSTANTIATE_TEST_SUITE_P(
    Policies, RewardedPolicyTest,
    ::testing::Values(PolicyCase{"RewardNextFrame", RewardedMode::Reward, 0.0, 1, 0, 1},
                      PolicyCase{"FailNextFrame", RewardedMode::Fail, 0.0, 0, 1, 1},
                      PolicyCase{"RewardAfterHalfASecond", RewardedMode::Reward, 0.5, 1, 0, 4},
                      PolicyCase{"FailAfterTwoSeconds", RewardedMode::Fail, 2.0, 0, 1, 16},
                      PolicyCase{"NoneNeverAnswers", RewardedMode::None, 0.0, 0, 0, -1},
                      PolicyCase{"NoneIgnoresItsDelay", RewardedMode::None, 0.25, 0, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdServiceTest, TheDelayCountsGameTimeSoAStoppedClockHoldsTheAnswer) {
    ads().setPolicy({RewardedMode::Reward, 0.5});
    VideoOffer& v = offer();
    v.ask();
    world->setTimeScale(0.0);
    // A hundred frames at time scale 0 add no game time, so the 0.5 s delay is still whole
    // afterwards and takes four frames at normal speed.
    run(100);
    EXPECT_EQ(v.rewards, 0);
    world->setTimeScale(1.0);
    run(4);
    EXPECT_EQ(v.rewards, 1);
}

TEST_F(AdServiceTest, EachRequestKeepsThePolicyInForceWhenItWasMade) {
    VideoOffer& v = offer();
    v.ask();
    // The first request was made under the default reward policy and the second under this one, so
    // a single frame must bring one reward and one fail.
    ads().setPolicy({RewardedMode::Fail, 0.0});
    v.ask();
    run(1);
    EXPECT_EQ(v.rewards, 1);
    EXPECT_EQ(v.fails, 1);
}

TEST_F(AdServiceTest, ARewardActionMayAskForAnotherVideoWhichAnswersOnTheFollowingFrame) {
    VideoOffer& v = offer();
    v.askAgainOnReward = true;
    v.ask();
    // The new request is queued while answers are being delivered. It must not be picked up in
    // that same pass, or both rewards would arrive in frame 1.
    run(1);
    EXPECT_EQ(v.rewards, 1);
    run(1);
    EXPECT_EQ(v.rewards, 2);
    EXPECT_EQ(v.answeredFrame, 2);
}

TEST_F(AdServiceTest, PumpingAgainInTheSameFrameDeliversNothingTwice) {
    int rewards = 0;
    ads().showRewardedVideo([&] { ++rewards; }, [] {});
    run(1);
    // The World has not stepped since the last delivery, so these calls still belong to the frame
    // already handled.
    ads().pump(*world);
    ads().pump(*world);
    EXPECT_EQ(rewards, 1);
}

// ---- answers that outlive their owner or World ----

TEST_F(AdServiceTest, AnAnswerForADestroyedOwnerIsDroppedQuietly) {
    ads().setPolicy({RewardedMode::Reward, 0.25});
    VideoOffer& v = offer();
    v.ask();
    int unboundCalls = 0;
    // These actions use nothing of the offer; naming it as owner is what makes them lapse with it.
    ads().showRewardedVideo(
        v, [&] { ++unboundCalls; }, [&] { ++unboundCalls; });
    // The delay of 0.25 s needs two frames and none has run, so both requests are still waiting
    // when their owner goes.
    world->destroy(v.object());
    run(10);
    EXPECT_EQ(unboundCalls, 0);
    EXPECT_EQ(ads().pendingRewarded(), 0);
    EXPECT_TRUE(world->caughtErrors().empty());
}

TEST_F(AdServiceTest, AnAnswerWhoseWorldEndedIsNeverDeliveredToTheNextWorld) {
    int calls = 0;
    ads().setPolicy({RewardedMode::Reward, 1.0});
    ads().showRewardedVideo([&] { ++calls; }, [&] { ++calls; });
    // Ending the World must empty the queue at once, before another World exists that could pump
    // it.
    world.reset();
    EXPECT_EQ(ads().pendingRewarded(), 0);
    world = std::make_unique<World>();
    // Twenty frames are 2.5 s, enough for the 1 s delay to have run out had the request survived.
    run(20);
    EXPECT_EQ(calls, 0);
}

TEST_F(AdServiceTest, AFailingActionIsCaughtByTheErrorBoundaryAndTheGameGoesOn) {
    VideoOffer& v = offer();
    ads().showRewardedVideo(
        v, [] { throw SceneError(errc::kMissingChild, "child 3 missing"); }, [] {});
    // The action throws in the first frame; the second shows that stepping goes on and that the
    // error is caught once, not raised again.
    run(2);
    ASSERT_EQ(world->caughtErrors().size(), 1u);
    EXPECT_EQ(world->caughtErrors()[0].code, errc::kMissingChild);
}

// ---- the player skips ----

TEST_F(AdServiceTest, SkippingTheVideoFailsItOnTheNextFrame) {
    ads().setPolicy({RewardedMode::Reward, 5.0});
    VideoOffer& v = offer();
    v.ask();
    run(2);
    // The card is an optional, so the test has to stop here if it is empty, before the lines below
    // read through it.
    ASSERT_TRUE(ads().card().has_value());
    EXPECT_EQ(ads().card()->kind, AdCardKind::Rewarded);
    // Two frames of 0.125 s have used 0.25 s of the 5 s delay.
    EXPECT_NEAR(ads().card()->secondsLeft, 4.75, 1e-9);
    EXPECT_TRUE(ads().skipRewarded());
    // Skipping only marks the video as failed; like other answers, the fail is delivered by the
    // next frame. With nothing left to skip, the last call returns false.
    EXPECT_EQ(v.fails, 0);
    run(1);
    EXPECT_EQ(v.fails, 1);
    EXPECT_EQ(v.rewards, 0);
    EXPECT_FALSE(ads().card().has_value());
    EXPECT_FALSE(ads().skipRewarded());
}

TEST_F(AdServiceTest, ANeverFilledVideoShowsAnUnfilledCardUntilSkipped) {
    ads().setPolicy({RewardedMode::None, 0.0});
    VideoOffer& v = offer();
    v.ask();
    // Under the None policy time never settles the request, so after 30 frames the card is still
    // up and a skip is the way to get an answer.
    run(30);
    ASSERT_TRUE(ads().card().has_value());
    EXPECT_FALSE(ads().card()->filled);
    ads().skipRewarded();
    run(1);
    EXPECT_EQ(v.fails, 1);
}

// ---- records and banners ----

TEST_F(AdServiceTest, EveryRequestIsRecordedAsItsTextInOrder) {
    ads().hideAllBanners();
    ads().showBanner(0);
    ads().hideBanner(2);
    ads().destroyBanner(1);
    ads().showInterstitial();
    ads().showStaticInterstitial();
    ads().showRewardedVideo([] {}, [] {});
    EXPECT_THAT(ads().requests(),
                ElementsAre("hide_all_banners", "show_banner 0", "hide_banner 2",
                            "destroy_banner 1", "interstitial", "static_interstitial", "rewarded"));

    // The registry's "ads" global has to give the same texts in the same order as requests(), as a
    // list Value.
    const Registry::Global* g = registry().global("ads");
    ASSERT_NE(g, nullptr);
    Value expected =
        ValueList{"hide_all_banners", "show_banner 0",       "hide_banner 2", "destroy_banner 1",
                  "interstitial",     "static_interstitial", "rewarded"};
    EXPECT_EQ(g->get(), expected);
}

TEST_F(AdServiceTest, BannersShowHideAndDestroyBySlot) {
    ads().showBanner(0);
    ads().showBanner(2);
    EXPECT_THAT(ads().bannersShowing(), ElementsAre(0, 2));
    ads().hideBanner(0);
    EXPECT_EQ(ads().bannerState(0), BannerState::Hidden);
    ads().hideAllBanners();
    EXPECT_TRUE(ads().bannersShowing().empty());
    ads().showBanner(1);
    ads().destroyBanner(1);
    EXPECT_EQ(ads().bannerState(1), BannerState::Destroyed);
    // A destroyed slot can be shown again. Slots 0 and 2 were hidden before, so the global lists
    // slot 1 alone.
    ads().showBanner(1);
    EXPECT_EQ(registry().global("ads.banners")->get(), Value(ValueList{1}));
}

TEST_F(AdServiceTest, ABannerSlotOutsideZeroToTwoIsRecordedAndLoggedButChangesNothing) {
    // 3 and -1 lie just outside either end of the slot range.
    ads().showBanner(3);
    ads().destroyBanner(-1);
    EXPECT_THAT(ads().requests(), ElementsAre("show_banner 3", "destroy_banner -1"));
    EXPECT_TRUE(ads().bannersShowing().empty());
    EXPECT_TRUE(logs.contains("ads: show_banner 3: no such banner slot (slots are 0, 1 and 2)"));
}

TEST_F(AdServiceTest, HeadlessInterstitialsOpenAndCloseAtOnce) {
    ads().showInterstitial();
    EXPECT_FALSE(ads().card().has_value());
}

TEST_F(AdServiceTest, InAWindowAnInterstitialCardStaysUpForItsSecondsOfRealTime) {
    // The card gets 1 s. Seven frames use 0.875 s and leave 0.125 s, which the eighth frame uses
    // up, all with game time standing still.
    ads().setPresentation(AdPresentation::Window, 1.0);
    world->setTimeScale(0.0);  // a paused game does not hold the card
    ads().showStaticInterstitial();
    ASSERT_TRUE(ads().card().has_value());
    EXPECT_EQ(ads().card()->kind, AdCardKind::StaticInterstitial);
    run(7);
    ASSERT_TRUE(ads().card().has_value());
    EXPECT_NEAR(ads().card()->secondsLeft, 0.125, 1e-9);
    ads().pump(*world);  // a second pump in the same frame does not count down again
    EXPECT_NEAR(ads().card()->secondsLeft, 0.125, 1e-9);
    run(1);
    EXPECT_FALSE(ads().card().has_value());
}

TEST_F(AdServiceTest, ResetForgetsRequestsAnswersBannersAndPolicy) {
    ads().setPolicy({RewardedMode::Fail, 3.0});
    ads().showBanner(1);
    int calls = 0;
    ads().showRewardedVideo([&] { ++calls; }, [&] { ++calls; });
    ads().reset();
    // Forty frames are 5 s, longer than the 3 s delay, so the forgotten request would have failed
    // by now if the reset had left it queued.
    run(40);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(ads().requests().empty());
    EXPECT_TRUE(ads().bannersShowing().empty());
    EXPECT_EQ(ads().policy().rewarded, RewardedMode::Reward);
    EXPECT_EQ(ads().policy().delaySeconds, 0.0);
}

// ---- policy texts ----

struct ParseCase {
    const char* text;
    // When this is not empty, the mode and delay of the case are fillers and are not compared.
    const char* code;  // "" when it parses
    RewardedMode mode;
    double delay;
};

class AdPolicyParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AdPolicyParseTest, ReadsTheCommandLineForm) {
    const ParseCase& c = GetParam();
    AdPolicyParse p = parseAdPolicy(c.text);
    if (*c.code) {
        EXPECT_FALSE(p.policy.has_value());
        EXPECT_EQ(p.code, c.code);
        // The message must quote the rejected text, so that the user sees which argument was
        // wrong.
        EXPECT_THAT(p.message, HasSubstr(c.text));
        return;
    }
    ASSERT_TRUE(p.policy.has_value()) << p.message;
    EXPECT_EQ(p.policy->rewarded, c.mode);
    EXPECT_EQ(p.policy->delaySeconds, c.delay);
}

// Mode names are case-sensitive, and a colon must be followed by a whole, non-negative number. NaN
// has its own case because it compares false with everything, so a plain "below zero" check would
// let it through.
INSTANTIATE_TEST_SUITE_P(
    Texts, AdPolicyParseTest,
    ::testing::Values(ParseCase{"reward", "", RewardedMode::Reward, 0.0},
                      ParseCase{"fail", "", RewardedMode::Fail, 0.0},
                      ParseCase{"none", "", RewardedMode::None, 0.0},
                      ParseCase{"fail:2.5", "", RewardedMode::Fail, 2.5},
                      ParseCase{"reward:0", "", RewardedMode::Reward, 0.0},
                      ParseCase{"Reward", ads_errc::kBadMode, RewardedMode::Reward, 0},
                      ParseCase{"", ads_errc::kBadMode, RewardedMode::Reward, 0},
                      ParseCase{"fail:", ads_errc::kBadDelay, RewardedMode::Reward, 0},
                      ParseCase{"fail:-1", ads_errc::kBadDelay, RewardedMode::Reward, 0},
                      ParseCase{"fail:2s", ads_errc::kBadDelay, RewardedMode::Reward, 0},
                      ParseCase{"fail:nan", ads_errc::kBadDelay, RewardedMode::Reward, 0}));

// Here mode and seconds arrive as separate arguments, but the error codes are those of the text
// form. A delay given with "none" is accepted.
TEST(AdPolicyMakeTest, ChecksTheScenarioForm) {
    EXPECT_EQ(makeAdPolicy("none", 1.5).policy->rewarded, RewardedMode::None);
    EXPECT_EQ(makeAdPolicy("skip", 0).code, ads_errc::kBadMode);
    EXPECT_EQ(makeAdPolicy("reward", -0.5).code, ads_errc::kBadDelay);
}

}  // namespace
}  // namespace furrow
