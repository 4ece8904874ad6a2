#pragma once
// The game kit in eighth-of-a-second frames; the ads tests build their small scenes in it.

#include <gtest/gtest.h>

#include <string>

#include "services/ads/ad_service.h"
#include "services/analytics/analytics_service.h"
#include "tests/game/game_test_kit.h"

namespace furrow::test {

class PromoWorld : public GameTestKit {
protected:
    PromoWorld() : GameTestKit(0.125) {}

    int interstitials() const {
        int n = 0;
        for (const std::string& r : AdService::Instance().requests()) n += r == "interstitial";
        return n;
    }
};

}  // namespace furrow::test
