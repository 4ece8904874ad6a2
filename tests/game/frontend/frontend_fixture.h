#pragma once
// The game on its real assets (menu scene and all) in a memory store, with a log capture and a
// fresh ad service; and a bare World with the audio system pointed at the game's sounds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/modules.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/memory_store.h"
#include "services/ads/ad_service.h"

namespace furrow::test {

class MenuGame : public ::testing::Test {
protected:
    MenuGame() {
        GameHostDef def;
        def.store = std::make_unique<MemoryStore>();
        host = std::make_unique<GameHost>(std::move(def));
    }
    ~MenuGame() override {
        host.reset();
        AdService::Instance().reset();
    }

    // Starts the menu scene and runs its wake and first frame.
    void startMenu() {
        ASSERT_TRUE(host->startScene("Main Menu")) << host->error().message;
        ASSERT_TRUE(host->startupProblems().empty()) << host->startupProblems().front();
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) host->stepFrame();
    }
    World& world() { return host->world(); }
    SceneObject& find(const char* name) {
        SceneObject* o = world().find(name);
        if (!o) throw std::runtime_error(std::string("no active object ") + name);
        return *o;
    }
    std::vector<std::string> errorCodes() {
        std::vector<std::string> out;
        for (const CaughtError& e : world().caughtErrors()) out.push_back(e.code);
        return out;
    }

    LogCapture logs;
    std::unique_ptr<GameHost> host;
};

class AudioWorld : public ::testing::Test {
protected:
    AudioWorld() {
        registerAllTypes();
        prepareModules(*world, FURROW_ASSETS_DIR, "");
    }
    void run(double seconds, double dt = 1.0 / 60) {
        for (double t = 0; t + 1e-9 < seconds; t += dt) world->step(dt);
    }
    std::vector<std::string> errorCodes() const {
        std::vector<std::string> out;
        for (const CaughtError& e : world->caughtErrors()) out.push_back(e.code);
        return out;
    }

    std::unique_ptr<World> world = std::make_unique<World>();
};

}  // namespace furrow::test
