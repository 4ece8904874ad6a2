// Registry entries of the jam puzzle mode: the level manager and its caption, the yard vehicles,
// the swipe classifier, the yard border and the remover.
#include "game/jam/jam_types.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/jam/border.h"
#include "game/jam/curved_text.h"
#include "game/jam/destroy.h"
#include "game/jam/game_manager.h"
#include "game/jam/player_control.h"
#include "game/jam/swipe_control.h"

namespace furrow {

namespace {

// Kinematic vehicles only touch a dynamic body: the border and the remover need one to hear them.
template <class T>
void needsDynamicBody(const T& prop, Needs& n) {
    const Rigidbody* body = prop.object().template getComponent<Rigidbody>();
    if (!body)
        return n.problem("scene.need-component", "Rigidbody",
                         "a non-kinematic Rigidbody (vehicles are kinematic)", "none");
    if (body->isKinematic)
        n.problem("scene.need-component", "Rigidbody",
                  "a non-kinematic Rigidbody (vehicles are kinematic)", "a kinematic one");
    if (prop.object().template getComponentsInChildren<Collider>(true).empty())
        n.problem("scene.need-component", "Collider", "a collider on it or beneath it", "none");
}

void registerGameManager(Registry& reg) {
    reg.component<GameManager>("GameManager")
        .property("TotalCars", [](const GameManager& g) { return g.totalCars(); })
        .field("WinUI", &GameManager::WinUI)
        .field("GameUI", &GameManager::GameUI)
        .field("Cam", &GameManager::Cam)
        .field("Stars", &GameManager::Stars)
        .field("GameWinText", &GameManager::GameWinText)
        .field("LevelIndicator", &GameManager::LevelIndicator)
        .field("currentLvlTxt", &GameManager::currentLvlTxt)
        .field("Levels", &GameManager::Levels)
        .property("CurrentLevel", [](const GameManager& g) { return g.currentLevel(); })
        .field("color", &GameManager::color)
        .field("gameCanvas", &GameManager::gameCanvas)
        .field("exitGateAni", &GameManager::exitGateAni)
        .field("starsParticle", &GameManager::starsParticle)
        .field("HomeRestartButton", &GameManager::HomeRestartButton)
        .field("isComplete", &GameManager::isComplete)
        .property("LevelCompleted", [](const GameManager& g) { return g.levelCompleted(); })
        .property("isActive", [](const GameManager& g) { return g.won(); })
        .property("yard", [](const GameManager& g) { return g.yard(); })
        .instance(&GameManager::Instance)
        .op("GameWin", &GameManager::GameWin)
        .op("LoadMenu", &GameManager::LoadMenu)
        .op("RetryLevel", &GameManager::RetryLevel)
        .needs([](const GameManager& g, Needs& n) {
            n.set(g.WinUI, "WinUI");
            n.set(g.GameWinText, "GameWinText");
            n.set(g.exitGateAni, "exitGateAni");
            n.set(g.starsParticle, "starsParticle");
            n.set(g.HomeRestartButton, "HomeRestartButton");
            n.set(g.currentLvlTxt, "currentLvlTxt");
            if (const Text* caption = g.currentLvlTxt.get())
                n.component<CurvedText>(caption->object().handle(), "currentLvlTxt");
            n.child(g.gameCanvas, {0, 1}, "gameCanvas");
            if (const SceneObject* canvas = g.gameCanvas.get();
                canvas && canvas->childCount() > 0 && canvas->child(0).childCount() > 1)
                n.component<Text>(canvas->child(0).child(1).handle(), "gameCanvas");
            n.listLength(g.Levels.size(), GameManager::kOrderedLevels, "Levels");
            for (std::size_t i = 0; i < g.Levels.size(); ++i)
                n.set(g.Levels[i], "Levels[" + std::to_string(i) + "]");
        });
}

void registerPlayerControl(Registry& reg) {
    reg.component<PlayerControl>("PlayerControl")
        .field("Horizontal", &PlayerControl::Horizontal)
        .field("right", &PlayerControl::right)
        .field("up", &PlayerControl::up)
        .field("speed", &PlayerControl::speed)
        .property("Swipe", [](const PlayerControl& p) { return p.driving(); })
        .property("LerpStart", [](const PlayerControl& p) { return p.selected(); })
        .field("dir", &PlayerControl::dir)
        .op("Reset", &PlayerControl::Reset)
        .needs([](const PlayerControl& p, Needs& n) {
            const Handle<SceneObject> self = p.object().handle();
            n.component<AudioSource>(self, "audioSource");
            n.component<Rigidbody>(self, "rb");
            n.component<Collider>(self, "collider");
        });
}

}  // namespace

void registerJamTypes(Registry& reg) {
    registerGameManager(reg);
    registerPlayerControl(reg);
    reg.component<CurvedText>("CurvedText")
        .field("radius", &CurvedText::radius)
        .field("wrapAngle", &CurvedText::wrapAngle)
        .field("scaleFactor", &CurvedText::scaleFactor)
        .property("circumference",
                  [](const CurvedText& c) { return 6.2831855f * c.radius * c.scaleFactor; })
        .needs([](const CurvedText& c, Needs& n) {
            n.component<Text>(c.object().handle(), "label");
            n.component<RectTransform>(c.object().handle(), "label");
        });
    reg.component<SwipeControl>("SwipeControl")
        .property("fp", [](const SwipeControl& s) { return s.firstPosition(); })
        .property("lp", [](const SwipeControl& s) { return s.lastPosition(); })
        .property("dragDistance", [](const SwipeControl& s) { return s.threshold(); });
    reg.component<Border>("Border").needs(needsDynamicBody<Border>);
    reg.component<Destroy>("Destroy").needs(needsDynamicBody<Destroy>);
}

}  // namespace furrow
