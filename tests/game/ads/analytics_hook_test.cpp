// The analytics start-up hook: initialised on the first frame on Android (and the desktop) with no
// permission request; on iOS only after the tracking-authorization answer, whichever it is.
#include "game/ads/analytics_initializer.h"

#include <gmock/gmock.h>

#include "promo_fixture.h"

namespace furrow::test {
namespace {

using ::testing::ElementsAre;

// Wakes an AnalyticsInitializer on a chosen platform, steps the world frame by frame and reads the
// outcome from the shared AnalyticsService. The service's request log holds both what was asked
// and in what order, so one list comparison covers a missing, repeated or misplaced request. The
// platform has to be set before the hook is woken, and on iOS the answer as well.
class AnalyticsHookTest : public PromoWorld {
protected:
    void makeHook(Platform::Kind platform) {
        world().platform().setKind(platform);
        SceneObject& o = world().createObject("Analytics");
        o.addComponent<AnalyticsInitializer>();
        world().wake(o);
    }
    static AnalyticsService& analytics() { return AnalyticsService::Instance(); }
};

TEST_F(AnalyticsHookTest, AndroidAndDesktopInitialiseOnTheFirstFrameWithoutAsking) {
    for (Platform::Kind kind : {Platform::Kind::Android, Platform::Kind::Desktop}) {
        // The second pass also expects exactly one "init", so nothing of the first platform's run
        // may be left when its hook is made.
        analytics().reset();
        restart();
        makeHook(kind);
        EXPECT_FALSE(analytics().isInitialised()) << "initialised before its first frame";
        world().step(1.0 / 60);
        EXPECT_TRUE(analytics().isInitialised());
        EXPECT_THAT(analytics().requests(), ElementsAre("init"));
    }
}

class IosAnswerTest : public AnalyticsHookTest,
                      public ::testing::WithParamInterface<TrackingAuthorization> {};

TEST_P(IosAnswerTest, IosAsksFirstAndInitialisesOnEveryAnswer) {
    analytics().setTrackingAnswer(GetParam());
    makeHook(Platform::Kind::Ios);
    // The first frame only sends the request; the answer has to come back within the three frames
    // that follow.
    world().step(1.0 / 60);
    EXPECT_THAT(analytics().requests(), ElementsAre("request_tracking"));
    EXPECT_FALSE(analytics().isInitialised()) << "initialised before the answer";
    for (int i = 0; i < 3; ++i) world().step(1.0 / 60);
    EXPECT_EQ(analytics().lastAnswer(), GetParam());
    EXPECT_TRUE(analytics().isInitialised());
    EXPECT_THAT(analytics().requests(), ElementsAre("request_tracking", "init"));
}

// Refusals run the same checks as consent: the answer is recorded and "init" still follows.
INSTANTIATE_TEST_SUITE_P(
    EveryAnswer, IosAnswerTest,
    ::testing::Values(TrackingAuthorization::NotDetermined, TrackingAuthorization::Restricted,
                      TrackingAuthorization::Denied, TrackingAuthorization::Authorized),
    [](const auto& info) { return std::string(trackingAuthorizationName(info.param)); });

}  // namespace
}  // namespace furrow::test
