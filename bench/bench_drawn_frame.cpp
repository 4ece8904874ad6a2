// Drawn frames of the desktop player under Mesa's llvmpipe (SDL's offscreen driver) at 1280x720:
// the main menu, the garage, a jam yard in portrait and the driving scene. For each, the wall time
// of a frame (stepped, drawn and waited for) and the CPU time it cost summed over every thread of
// the process, since llvmpipe rasterises on worker threads: that sum is what the window's CPU use
// is made of. LP_NUM_THREADS in the environment sets the rasteriser's threads as in the window.
// (bench_driving's DrivingDrawnFrame times the driving scene's frame with the tractor on the move.)
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/desktop/desktop_player.h"
#include "app/desktop/sdl_window.h"
#include "app/host.h"
#include "engine/core/world.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/store/store.h"
#include "engine/ui/ui_query.h"
#include "services/ads/ad_service.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kFrameSeconds = 1.0 / 60.0;

// CPU seconds of every thread of the process so far.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The value `share` of the way up the sorted values (0.5 the median).
double quantile(std::vector<double> v, double share) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    auto at = static_cast<std::size_t>(share * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

double median(std::vector<double> v) {
    return quantile(std::move(v), 0.5);
}

double mean(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

// The game in a 1280x720 window with a fresh data folder, played as a person would: clicks go
// through SDL's event queue.
class Session {
public:
    ~Session() {
        player_.reset();
        host_.reset();
        AdService::Instance().reset();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }

    // skipUnchanged: as the window does, frames that look like the one shown are not drawn.
    bool open(benchmark::State& state, const char* scene, bool skipUnchanged) {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);  // llvmpipe, whatever GPU the machine has
        useOffscreenVideo();
        fs::remove_all(data_);
        GameHostDef def;
        def.platform = Platform::Kind::Desktop;
        def.dataDir = data_.string();
        def.screenWidth = kWidth;
        def.screenHeight = kHeight;
        host_ = std::make_unique<GameHost>(std::move(def));
        if (!host_->ok()) return fail(state, host_->error().message);
        DesktopDef d;
        d.width = kWidth;
        d.height = kHeight;
        d.vsync = false;
        d.openAudio = false;
        d.launchUrls = false;
        d.skipUnchangedFrames = skipUnchanged;
        // As the window chooses it for the driver, unless FURROW_BENCH_RENDER_SCALE says.
        const char* scale = std::getenv("FURROW_BENCH_RENDER_SCALE");
        d.renderScale = scale ? std::strtof(scale, nullptr) : 0.0f;
        std::string error;
        player_ = DesktopPlayer::open(host_->world(), d, &error);
        if (!player_) return fail(state, error);
        if (!host_->startScene(scene)) return fail(state, host_->error().message);
        return true;
    }

    // One frame, waiting until the driver has drawn it.
    void frame() {
        player_->frame(kFrameSeconds);
        player_->renderer().finish();
    }
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s / kFrameSeconds + 0.5); ++i) frame();
    }

    // Clicks a UI element where it is on the screen; false when it is not there.
    bool click(benchmark::State& state, const std::string& path) {
        SceneObject* o = host_->world().find(path);
        std::optional<glm::vec2> p = o ? uiScreenPointOf(*o) : std::nullopt;
        if (!p) return fail(state, path + " is not on the screen");
        pushLeftClick(player_->windowPointOf(*p));
        seconds(0.1);
        return true;
    }

    World& world() { return host_->world(); }
    DesktopPlayer& player() { return *player_; }

private:
    bool fail(benchmark::State& state, const std::string& why) {
        state.SkipWithError(why.c_str());
        return false;
    }

    fs::path data_ = fs::temp_directory_path() / ("furrow-drawn-" + std::to_string(getpid()));
    std::unique_ptr<GameHost> host_;
    std::unique_ptr<DesktopPlayer> player_;
};

enum class Shot { MainMenu, Garage, JamYard, Driving };

// Brings the session to the picture that is measured; false (the benchmark skipped) when a step
// does not work.
bool reach(Session& s, benchmark::State& state, Shot shot, bool skipUnchanged) {
    switch (shot) {
        case Shot::MainMenu:
            if (!s.open(state, "Main Menu", skipUnchanged)) return false;
            s.seconds(1.0);
            return true;
        case Shot::Garage:
            if (!s.open(state, "Main Menu", skipUnchanged)) return false;
            s.seconds(0.5);
            if (!s.click(state, "/Canvas/MainMenuPanel/PlayButton")) return false;
            s.seconds(0.5);
            if (!s.click(state, "/Canvas/ModeSelectionPanel/CargoModeButton")) return false;
            s.seconds(1.0);
            return true;
        case Shot::JamYard:
            if (!s.open(state, "TractorJamGame", skipUnchanged)) return false;
            s.world().screen().setOrientation(Orientation::Portrait);
            s.seconds(1.0);
            return true;
        case Shot::Driving:
            // Past the intro, the interstitial card that closes itself and the objectives card,
            // driving off down the yard with the chase camera behind.
            if (!s.open(state, "Gameplay", skipUnchanged)) return false;
            s.seconds(0.5);
            if (!s.click(state, "/Cutscenes/IntroCutscene/CutsceneCanvas/SkipButton")) return false;
            s.seconds(5.0);
            if (!s.click(state, "/GameCanvas/ObjectivesPanel/OkButton")) return false;
            pushKey(SDLK_UP, true);
            s.seconds(1.0);
            return true;
    }
    return false;
}

