#pragma once
// Registers the ad service with the registry: the "ads" global (every request as a text) and
// "ads.banners" (the slots showing a banner).

namespace furrow {
class Registry;
void registerAdsTypes(Registry& registry);
}  // namespace furrow
