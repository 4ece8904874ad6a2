// The jam yard solver over the 50 templates as shipped, the exit-only planner, and the generator.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/jam/yard_files.h"
#include "tools/jam/yard_generator.h"
#include "tools/jam/yard_solver.h"

namespace {

using namespace furrow::jam;

// Reads the yard files on the first call and keeps them for the life of the process, so the
// benchmarks that use the list share one load. Yards are appended from level 1 upward, which is
// why level N is found at index N - 1 when every file reads.
const std::vector<Yard>& shippedYards() {
    static const std::vector<Yard> yards = [] {
        std::vector<Yard> out;
        for (int level = 1; level <= kYardCount; ++level) {
            std::string path =
                std::string(FURROW_ASSETS_DIR) + "/" + kYardsFolder + "/" + yardFileName(level);
            YardRead read = readYardFile(path);
            // A file that yields no yard is skipped rather than ending the load, so the list comes
            // out shorter than kYardCount; callers detect this by its size.
            if (read.yard) out.push_back(*read.yard);
        }
        return out;
    }();
    return yards;
}

// The fewest swipes for every one of the 50 yards, one iteration = all 50.
void BM_SolveAllTemplates(benchmark::State& state) {
    const std::vector<Yard>& yards = shippedYards();
    if (yards.size() != static_cast<std::size_t>(kYardCount)) {
        state.SkipWithError("the yard files are missing or broken: run jam_yards --check");
        return;
    }
    std::size_t states = 0;
    for (auto _ : state) {
        // Starts again on each pass, so the counter reports one sweep of the yards and does not
        // grow with the iteration count.
        states = 0;
        for (const Yard& yard : yards) {
            Solution s = solveMinimal(yard);
            states += s.statesSeen;
            benchmark::DoNotOptimize(s.minimalSwipes);
        }
    }
    state.counters["states"] = static_cast<double>(states);
    // The library multiplies this by the iterations and divides by the time: 50 yards over 10
    // iterations in 2 seconds show as 25 0 yards/s.
    state.counters["yards/s"] = benchmark::Counter(static_cast<double>(yards.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SolveAllTemplates)->Unit(benchmark::kMillisecond);

// The hardest template alone, guided, then breadth-first over the first N levels, to show what
// the guide saves as yards fill up.
void BM_SolveLevel(benchmark::State& state) {
    const std::vector<Yard>& yards = shippedYards();
    std::size_t level = static_cast<std::size_t>(state.range(0));
    bool guided = state.range(1) != 0;
    // Levels count from 1, so level 50 needs at least 50 entries before index 49 may be read.
    if (yards.size() < level) {
        state.SkipWithError("the yard files are missing or broken: run jam_yards --check");
        return;
    }
    Solution s;
    for (auto _ : state) {
        // The solution is declared outside the loop because the status check and counters below
        // read the last solve. The state cap bounds the unguided searches.
        s = solveMinimal(yards[level - 1], {.maxStates = 20'000'000, .guided = guided});
        benchmark::DoNotOptimize(s.minimalSwipes);
    }
    if (s.status != SolveStatus::Solved) state.SkipWithError("not solved within the state limit");
    state.counters["states"] = static_cast<double>(s.statesSeen);
    state.counters["swipes"] = s.minimalSwipes;
}
// Each pair is level, then guided: {50, 1} solves level 50 with the guide, {50, 0} without it.
BENCHMARK(BM_SolveLevel)
    ->ArgNames({"level", "guided"})
    ->Args({50, 1})
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({30, 0})
    ->Args({40, 0})
    ->Args({50, 0})
    ->Unit(benchmark::kMillisecond);

void BM_PlanExitsAllTemplates(benchmark::State& state) {
    const std::vector<Yard>& yards = shippedYards();
    for (auto _ : state)
        for (const Yard& yard : yards) benchmark::DoNotOptimize(planExits(yard).depth);
}
BENCHMARK(BM_PlanExitsAllTemplates)->Unit(benchmark::kMicrosecond);

// Generating all 50 levels from the seed, solver checks included.
void BM_GenerateAllYards(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(generateYards().size());
}
BENCHMARK(BM_GenerateAllYards)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