struct FrameCosts {
    std::vector<double> wall, cpu, step;
    int drawn = 0;        // frames that were drawn (the others looked like the one shown)
    double pixels = 0.0;  // the frames' pixels drawn, summed (only where a frame changed)
};

FrameCosts measure(Session& s, benchmark::State& state) {
    FrameCosts costs;
    for (auto _ : state) {
        double cpu = processCpuSeconds();
        auto t = Clock::now();
        s.frame();
        double wall = std::chrono::duration<double>(Clock::now() - t).count();
        costs.wall.push_back(wall);
        costs.cpu.push_back(processCpuSeconds() - cpu);
        costs.step.push_back(s.player().lastStepSeconds());
        const RenderStats& stats = s.player().renderer().stats();
        if (stats.drawn) ++costs.drawn;
        costs.pixels += static_cast<double>(stats.pixelsDrawn);
        state.SetIterationTime(wall);
    }
    return costs;
}

void report(benchmark::State& state, Session& s, const FrameCosts& c) {
    const RenderStats& stats = s.player().renderer().stats();
    state.counters["drawn_share"] =
        c.wall.empty() ? 0.0 : static_cast<double>(c.drawn) / static_cast<double>(c.wall.size());
    state.counters["render_scale"] = s.player().renderer().renderScale();
    // The share of the screen drawn again, per frame.
    state.counters["pixels_drawn_share"] =
        c.wall.empty() ? 0.0 : c.pixels / (static_cast<double>(c.wall.size()) * kWidth * kHeight);
    double cpuMs = mean(c.cpu) * 1e3;
    state.counters["wall_median_ms"] = median(c.wall) * 1e3;
    // Frames slower than this one in twenty: 60 fps is held while it stays under 16.7 ms.
    state.counters["wall_p95_ms"] = quantile(c.wall, 0.95) * 1e3;
    state.counters["cpu_median_ms"] = median(c.cpu) * 1e3;
    state.counters["cpu_mean_ms"] = cpuMs;
    // One core's share the frames would take at 60 drawn frames a second.
    state.counters["cpu_pct_at_60fps"] = cpuMs * 60.0 / 10.0;
    state.counters["step_median_ms"] = median(c.step) * 1e3;
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(s.player().renderer().driverName() +
                   ", LP_NUM_THREADS=" + (threads ? threads : "unset"));
}

const char* shotName(Shot shot) {
    const char* names[] = {"main_menu", "garage", "jam_yard", "driving"};
    return names[static_cast<int>(shot)];
}

// With FURROW_BENCH_SHOTS=DIR set, the picture measured is saved there, to see what was drawn.
void saveShot(Session& s, Shot shot) {
    const char* dir = std::getenv("FURROW_BENCH_SHOTS");
    if (!dir || !*dir) return;
    std::string error;
    s.player().saveScreenshot((fs::path(dir) / (std::string(shotName(shot)) + ".png")).string(),
                              &error);
}

// Every frame drawn, even one that looks like the last: the cost of drawing the picture.
void BM_DrawnFrameCpu(benchmark::State& state) {
    Session s;
    auto shot = static_cast<Shot>(state.range(0));
    if (!reach(s, state, shot, false)) return;
    saveShot(s, shot);
    FrameCosts c = measure(s, state);
    report(state, s, c);
}
BENCHMARK(BM_DrawnFrameCpu)
    ->ArgName("scene")
    ->Arg(static_cast<int>(Shot::MainMenu))
    ->Arg(static_cast<int>(Shot::Garage))
    ->Arg(static_cast<int>(Shot::JamYard))
    ->Arg(static_cast<int>(Shot::Driving))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(240);

// As the window runs: a frame that looks like the one shown is neither drawn nor shown, so an
// idle screen costs its World step, and a moving one what changed. drawn_share says how many
// frames were drawn, pixels_drawn_share how much of them (driving: the tractor on the move).
void BM_IdleFrameCpu(benchmark::State& state) {
    Session s;
    if (!reach(s, state, static_cast<Shot>(state.range(0)), true)) return;
    FrameCosts c = measure(s, state);
    report(state, s, c);
}
BENCHMARK(BM_IdleFrameCpu)
    ->ArgName("scene")
    ->Arg(static_cast<int>(Shot::MainMenu))
    ->Arg(static_cast<int>(Shot::Garage))
    ->Arg(static_cast<int>(Shot::JamYard))
    ->Arg(static_cast<int>(Shot::Driving))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(240);

}  // namespace
}  // namespace furrow
