// The desktop player under Mesa's llvmpipe (SDL's offscreen driver, no display needed): the frame
// time of the main menu and of a jam yard at 1280x720 (median and 95th percentile, with the
// World's step and the drawing apart), the time from launch to the first drawn frame, and the
// process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/desktop/desktop_player.h"
#include "app/desktop/sdl_window.h"
#include "app/host.h"
#include "engine/core/world.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/store/store.h"
#include "services/ads/ad_service.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double peakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// CPU seconds of every thread of the process so far (llvmpipe draws on worker threads): unlike
// wall time this does not change when other programs load the machine.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// A game host with a fresh data folder and its window, 1280x720 in landscape.
struct Session {
    fs::path data = fs::temp_directory_path() / ("furrow-bench-" + std::to_string(getpid()));
    std::unique_ptr<GameHost> host;
    std::unique_ptr<DesktopPlayer> player;

    bool open(benchmark::State& state) {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);  // llvmpipe, whatever GPU the machine has
        useOffscreenVideo();
        fs::remove_all(data);
        GameHostDef def;
        def.platform = Platform::Kind::Desktop;
        def.dataDir = data.string();
        def.screenWidth = 1280;
        def.screenHeight = 720;
        host = std::make_unique<GameHost>(std::move(def));
        if (!host->ok()) {
            state.SkipWithError(host->error().message.c_str());
            return false;
        }
        DesktopDef d;
        d.vsync = false;
        d.openAudio = false;
        d.launchUrls = false;
        std::string error;
        player = DesktopPlayer::open(host->world(), d, &error);
        if (!player) {
            state.SkipWithError(error.c_str());
            return false;
        }
        return true;
    }
    bool start(benchmark::State& state, const char* scene) {
        if (!host->startScene(scene)) {
            state.SkipWithError(host->error().message.c_str());
            return false;
        }
        return true;
    }
    // One frame, waiting until the driver has drawn it.
    void frame() {
        player->frame(1.0 / 60.0);
        player->renderer().finish();
    }
    ~Session() {
        player.reset();
        host.reset();
        AdService::Instance().reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
};

void frameTimes(benchmark::State& state, const char* scene, bool portrait) {
    Session s;
    if (!s.open(state) || !s.start(state, scene)) return;
    if (portrait) s.host->world().screen().setOrientation(Orientation::Portrait);
    for (int i = 0; i < 60; ++i) s.frame();  // past loading, the turn and first uploads
    std::vector<double> total, step, draw;
    double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        auto t = Clock::now();
        s.frame();
        total.push_back(since(t));
        step.push_back(s.player->lastStepSeconds());
        draw.push_back(s.player->lastDrawSeconds());
    }
    state.counters["cpu_ms_per_frame"] =
        (processCpuSeconds() - cpuStart) * 1e3 / static_cast<double>(total.size());
    state.counters["median_ms"] = percentile(total, 0.5) * 1e3;
    state.counters["p95_ms"] = percentile(total, 0.95) * 1e3;
    state.counters["step_median_ms"] = percentile(step, 0.5) * 1e3;
    state.counters["draw_median_ms"] = percentile(draw, 0.5) * 1e3;
    state.counters["draw_calls"] = s.player->renderer().stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(s.player->renderer().stats().triangles);
    state.counters["peak_rss_mb"] = peakMemoryMb();
    state.SetLabel(s.player->renderer().driverName());
}

void BM_MainMenuFrame(benchmark::State& state) {
    frameTimes(state, "Main Menu", false);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_JamYardFramePortrait(benchmark::State& state) {
    frameTimes(state, "TractorJamGame", true);
}
BENCHMARK(BM_JamYardFramePortrait)->Unit(benchmark::kMillisecond)->Iterations(300);

// From nothing to the start-up scene's first frame on the screen: host, window and renderer,
// scene load, one frame drawn.
void BM_LaunchToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto t = Clock::now();
        Session s;
        if (!s.open(state) || !s.start(state, "Start")) return;
        s.frame();
        state.SetIterationTime(since(t));
    }
    state.counters["peak_rss_mb"] = peakMemoryMb();
}
BENCHMARK(BM_LaunchToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
}  // namespace furrow
