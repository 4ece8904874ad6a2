// Loading a generated 5,000-object scene file: read and parse (prepare, the part a background
// load runs off the main thread), build into a World (instantiate), and both. Two shapes: plain
// objects, and the same count made of prefab instances with overrides.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"

namespace {

using namespace furrow;

// Generates scene and prefab JSON in a temporary folder, then times JsonSceneSource on it. The
// text is built bottom up: fill replaces the tokens, gauge and plainRoot or prefabRoot assemble
// one root, and the Assets constructor joins kRoots of them into each scene file. Benchmarks reach
// the files through assets(), which writes them and registers the component types on its first
// call, so both are ready before prepare runs. Instantiation needs the result of prepare and a
// World, and a new World is used for each iteration.
constexpr int kRoots = 1000;
constexpr int kChildrenPerRoot = 4;  // 1,000 roots * (1 + 4) = 5,000 objects

// These values are filled from the JSON that gauge writes and, for prefab instances, from the
// level override in prefabRoot.
class BenchGauge : public Behaviour {
public:
    float level = 0.0f;
    int notches = 0;
    glm::vec4 tint{1.0f};
};

// Mixes plain values with references to an object, to a component and to a list of objects, so
// loading has paths to resolve as well as values to read.
class BenchBoard : public Behaviour {
public:
    std::string label;
    Handle<SceneObject> target;
    Handle<BenchGauge> gauge;
    std::vector<Handle<SceneObject>> points;
    glm::vec3 offset{0.0f};
    bool armed = false;
};

// The field names must equal the JSON keys written by gauge, plainRoot and prefabRoot. Runs once,
// from assets().
void registerBenchTypes() {
    registry()
        .component<BenchGauge>("BenchGauge")
        .field("level", &BenchGauge::level)
        .field("notches", &BenchGauge::notches)
        .field("tint", &BenchGauge::tint);
    registry()
        .component<BenchBoard>("BenchBoard")
        .field("label", &BenchBoard::label)
        .field("target", &BenchBoard::target)
        .field("gauge", &BenchBoard::gauge)
        .field("points", &BenchBoard::points)
        .field("offset", &BenchBoard::offset)
        .field("armed", &BenchBoard::armed);
}

// text with every "$N" replaced by name and every "$R" by number.
std::string fill(std::string text, const std::string& name, int number) {
    // Names go in before numbers, so a "$R" inside a name would be replaced as well.
    for (auto [key, value] : {std::pair{"$N", name}, std::pair{"$R", std::to_string(number)}}) {
        // The search resumes at the start of the inserted text, so a value must not contain its
        // own key or the loop would never end.
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
            text.replace(at, 2, value);
    }
    return text;
}

// The ".5" follows the inserted number, so i = 137 gives 137 % 100 = 37 and a level of 37.5.
std::string gauge(int i) {
    return fill(R"({"type": "BenchGauge", "level": $R.5, "notches": 3,
                    "tint": [1, 0.5, 0.25, 1]})",
                "", i % 100);
}

// Each root: a board pointing at its own children, and four children with a gauge each.
std::string plainRoot(int r) {
    // Paths start with the root's own name: r = 7 gives "/Unit 7/Part 1". Unique names therefore
    // keep each board pointing at its own children.
    std::string out = fill(R"({"name": "$N", "position": [$R, 0, 0], "tag": "Untagged", "layer": 8,
        "components": [{"type": "BenchBoard", "label": "unit", "target": "/$N/[0]",
                        "gauge": "/$N/Part 1", "points": ["/$N/Part 2", "/$N/Part 3"],
                        "offset": [0, 1, 0], "armed": true}],
        "children": [)",
                           "Unit " + std::to_string(r), r);
    // Gauges are numbered across the whole scene: root 30, child 1 is 30 * 4 + 1 = 121, a level of
    // 21.5. The comma is left out after the last child, as JSON allows no trailing one.
    for (int c = 0; c < kChildrenPerRoot; ++c) {
        out += fill(R"({"name": "Part $R", "position": [0, 0, $R], "components": [)", "", c) +
               gauge(r * kChildrenPerRoot + c) + "]}" + (c + 1 < kChildrenPerRoot ? ", " : "");
    }
    return out + "]}";
}

