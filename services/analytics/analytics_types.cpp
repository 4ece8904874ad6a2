// Registry entries of the analytics service.
#include "services/analytics/analytics_types.h"

#include "engine/core/registry.h"
#include "services/analytics/analytics_service.h"

namespace furrow {

// Publishes two read-outs of the analytics service as registry globals; both getters go to the
// process-wide instance on each read, so the values are current, and the request list is copied in
// order into a fresh ValueList.
void registerAnalyticsTypes(Registry& reg) {
    reg.addGlobal("analytics",
                  {[] {
                       ValueList out;
                       for (const std::string& r : AnalyticsService::Instance().requests())
                           out.push_back(r);
                       return Value(std::move(out));
                   },
                   {}});
    reg.addGlobal("analytics.initialised",
                  {[] { return Value(AnalyticsService::Instance().isInitialised()); }, {}});
}

}  // namespace furrow
