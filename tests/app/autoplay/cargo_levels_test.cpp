// Every cargo level is won in the real driving scene, driven by the bot with the game's own
// controls, each garage tractor in one of them: each run pays the level's 100 coins, and the
// tractor meets the level's triggers in the order of the level's scripted road as the farm layout
// lays it out.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/autoplay/cargo_autoplay.h"
#include "engine/data/diagnostic.h"
#include "engine/data/raw_value.h"

namespace furrow {
namespace {

// The triggers of a level's scripted road in tools/farm/farm_layout.json, in order, leaving out
// the traffic zones (they fire on every pass and are not consumed).
std::vector<std::string> scriptedTriggers(int level, std::string& problem) {
    const std::string path = std::string(FURROW_SOURCE_DIR) + "/tools/farm/farm_layout.json";
    RawValue layout;
    Diagnostic error;
    Diagnostics warnings;
    std::vector<std::string> out;
    if (!readJsonFile(path, path, layout, error, warnings)) {
        problem = error.text();
        return out;
    }
    const RawValue* levels = layout.member("levels");
    if (!levels || !levels->isArray() || level >= static_cast<int>(levels->items.size())) {
        problem = path + ": no level " + std::to_string(level) + " in /levels";
        return out;
    }
    const RawValue* road = levels->items[static_cast<std::size_t>(level)].member("road");
    if (!road || !road->isArray()) {
        problem = path + ": level " + std::to_string(level) + " has no \"road\"";
        return out;
    }
    for (const RawValue& step : road->items) {
        if (!step.isString()) continue;  // a point on the way
        const std::string& name = step.text;
        if (name.size() == 2 && name[0] == 'T' && name[1] >= '1' && name[1] <= '5') continue;
        out.push_back(name);
    }
    return out;
}

// Whether the trigger met (its path in the scene) is the road's step: the trigger itself, or
// what it hangs on (a trailer's or a broken-down tractor's hitch trigger).
bool isStep(const std::string& path, const std::string& step) {
    const std::string tail = "/" + step;
    const bool endsWith = path.size() >= tail.size() &&
                          path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    return endsWith || path.find(tail + "/") != std::string::npos;
}

std::string describe(const std::vector<CargoLeg>& legs) {
    std::string out;
    for (const CargoLeg& l : legs) out += (out.empty() ? "" : ", ") + l.object;
    return out.empty() ? "none" : out;
}

struct LevelRun {
    int level;
    int tractor;
};

void PrintTo(const LevelRun& run, std::ostream* os) {
    *os << "level " << run.level << " tractor " << run.tractor;
}

class CargoLevelTest : public ::testing::TestWithParam<LevelRun> {};

TEST_P(CargoLevelTest, IsWonMeetingItsTriggersInTheScriptedOrder) {
    const LevelRun run = GetParam();
    std::string problem;
    const std::vector<std::string> road = scriptedTriggers(run.level, problem);
    ASSERT_TRUE(problem.empty()) << problem;
    ASSERT_FALSE(road.empty());
    const CargoRunResult r = playCargoLevel(run.level, run.tractor, CargoAutoplayDef{});
    EXPECT_TRUE(r.won) << r.problem;
    EXPECT_EQ(r.coins, 100);
    EXPECT_GT(r.distanceMetres, 50.0);
    ASSERT_EQ(r.legs.size(), road.size()) << "met: " << describe(r.legs);
    for (std::size_t i = 0; i < road.size(); ++i)
        EXPECT_TRUE(isStep(r.legs[i].object, road[i]))
            << "step " << i << " of the road is " << road[i] << ", met " << r.legs[i].object;
}

// Every level once, and every tractor among them: the whole table of 20 runs is `furrow
// autoplay cargo`, too long for the suite under the sanitizers.
INSTANTIATE_TEST_SUITE_P(EveryLevel, CargoLevelTest,
                         ::testing::Values(LevelRun{0, 0}, LevelRun{1, 1}, LevelRun{2, 2},
                                           LevelRun{3, 3}, LevelRun{4, 0}),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level) + "Tractor" +
                                    std::to_string(info.param.tractor);
                         });

}  // namespace
}  // namespace furrow
