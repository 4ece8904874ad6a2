#pragma once
// A small menu built in code for the garage tests: a menu controller that is registered but never
// woken (so only the garage runs), its panels, cameras and coin labels, the garage panel with
// every widget the garage drives, a stand and four display models. The game kit gives each test a
// fresh game, settings store and ad service, in frames of 1/64 s.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/store/prefs.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/frontend/main_menu_handler.h"
#include "game/frontend/tractor_selection.h"
#include "game/state/global_script.h"
#include "game/state/saved_keys.h"
#include "services/ads/ad_service.h"
#include "tests/game/game_test_kit.h"

namespace furrow::test {

class GarageWorld : public GameTestKit {
protected:
    static constexpr double kFrame = 1.0 / 64;  // exact in binary, so times add up exactly

    GarageWorld() : GameTestKit(kFrame) {}

    // Builds the menu and the (hidden) garage panel with `count` tractors priced
    // 0, 500, 1200, 2500, 4000, ... named "Tractor A", "Tractor B", ...
    TractorSelection& build(int count = 4) {
        World& w = world();
        SceneObject& menuObject = w.createObject("Menu");  // never woken
        MainMenuHandler& m = menuObject.addComponent<MainMenuHandler>();
        MainMenuHandler::Instance = &m;
        m.modeSelectionPanel = node("ModeSelection", false);
        m.levelSelectionPanel = node("LevelSelection", false);
        m.garage = node("GarageSet", true);
        m.maincameraGarage = node("GarageCamera", false);
        m.mainMenu_Coins = label("MainCoins");
        m.tractorSelection_Coins = label("GarageCoins");

        SceneObject& panel = w.createObject("GaragePanel");
        panel.setActive(false);
        m.tractorSelectionPanel = panel.handle();
        TractorSelection& g = panel.addComponent<TractorSelection>();
        g.tractorPrice = label("Price", &panel);
        g.tractorName = label("Name", &panel);
        g.speedSlider = bar("Speed", panel);
        g.handlingSlider = bar("Handling", panel);
        g.horsepowerSlider = bar("Horsepower", panel);
        g.lockedImage = node("Lock", true, &panel);
        g.buyButton = node("Buy", true, &panel);
        g.selectButton = node("Select", false, &panel);
        g.notEnoughCoins = node("NotEnoughCoins", false, &panel);
        g.tractorPanl = node("TractorOffer", false, &panel);
        g.AdsNotavl = node("AdsNotAvailable", false, &panel);
        g.cameraMainmenu = node("MenuCamera", true);
        g.charpai = node("Charpai", false);

        SceneObject& stand = w.createObject("Stand");
        stand.transform().setPosition({2, 0.25f, 6});
        stand.transform().setEulerAngles({0, 30, 0});
        g.tractorHolder = stand.handle();
        SceneObject& templates = w.createObject("Templates");
        templates.setActive(false);
        const int prices[] = {0, 500, 1200, 2500};
        for (int i = 0; i < count; ++i) {
            SceneObject& model = w.createObject("Model" + std::to_string(i), &templates);
            w.createObject("Body", &model);
            g.TractorModels.push_back(model.handle());
            int price = i < 4 ? prices[i] : 4000;
            g.tractors.push_back({"Tractor " + std::string(1, char('A' + i)), i, price, i == 0});
        }
        for (SceneObject* root : w.roots())
            if (root != &menuObject) w.wake(*root);
        return g;
    }

    // Shows the garage panel (wakes the garage the first time).
    TractorSelection& open(int count = 4) {
        TractorSelection& g = build(count);
        g.object().setActive(true);
        frames(1);
        return g;
    }

    static bool shown(const Handle<SceneObject>& o) { return o->activeSelf(); }
    // The names of the live copies on the stand.
    std::vector<std::string> onStand(const TractorSelection& g) const {
        std::vector<std::string> out;
        for (SceneObject* c : g.tractorHolder->children())
            if (!c->destroyPending()) out.push_back(c->name());
        return out;
    }
    static int pref(const std::string& key) { return prefs().getInt(key); }
    static void setCoins(int coins) { prefs().setInt(keys::kCoins, coins); }

private:
    Handle<SceneObject> node(const std::string& name, bool active, SceneObject* parent = nullptr) {
        SceneObject& o = world().createObject(name, parent);
        o.setActive(active);
        return o.handle();
    }
    Handle<Text> label(const std::string& name, SceneObject* parent = nullptr) {
        return Handle<Text>(&world().createObject(name, parent).addComponent<Text>());
    }
    Handle<Slider> bar(const std::string& name, SceneObject& parent) {
        Slider& s = world().createObject(name, &parent).addComponent<Slider>();
        s.maxValue = 10;
        return Handle<Slider>(&s);
    }
};

}  // namespace furrow::test
