// The first-time swipe hint on the real jam scene: a hand slides over level 1's first vehicle the
// way it drives out, until the player's first swipe; it stays away in every later visit and comes
// back only with a fresh install.
#include "game/jam/swipe_hint.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/ui/rect_transform.h"
#include "tests/game/jam/jam_fixture.h"

namespace furrow::test {
namespace {

class SwipeHintTest : public JamGame {
protected:
    SwipeHint& hint() { return find("SwipeHint").requireComponent<SwipeHint>(); }
    RectTransform& hand() { return *hint().hand; }
    // Where the fingertip is on the screen.
    glm::vec2 fingertip() {
        std::optional<UiPlacement> p = hand().placement();
        if (!p) return glm::vec2(-1.0f);
        return p->localToScreen.apply({0.0f, 0.0f});
    }
    SceneObject& firstVehicle() { return manager().yard()->child(0); }
    glm::vec2 onScreen(glm::vec3 at) {
        glm::vec3 p = Camera::requireMain(world()).worldToScreenPoint(at);
        return {p.x, p.y};
    }
    // Whether the hand shows in any of the next `n` frames.
    bool showsWithin(int n) {
        for (int i = 0; i < n; ++i) {
            frames(1);
            if (hint().showing()) return true;
        }
        return false;
    }
};

TEST_F(SwipeHintTest, OnAFreshInstallTheHandSlidesOverTheFirstVehicleTheWayItDrivesOut) {
    load(std::nullopt);
    ASSERT_TRUE(showsWithin(30));
    SceneObject& v = firstVehicle();
    const glm::vec2 start = onScreen(v.transform().position());
    const glm::vec2 way =
        glm::normalize(onScreen(v.transform().position() + v.transform().forward()) - start);
    // Watch one slide: the fingertip begins on the vehicle and only goes its way.
    std::vector<glm::vec2> path;
    for (int i = 0; i < 90; ++i) {
        if (hint().showing()) path.push_back(fingertip());
        frames(1);
    }
    ASSERT_GT(path.size(), 10u);
    EXPECT_LT(glm::length(path.front() - start), 40.0f) << "starts away from the vehicle";
    float travelled = 0.0f;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const glm::vec2 step = path[i] - path[i - 1];
        if (glm::dot(step, way) < -1e-3f) continue;  // the next slide starts over
        EXPECT_NEAR(glm::length(step), glm::dot(step, way), 1e-3f) << "off the vehicle's way";
        travelled = std::max(travelled, glm::dot(path[i] - start, way));
    }
    EXPECT_GT(travelled, 150.0f);
    EXPECT_EQ(prefs().getInt(keys::kSwipeHintShown, 0), 0) << "only a swipe puts it away";
}

TEST_F(SwipeHintTest, TheFirstSwipeHidesItForGoodAndOnlyAFreshInstallBringsItBack) {
    load(std::nullopt);
    ASSERT_TRUE(showsWithin(30));
    // A swipe on bare ground, which moves nothing, still counts.
    swipe({30.0f, 30.0f}, kRight);
    EXPECT_FALSE(hint().showing());
    EXPECT_FALSE(showsWithin(120));
    EXPECT_EQ(prefs().getInt(keys::kSwipeHintShown, 0), 1);
    // The same level again in this install: no hand.
    manager().RetryLevel();
    frames(1);
    EXPECT_FALSE(showsWithin(120));
    // A fresh install: the hand again.
    restart();
    load(std::nullopt);
    EXPECT_TRUE(showsWithin(30));
}

struct NoHintCase {
    const char* name;
    friend void PrintTo(const NoHintCase& c, std::ostream* os) { *os << c.name; }
    int savedLevel;
    int hintKey;
};

class NoHintTest : public SwipeHintTest, public ::testing::WithParamInterface<NoHintCase> {};

TEST_P(NoHintTest, NoHandPastLevelOneOrOnceSwipedAway) {
    prefs().setInt(keys::kSwipeHintShown, GetParam().hintKey);
    load(GetParam().savedLevel);
    EXPECT_FALSE(showsWithin(120));
}

INSTANTIATE_TEST_SUITE_P(Saves, NoHintTest,
                         ::testing::Values(NoHintCase{"LevelTwo", 1, 0},
                                           NoHintCase{"LevelOneSwipedBefore", 0, 1},
                                           NoHintCase{"LevelFiftyFive", 54, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace furrow::test
