// The driving scene ("Gameplay", the whole farm) with the selected garage tractor released and
// driven: a frame of logic and physics alone, headless; a drawn frame at 1280x720 under Mesa's
// llvmpipe (SDL's offscreen driver; LP_NUM_THREADS sets its worker threads); loading the scene
// (preparing the file, then activating it); and the process's peak memory while driving.
//
// The tractor is driven as a player on the keyboard would: Up held, Right held one second in
// four, so it weaves across the farm rather than leaving it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/desktop_player.h"
#include "app/desktop/sdl_window.h"
#include "app/host.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/store/store.h"
#include "game/state/global_script.h"
#include "services/ads/ad_service.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kScene = "Gameplay";
constexpr double kFrame = 1.0 / 60.0;

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double peakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Resident memory now, MB.
double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// CPU seconds of every thread of the process so far (llvmpipe rasterises on worker threads).
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// The first component of that registered type in the World, or null.
Component* findComponent(World& world, std::string_view type) {
    for (SceneObject* o : world.allObjects())
        if (Component* c = o->getComponent(type)) return c;
    return nullptr;
}

// A game host on a fresh data folder, the cargo mode with garage tractor 0 selected.
struct Game {
    fs::path data = fs::temp_directory_path() / ("furrow-bench-drive-" + std::to_string(getpid()));
    std::unique_ptr<GameHost> host;
    VehicleController* tractor = nullptr;
    int frame = 0;

