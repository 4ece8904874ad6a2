// AnalyticsInitializer: the analytics start-up hook.
#include "game/ads/analytics_initializer.h"

#include "engine/core/world.h"

namespace furrow {

// Brings up the analytics service by one of two paths: at once on other platforms, or on iOS only
// when the authorization request calls back one of the four listener methods.
void AnalyticsInitializer::start() {
    AnalyticsService& analytics = AnalyticsService::Instance();
    if (platform().kind() == Platform::Kind::Ios) {
        analytics.requestTrackingAuthorization(*this);
        return;
    }
    analytics.initialise();
}

void AnalyticsInitializer::onTrackingAuthorized() {
    AnalyticsService::Instance().initialise();
}
// A refusal initialises the service too; the answer itself is not passed on.
void AnalyticsInitializer::onTrackingDenied() {
    AnalyticsService::Instance().initialise();
}
void AnalyticsInitializer::onTrackingRestricted() {
    AnalyticsService::Instance().initialise();
}
void AnalyticsInitializer::onTrackingNotDetermined() {
    AnalyticsService::Instance().initialise();
}

}  // namespace furrow
