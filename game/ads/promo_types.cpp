// Registry entries of the ad countdown panel, the cross-promotion rotators and the analytics hook.
#include "game/ads/promo_types.h"

#include <string>

#include "engine/core/registry.h"
#include "engine/ui/text.h"
#include "game/ads/analytics_initializer.h"
#include "game/ads/crosspromo.h"
#include "game/ads/imgdissolve.h"
#include "game/ads/intertialforcomplete.h"
#include "game/ads/intertialshow.h"
#include "services/effects/ui_dissolve.h"

namespace furrow {

namespace {

// Every rotator needs at least one image, each entry set, and a positive time per image.
template <class R>
void rotatorNeeds(const R& r, Needs& n) {
    n.listLength(r.crosspromo.size(), 1, "crosspromo");
    for (std::size_t i = 0; i < r.crosspromo.size(); ++i)
        n.set(r.crosspromo[i], "crosspromo[" + std::to_string(i) + "]");
    if (!(r.nos > 0.0f))
        n.problem("scene.need-value", "nos", "seconds above 0", std::to_string(r.nos));
}

void registerCountdown(Registry& reg) {
    reg.component<Intertialshow>("Intertialshow")
        .field("loadingpanel", &Intertialshow::loadingpanel)
        .op("work", &Intertialshow::work)
        .op("adwait", &Intertialshow::adwait)
        .needs([](const Intertialshow& p, Needs& n) {
            n.set(p.loadingpanel, "loadingpanel");
            Handle<SceneObject> self = p.object().handle();
            n.child(self, {0}, "countdown label");
            if (p.object().childCount() > 0)
                n.component<Text>(p.object().child(0).handle(), "countdown label");
        });
    reg.component<Intertialforcomplete>("Intertialforcomplete");
}

void registerRotators(Registry& reg) {
    reg.component<Crosspromo>("Crosspromo")
        .field("crosspromo", &Crosspromo::crosspromo)
        .field("nos", &Crosspromo::nos)
        .property("nmber", [](const Crosspromo&) { return Crosspromo::shownIndex(); })
        .needs([](const Crosspromo& r, Needs& n) { rotatorNeeds(r, n); });

    reg.component<imgdissolve>("imgdissolve")
        .field("crosspromo", &imgdissolve::crosspromo)
        .field("nos", &imgdissolve::nos)
        .field("getDissolver", &imgdissolve::getDissolver)
        .property("nmber", [](const imgdissolve&) { return imgdissolve::shownIndex(); })
        .needs([](const imgdissolve& r, Needs& n) {
            rotatorNeeds(r, n);
            n.listLength(r.getDissolver.size(), r.crosspromo.size(), "getDissolver");
            for (std::size_t i = 0; i < r.getDissolver.size(); ++i)
                n.set(r.getDissolver[i], "getDissolver[" + std::to_string(i) + "]");
        });
}

}  // namespace

void registerPromoTypes(Registry& reg) {
    registerCountdown(reg);
    registerRotators(reg);
    reg.component<AnalyticsInitializer>("AnalyticsInitializer");
}

}  // namespace furrow
