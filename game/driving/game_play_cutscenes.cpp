// GamePlayHandler: the cutscene hand-overs and the interstitials behind the black covers.
#include "engine/core/world.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/game_play_internal.h"
#include "services/ads/ad_service.h"

namespace furrow {

namespace {

// Swaps each cutscene for the object that follows it and gives the camera and canvases back to the
// player. miniOff() and cutseentwo() start showads() and make their swap without waiting for it,
// while offCutSeen() delays its swap through a routine and shows no ad. The entry numbers below
// are positions in CutseenOne, so reordering that list in the scene breaks the pairs.
constexpr double kCoverSeconds = 1.0;
constexpr double kIntroHandOverSeconds = 1.0;

// CutseenOne entries: a cutscene and the object that follows it.
constexpr int kIntro = 0;
constexpr int kAfterIntro = 1;
constexpr int kTrailerCutscene = 4;
constexpr int kAfterTrailer = 5;
constexpr int kAttachCutscene = 8;
constexpr int kAfterAttach = 9;

SceneObject& cutscene(GamePlayHandler& g, int entry) {
    return *entryOf(g.CutseenOne, entry, g, "CutseenOne");
}

}  // namespace

// The ad is requested only after the cover has been up for a second and is hidden again.
// skipwait() follows the same order with its own cover and the other kind of interstitial.
Routine GamePlayHandler::showads() {
    blackimg->setActive(true);
    co_await waitSeconds(kCoverSeconds);
    blackimg->setActive(false);
    AdService::Instance().showStaticInterstitial();
}

Routine GamePlayHandler::skipwait() {
    blackimg1->setActive(true);
    co_await waitSeconds(kCoverSeconds);
    blackimg1->setActive(false);
    AdService::Instance().showInterstitial();
}

void GamePlayHandler::adsshowonskip() {
    startRoutine(skipwait());
}

void GamePlayHandler::offCutSeen() {
    startRoutine(offcutscenewait());
}

// Switches on the same three objects that start() leaves alone in level 0.
Routine GamePlayHandler::offcutscenewait() {
    co_await waitSeconds(kIntroHandOverSeconds);
    cutscene(*this, kIntro).setActive(false);
    cutscene(*this, kAfterIntro).setActive(true);
    rcc_Camera->setActive(true);
    RccKaCanvas->setActive(true);
    gameCanvas->setActive(true);
}

void GamePlayHandler::miniOff() {
    startRoutine(showads());
    cutscene(*this, kTrailerCutscene).setActive(false);
    rcc_Camera->setActive(true);
    // The trailer hand-over also brings up the objectives panel, which the attach hand-over in
    // cutseentwo() does not.
    objectivesPanel().setActive(true);
    RccKaCanvas->setActive(true);
    cutscene(*this, kAfterTrailer).setActive(true);
    tralaOne->setActive(true);
}

void GamePlayHandler::cutseentwo() {
    startRoutine(showads());
    cutscene(*this, kAttachCutscene).setActive(false);
    cutscene(*this, kAfterAttach).setActive(true);
    RccKaCanvas->setActive(true);
    rcc_Camera->setActive(true);
    tralaTwo->setActive(true);
}

}  // namespace furrow
