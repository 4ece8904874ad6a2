// The jam scene on a full yard: the level manager recounts the vehicles in play every frame by a
// search of the whole scene by tag; what that search costs, and what a whole frame of the scene
// costs around it.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/host.h"
#include "engine/core/world.h"
#include "engine/store/memory_store.h"
#include "engine/store/prefs.h"
#include "game/jam/game_manager.h"

namespace furrow {
namespace {

// The game in the jam scene on the last template, the fullest yard, after its first frame.
std::unique_ptr<GameHost> fullYard() {
    GameHostDef def;
    def.store = std::make_unique<MemoryStore>();
    auto host = std::make_unique<GameHost>(std::move(def));
    prefs().setInt("Level", GameManager::kOrderedLevels - 1);
    host->world().screen().setOrientation(Orientation::Portrait);
    if (!host->startScene("TractorJamGame")) return nullptr;
    host->stepFrame();
    return host;
}

void counters(benchmark::State& state, World& world) {
    state.counters["vehicles"] = world.countWithTag("Player");
    state.counters["objects"] = static_cast<double>(world.objectCount());
    state.counters["errors"] = static_cast<double>(world.caughtErrors().size());
}

void BM_JamVehicleCount(benchmark::State& state) {
    auto host = fullYard();
    if (!host) return state.SkipWithError("the jam scene did not load");
    World& world = host->world();
    for (auto _ : state) benchmark::DoNotOptimize(world.countWithTag("Player"));
    counters(state, world);
}
BENCHMARK(BM_JamVehicleCount);

void BM_JamFrameIdle(benchmark::State& state) {
    auto host = fullYard();
    if (!host) return state.SkipWithError("the jam scene did not load");
    for (auto _ : state) host->stepFrame();
    counters(state, host->world());
}
BENCHMARK(BM_JamFrameIdle);

}  // namespace
}  // namespace furrow