// The overrides address children by the names plainRoot gives them, so a renamed part must change
// here too. Root 250 sets the level of "Part 1" to 250 in place of the prefab's 1.5.
std::string prefabRoot(int r) {
    return fill(R"({"prefab": "prefabs/unit.json", "name": "Unit $R", "position": [$R, 0, 0],
        "overrides": [{"path": "Part 1", "component": "BenchGauge", "fields": {"level": $R}},
                      {"path": "Part 3", "active": false}]})",
                "", r);
}

class Assets {
public:
    Assets() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "furrow-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so root_ can take the name only after this
        // call.
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        // The prefab is plainRoot(0) in another wrapper, which gives each instance the same five
        // objects as a plain root.
        write("prefabs/unit.json",
              "{\"format\": \"furrow-prefab/1\", \"root\": " + plainRoot(0) + "}");
        std::string plain, prefabbed;
        for (int r = 0; r < kRoots; ++r) {
            plain += std::string(r ? ",\n" : "") + plainRoot(r);
            prefabbed += std::string(r ? ",\n" : "") + prefabRoot(r);
        }
        write("scenes/plain.json",
              "{\"format\": \"furrow-scene/1\", \"objects\": [" + plain + "]}");
        write("scenes/prefabs.json",
              "{\"format\": \"furrow-scene/1\", \"objects\": [" + prefabbed + "]}");
    }
    ~Assets() {
        std::error_code ec;
        // With the error code, a failed removal is reported in ec and does not throw out of the
        // destructor.
        std::filesystem::remove_all(root_, ec);
    }
    const std::string& dir() const { return root_; }

private:
    void write(const std::string& rel, const std::string& text) {
        std::filesystem::path p = std::filesystem::path(root_) / rel;
        // An ofstream creates no folders, so the parent must exist first. The temporary stream
        // closes at the end of its statement, which leaves the file complete on return.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    std::string root_;
};

Assets& assets() {
    // Benchmark functions can be entered several times, and the statics keep generation and
    // registration to one run per process. The folder is removed when the process exits.
    static Assets a;
    static bool registered = (registerBenchTypes(), true);
    (void)registered;
    return a;
}

SceneEntry entryFor(int shape) {
    return {"Bench", assets().dir() + (shape == 0 ? "/scenes/plain.json" : "/scenes/prefabs.json")};
}

// Errors collected in the World mark the run as failed, so a partly built scene does not pass as a
// timing. Must run before the World is destroyed.
void checkClean(benchmark::State& state, const World& world) {
    if (!world.caughtErrors().empty()) state.SkipWithError(world.caughtErrors()[0].message.c_str());
}

void BM_Prepare(benchmark::State& state) {
    JsonSceneSource source(assets().dir());
    SceneEntry entry = entryFor(static_cast<int>(state.range(0)));
    // The prepared result is a temporary, so releasing it is part of the measured time.
    for (auto _ : state) benchmark::DoNotOptimize(source.prepare(entry));
    state.SetItemsProcessed(state.iterations() * kRoots * (1 + kChildrenPerRoot));
}

void BM_Instantiate(benchmark::State& state) {
    JsonSceneSource source(assets().dir());
    SceneEntry entry = entryFor(static_cast<int>(state.range(0)));
    // Prepared once and reused by every iteration, which keeps reading and parsing out of the
    // measurement.
    auto prepared = source.prepare(entry);
    for (auto _ : state) {
        // Creating, checking and destroying the World are not timed. The clock must run again at
        // the end of the body, because the next iteration starts by pausing it.
        state.PauseTiming();
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        source.instantiate(*world, entry, *prepared);
        state.PauseTiming();
        checkClean(state, *world);
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRoots * (1 + kChildrenPerRoot));
}

// What a scene switch costs the loader: prepare, then build.
void BM_Load(benchmark::State& state) {
    JsonSceneSource source(assets().dir());
    SceneEntry entry = entryFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        // Being local to the loop body, this is released after the last ResumeTiming, so its
        // destruction counts here, unlike in BM_Instantiate.
        auto prepared = source.prepare(entry);
        source.instantiate(*world, entry, *prepared);
        state.PauseTiming();
        checkClean(state, *world);
        world.reset();
        state.ResumeTiming();
    }
    // Counts 1,000 * 5 = 5,000 objects per iteration for both shapes, so the rate reads as objects
    // per second.
    state.SetItemsProcessed(state.iterations() * kRoots * (1 + kChildrenPerRoot));
}

// Argument 0: 5,000 plain objects; 1: 1,000 instances of a 5-object prefab with overrides.
BENCHMARK(BM_Prepare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Instantiate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