    bool open(benchmark::State& state, int screenWidth = 1280, int screenHeight = 720) {
        fs::remove_all(data);
        GameHostDef def;
        def.platform = Platform::Kind::Desktop;
        def.dataDir = data.string();
        def.screenWidth = screenWidth;
        def.screenHeight = screenHeight;
        host = std::make_unique<GameHost>(std::move(def));
        if (!host->ok()) {
            state.SkipWithError(host->error().message.c_str());
            return false;
        }
        GlobalScript::selectedTractor = 0;
        GlobalScript::selectedLevel = 0;
        return true;
    }
    bool start(benchmark::State& state) {
        if (!host->startScene(kScene)) {
            state.SkipWithError(host->error().message.c_str());
            return false;
        }
        return true;
    }
    // Past the level's opening: the objectives panel answered, the tractor released.
    bool release(benchmark::State& state, const std::function<void()>& step) {
        for (int i = 0; i < 30; ++i) step();
        if (Component* handler = findComponent(host->world(), "GamePlayHandler"))
            callOperation(*handler, "Ok_Objectives");
        for (int i = 0; i < 5; ++i) step();
        for (SceneObject* o : host->world().allObjects()) {
            auto* v = o->getComponent<VehicleController>();
            if (v && v->isActiveAndEnabled() && v->canControl) tractor = v;
        }
        if (!tractor) {
            state.SkipWithError("no released vehicle in the driving scene");
            return false;
        }
        return true;
    }
    // The keys a driver holds this frame (set before the frame's input is read).
    void drive(Input& input) {
        input.setKey("Up", true);
        input.setKey("Right", (frame++ / 60) % 4 == 3);
    }
    ~Game() {
        host.reset();
        AdService::Instance().reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
};

// Preparing the scene file (parse and prefabs, the part a background load runs off the main
// thread) and activating it (building the objects, waking them, their first frame), apart.
void BM_LoadGameplay(benchmark::State& state) {
    std::vector<double> prepare, activate, firstFrame;
    for (auto _ : state) {
        Game g;
        if (!g.open(state)) return;
        World& world = g.host->world();
        int index = world.scenes().indexOf(kScene);
        if (index < 0) return state.SkipWithError("no Gameplay in the build list");
        const SceneEntry& entry = world.scenes().buildList()[static_cast<std::size_t>(index)];
        auto t = Clock::now();
        auto prepared = JsonSceneSource(g.host->assetsDir()).prepare(entry);
        prepare.push_back(since(t));
        t = Clock::now();
        world.scenes().loadSceneNow(index);
        double total = since(t);
        activate.push_back(std::max(0.0, total - prepare.back()));
        t = Clock::now();
        g.host->stepFrame();
        firstFrame.push_back(since(t));
        state.SetIterationTime(total);
    }
    state.counters["prepare_ms"] = percentile(prepare, 0.5) * 1e3;
    state.counters["activate_ms"] = percentile(activate, 0.5) * 1e3;
    state.counters["first_frame_ms"] = percentile(firstFrame, 0.5) * 1e3;
    state.counters["peak_rss_mb"] = peakMemoryMb();
}
BENCHMARK(BM_LoadGameplay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// One frame of the driving scene with no drawing: the game's frame steps and the physics ticks.
void BM_DrivingLogicFrame(benchmark::State& state) {
    Game g;
    if (!g.open(state) || !g.start(state)) return;
    World& world = g.host->world();
    auto step = [&] {
        world.input().beginFrame();
        g.drive(world.input());
        world.step(kFrame);
    };
    if (!g.release(state, step)) return;
    for (int i = 0; i < 120; ++i) step();  // up to speed
    std::vector<double> times;
    double speed = 0.0;
    for (auto _ : state) {
        auto t = Clock::now();
        step();
        times.push_back(since(t));
        speed += g.tractor->speedKmh();
    }
    state.counters["median_ms"] = percentile(times, 0.5) * 1e3;
    state.counters["p95_ms"] = percentile(times, 0.95) * 1e3;
    state.counters["speed_kmh"] = speed / static_cast<double>(times.size());
    state.counters["objects"] = static_cast<double>(world.allObjects().size());
    state.counters["rss_mb"] = residentMb();
    state.counters["peak_rss_mb"] = peakMemoryMb();
}
BENCHMARK(BM_DrivingLogicFrame)->Unit(benchmark::kMillisecond)->Iterations(1200);

// A drawn frame in the window player: input, the World's step, drawing the farm, the UI and the
// minimap, waiting for the driver to finish.
void BM_DrivingDrawnFrame(benchmark::State& state) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);  // llvmpipe, whatever GPU the machine has
    useOffscreenVideo();
    Game g;
    if (!g.open(state) || !g.start(state)) return;
    DesktopDef d;
    d.vsync = false;
    d.openAudio = false;
    d.launchUrls = false;
    std::string error;
    std::unique_ptr<DesktopPlayer> player = DesktopPlayer::open(g.host->world(), d, &error);
    if (!player) return state.SkipWithError(error.c_str());
    double sceneAndWindowMb = residentMb();
    // The player feeds the window's (empty) input each frame; the driver's keys go on top.
    auto step = [&] {
        g.drive(g.host->world().input());
        player->frame(kFrame);
        player->renderer().finish();
    };
    if (!g.release(state, step)) return;
    for (int i = 0; i < 60; ++i) step();
    double drivingMb = residentMb();
    std::vector<double> total, stepTimes, draw, cpu;
    for (auto _ : state) {
        double cpuStart = processCpuSeconds();
        auto t = Clock::now();
        step();
        total.push_back(since(t));
        cpu.push_back(processCpuSeconds() - cpuStart);
        stepTimes.push_back(player->lastStepSeconds());
        draw.push_back(player->lastDrawSeconds());
    }
    state.counters["median_ms"] = percentile(total, 0.5) * 1e3;
    state.counters["p95_ms"] = percentile(total, 0.95) * 1e3;
    state.counters["step_median_ms"] = percentile(stepTimes, 0.5) * 1e3;
    state.counters["draw_median_ms"] = percentile(draw, 0.5) * 1e3;
    // CPU time of a drawn frame summed over all threads: what the window's CPU use is made of.
    state.counters["cpu_median_ms"] = percentile(cpu, 0.5) * 1e3;
    state.counters["draw_calls"] = player->renderer().stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(player->renderer().stats().triangles);
    state.counters["rss_window_mb"] = sceneAndWindowMb;  // the scene loaded, the window open
    state.counters["rss_driving_mb"] = drivingMb;        // after a second of drawn driving
    state.counters["peak_rss_mb"] = peakMemoryMb();
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(player->renderer().driverName() +
                   " LP_NUM_THREADS=" + (threads ? threads : "default"));
    player.reset();
}
BENCHMARK(BM_DrivingDrawnFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace furrow
