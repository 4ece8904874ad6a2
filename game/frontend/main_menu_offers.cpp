// MainMenuHandler: the level and coin video offers and the ads-not-available notice.
#include "game/frontend/main_menu_handler.h"

#include "engine/store/prefs.h"
#include "engine/ui/text.h"
#include "game/state/saved_keys.h"
#include "services/ads/ad_service.h"

namespace furrow {

namespace {
constexpr int kCoinVideoReward = 500;
constexpr double kNoticeSeconds = 2.0;
}  // namespace

void MainMenuHandler::adsReward() {
    // The outcome comes back through one of the two callbacks; nothing is granted here.
    AdService::Instance().showRewardedVideo(*this, &MainMenuHandler::RewardLevel,
                                            &MainMenuHandler::RewardedADFail);
}

void MainMenuHandler::RewardLevel() {
    // The level is saved before LevelSelectionHandler runs, so anything read from this key there
    // already counts it.
    addToSavedInt(keys::kCargoLevels, 1);
    LevelSelectionHandler();
}

void MainMenuHandler::adsRewardCoins() {
    AdService::Instance().showRewardedVideo(*this, &MainMenuHandler::rewardCoins,
                                            &MainMenuHandler::RewardedADFailCoins);
}

void MainMenuHandler::rewardCoins() {
    // The coins join the saved total before the labels are refreshed: 1200 becomes 1700.
    addToSavedInt(keys::kCoins, kCoinVideoReward);
    refreshCoinLabels();
}

void MainMenuHandler::RewardedADFail() {
    showNotAvailable(NotAvailableTextAfterDelay());
}

void MainMenuHandler::RewardedADFailCoins() {
    showNotAvailable(NotAvailableTextAfterDelayCoins());
}

// Both offers share one notice and one hideAdsRoutine. After a failure at 0 s and another at 1.5 s
// only the second timer is left, and the notice goes at 3.5 s.
void MainMenuHandler::showNotAvailable(Routine hide) {
    AdsNotavl->setActive(true);
    // The notice stays up for 2 s after the latest failure of either offer.
    stopRoutine(hideAdsRoutine);
    hideAdsRoutine = startRoutine(std::move(hide));
}

Routine MainMenuHandler::NotAvailableTextAfterDelay() {
    co_await waitSeconds(kNoticeSeconds);
    AdsNotavl->setActive(false);
    hideAdsRoutine = {};
}

Routine MainMenuHandler::NotAvailableTextAfterDelayCoins() {
    // This comes before the wait, so the coin panel does not stay open for the notice's two
    // seconds.
    coinspanel->setActive(false);
    co_await waitSeconds(kNoticeSeconds);
    AdsNotavl->setActive(false);
    hideAdsRoutine = {};
}

}  // namespace furrow
