// Intertialshow: the ad countdown panel.
#include "game/ads/intertialshow.h"

#include "engine/ui/text.h"
#include "services/ads/ad_service.h"

namespace furrow {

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
    AdService::Instance().showInterstitial();
    setCountdown(*this, "1");
    co_await waitSeconds(0.5);
    object().setActive(false);
}

}  // namespace furrow
