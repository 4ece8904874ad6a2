#pragma once
// Registers every platform stand-in under services/ (ads, analytics, path, tween, effects,
// minimap) with the registry. Link furrow_svc_ads, furrow_svc_analytics, furrow_svc_path,
// furrow_svc_tween, furrow_svc_effects and furrow_svc_minimap. The gesture service has no
// registered types; the vehicle service registers its own.

#include "services/ads/ads_types.h"
#include "services/analytics/analytics_types.h"
#include "services/effects/effects_types.h"
#include "services/minimap/minimap_types.h"
#include "services/path/path_types.h"
#include "services/tween/tween_types.h"

namespace furrow {

inline void registerServiceTypes(Registry& registry) {
    registerAdsTypes(registry);
    registerAnalyticsTypes(registry);
    registerPathTypes(registry);
    registerTweenTypes(registry);
    registerEffectsTypes(registry);
    registerMinimapTypes(registry);
}

}  // namespace furrow
