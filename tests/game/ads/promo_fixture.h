#pragma once
// A World with every game type registered, a log capture and clean ad and analytics services;
// the ads tests build their small scenes in it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/host.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/ads/ad_service.h"
#include "services/analytics/analytics_service.h"

namespace furrow::test {

class PromoWorld : public ::testing::Test {
protected:
    PromoWorld() {
        registerAllTypes();
        AdService::Instance().reset();
        AnalyticsService::Instance().reset();
    }
    ~PromoWorld() override {
        world.reset();
        AdService::Instance().reset();
        AnalyticsService::Instance().reset();
    }

    // Runs frames of dt seconds until `seconds` of game time have passed.
    void run(double seconds, double dt = 0.125) {
        for (double t = 0; t + 1e-9 < seconds; t += dt) world->step(dt);
    }
    int interstitials() const {
        int n = 0;
        for (const std::string& r : AdService::Instance().requests()) n += r == "interstitial";
        return n;
    }
    std::vector<std::string> errorCodes() const {
        std::vector<std::string> out;
        for (const CaughtError& e : world->caughtErrors()) out.push_back(e.code);
        return out;
    }
    // What the validator would report for this component's scene needs.
    static std::vector<NeedIssue> needsOf(const Component& c) {
        Needs n;
        n.ownerPath = c.object().path();
        for (const auto& check : c.type()->needs) check(c, n);
        return n.issues;
    }

    LogCapture logs;
    std::unique_ptr<World> world = std::make_unique<World>();
};

}  // namespace furrow::test
