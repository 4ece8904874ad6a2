// Intertialshow: the ad countdown panel.
#include "game/ads/intertialshow.h"

#include "engine/core/registry.h"
#include "engine/ui/text.h"
#include "services/ads/ad_service.h"

namespace furrow {

// Counts down on a label and asks for an interstitial on the way. Both onEnable() and work() start
// the same routine, adwait(), which writes each figure through setCountdown() and finally hides
// the panel. The checks registered here cover what setCountdown() relies on: a child 0 that
// carries a Text.
void Intertialshow::bind(TypeBuilder<Intertialshow>& type) {
    type FURROW_FIELDS(Intertialshow, loadingpanel);
    type FURROW_OPS(Intertialshow, work, adwait);
    type FURROW_REQUIRED(Intertialshow, loadingpanel);
    type.needs([](const Intertialshow& p, Needs& n) {
        // The countdown is written on the label of child 0.
        Handle<SceneObject> self = p.object().handle();
        n.child(self, {0}, "countdown label");
        if (p.object().childCount() > 0)
            n.component<Text>(p.object().child(0).handle(), "countdown label");
    });
}

namespace {

void setCountdown(const Behaviour& panel, const char* text) {
    panel.object().child(0).requireComponent<Text>().text = text;
}

}  // namespace

void Intertialshow::onEnable() {
    startRoutine(adwait());
}

void Intertialshow::work() {
    loadingpanel->setActive(true);
    startRoutine(adwait());
}

Routine Intertialshow::adwait() {
    setCountdown(*this, "3");
    co_await waitSeconds(0.5);
    setCountdown(*this, "2");
    co_await waitSeconds(0.5);
    // Requested while "2" is still on the label. The count does not wait for the ad: "1" follows
    // at once and the panel hides 0.5 s later.
    AdService::Instance().showInterstitial();
    setCountdown(*this, "1");
    co_await waitSeconds(0.5);
    object().setActive(false);
}

}  // namespace furrow
