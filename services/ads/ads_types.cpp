// Registry entries of the ad service.
#include "services/ads/ads_types.h"

#include "engine/core/registry.h"
#include "services/ads/ad_service.h"

namespace furrow {

// Exposes the ad service to the registry as two globals. Each getter builds a new ValueList from
// AdService::Instance() when it is called, so a reader gets the requests or showing slots of that
// moment rather than those at registration, and changing the list leaves the service untouched.
void registerAdsTypes(Registry& reg) {
    reg.addGlobal("ads", {[] {
                              ValueList out;
                              for (const std::string& r : AdService::Instance().requests())
                                  out.push_back(r);
                              return Value(std::move(out));
                          },
                          {}});
    reg.addGlobal("ads.banners", {[] {
                                      ValueList out;
                                      for (int slot : AdService::Instance().bannersShowing())
                                          out.push_back(slot);
                                      return Value(std::move(out));
                                  },
                                  {}});
}

}  // namespace furrow
