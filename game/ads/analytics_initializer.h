#pragma once
// AnalyticsInitializer: the analytics hook of the start-up scene. On its first frame it
// initialises the analytics service; on iOS it first asks for tracking authorization and
// initialises on whichever answer arrives.

#include "engine/core/behaviour.h"
#include "services/analytics/analytics_service.h"

namespace furrow {

class AnalyticsInitializer : public Behaviour, public TrackingAuthorizationListener {
public:
    // iOS: requests tracking authorization with this hook as the listener; elsewhere initialises.
    void start() override;

    // The four answers to the authorization request; each initialises the service.
    void onTrackingAuthorized() override;
    void onTrackingDenied() override;
    void onTrackingRestricted() override;
    void onTrackingNotDetermined() override;

    bool wantsTicks() const override { return false; }
};

}  // namespace furrow
