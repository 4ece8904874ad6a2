#pragma once
// Registers the analytics service with the registry: the "analytics" global (every request as a
// text) and "analytics.initialised".

namespace furrow {
class Registry;
void registerAnalyticsTypes(Registry& registry);
}  // namespace furrow
