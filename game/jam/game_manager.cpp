// GameManager: the jam level's yard, caption, vehicle count, win and the two buttons.
#include "game/jam/game_manager.h"

#include <cstdint>
#include <limits>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "engine/store/prefs.h"
#include "engine/ui/text.h"
#include "game/jam/curved_text.h"
#include "game/state/scene_names.h"
#include "game/state/tags.h"
#include "services/ads/ad_service.h"

namespace furrow {

void GameManager::bind(TypeBuilder<GameManager>& type) {
    using G = GameManager;
    type FURROW_FIELDS(G, WinUI, GameUI, Cam, Stars, GameWinText, LevelIndicator, currentLvlTxt,
                       Levels, color, gameCanvas, exitGateAni, starsParticle, HomeRestartButton,
                       isComplete);
    type.property("TotalCars", [](const G& g) { return g.totalCars(); })
        .property("CurrentLevel", [](const G& g) { return g.currentLevel(); })
        .property("LevelCompleted", [](const G& g) { return g.levelCompleted(); })
        .property("isActive", [](const G& g) { return g.won(); })
        .property("yard", [](const G& g) { return g.yard(); })
        .instance(&G::Instance);
    type FURROW_OPS(G, GameWin, LoadMenu, RetryLevel);
    type FURROW_REQUIRED(G, WinUI, GameWinText, exitGateAni, starsParticle, HomeRestartButton,
                         currentLvlTxt);
    type.needs([](const G& g, Needs& n) {
        // The caption curves; the level indicator is child 1 of child 0 of the canvas; every
        // ordered level has its yard.
        if (const Text* caption = g.currentLvlTxt.get())
            n.component<CurvedText>(caption->object().handle(), "currentLvlTxt");
        n.child(g.gameCanvas, {0, 1}, "gameCanvas");
        if (const SceneObject* canvas = g.gameCanvas.get();
            canvas && canvas->childCount() > 0 && canvas->child(0).childCount() > 1)
            n.component<Text>(canvas->child(0).child(1).handle(), "gameCanvas");
        n.listLength(g.Levels.size(), G::kOrderedLevels, "Levels");
        for (std::size_t i = 0; i < g.Levels.size(); ++i)
            n.set(g.Levels[i], "Levels[" + std::to_string(i) + "]");
    });
}

Handle<GameManager> GameManager::Instance;

namespace {

constexpr const char* kLevelKey = "Level";

// The saved jam level as an index to play: a damaged value below zero plays the first level.
int savedLevel() {
    std::int32_t saved = prefs().getInt(kLevelKey, 0);
    return saved < 0 ? 0 : saved;
}

}  // namespace

void GameManager::awake() {
    if (!Instance) Instance = this;
}

void GameManager::start() {
    AdService::Instance().hideAllBanners();
    // The caption is the label that its CurvedText bends.
    currentLvlTxt = &currentLvlTxt->object().requireComponent<CurvedText>().label();
    TotalCars = world().countWithTag(tags::kPlayer);
    isActive = false;
    CurrentLevel = savedLevel();
    const bool ordered = CurrentLevel < kOrderedLevels;
    bool copied = false;
    if (ordered && CurrentLevel < static_cast<int>(Levels.size()) &&
        Levels[static_cast<std::size_t>(CurrentLevel)]) {
        copyYard(CurrentLevel, 0);
        copied = true;
    }
    LevelIndicator = &gameCanvas->child(0).child(1).requireComponent<Text>();
    // In 64 bits: the level after the largest index a save can hold is still a plain number.
    const std::string number = std::to_string(static_cast<std::int64_t>(CurrentLevel) + 1);
    currentLvlTxt->text = "Level No:  " + number;
    GameWinText->text = number;
    const int r = random().range(0, kRandomPool);
    if (!ordered || !copied) copyYard(ordered ? CurrentLevel : r, r);
}

void GameManager::copyYard(int index, int draw) {
    std::vector<int> present;
    for (std::size_t i = 0; i < Levels.size(); ++i)
        if (Levels[i]) present.push_back(static_cast<int>(i));
    int chosen = index;
    if (index >= static_cast<int>(Levels.size()) || !Levels[static_cast<std::size_t>(index)]) {
        // A scene with fewer templates than levels still plays: a layout among those present.
        std::string what = describe() + ": Levels has no template for level " +
                           std::to_string(index + 1) + " (it holds " +
                           std::to_string(Levels.size()) + ")";
        if (present.empty()) {
            world().reportError(jam_errc::kMissingTemplate, what + "; the yard stays empty");
            return;
        }
        chosen = present[static_cast<std::size_t>(draw) % present.size()];
        world().reportError(jam_errc::kMissingTemplate,
                            what + "; playing the layout of level " + std::to_string(chosen + 1));
    }
    const SceneObject& original = *Levels[static_cast<std::size_t>(chosen)];
    SceneObject& copy = world().instantiate(original, nullptr);
    copy.transform().setPositionAndRotation(original.transform().position(),
                                            original.transform().rotation());
    yard_ = copy.handle();
}

void GameManager::update() {
    TotalCars = world().countWithTag(tags::kPlayer);
    if (TotalCars != 0) return;
    logLine("winn");
    LevelCompleted = true;
    if (!isActive) GameWin();
}

void GameManager::GameWin() {
    isActive = true;
    starsParticle->setActive(true);
    HomeRestartButton->setActive(false);
    // Read, add, write back; a damaged negative value counts as none, and the largest value
    // stays where it is rather than wrapping round.
    std::int32_t saved = prefs().getInt(kLevelKey, 0);
    if (saved < 0) saved = 0;
    if (saved < std::numeric_limits<std::int32_t>::max()) ++saved;
    prefs().setInt(kLevelKey, saved);
    AdService::Instance().showInterstitial();
    startRoutine(CompleteDelay());
}

Routine GameManager::CompleteDelay() {
    co_await waitSeconds(1.5);
    WinUI->setActive(true);
}

void GameManager::LoadMenu() {
    AdService::Instance().showInterstitial();
    startRoutine(adwait1());
}

Routine GameManager::adwait1() {
    co_await waitSeconds(0.5);
    AdService::Instance().destroyBanner(0);
    co_await waitSeconds(1.0);
    scenes().loadScene(scene_names::kMainMenu);
    screen().setOrientation(Orientation::Landscape);
}

void GameManager::RetryLevel() {
    scenes().loadScene(scene_names::kTractorJamGame);
}

}  // namespace furrow
