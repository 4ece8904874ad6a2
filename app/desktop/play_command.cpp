// `furrow play`.
#include "app/desktop/play_command.h"

#include <cmath>
#include <filesystem>
#include <ostream>

#include "app/data_dir.h"
#include "app/desktop/desktop_player.h"
#include "app/desktop/log_file.h"
#include "app/desktop/play_options.h"
#include "app/desktop/sdl_window.h"
#include "app/host.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "services/ads/ad_service.h"

namespace furrow {

namespace {

constexpr double kScreenshotFrameSeconds = 1.0 / 60.0;
// The window player's log, in the data folder.
constexpr const char* kLogFileName = "furrow.log";
constexpr const char* kNoDisplayHint =
    "; to play without a display run ./furrow autoplay or ./furrow scenario FILE (or "
    "./furrow play --headless)";

bool startScene(GameHost& host, const std::string& scene) {
    return scene.empty() ? host.startScene(0) : host.startScene(scene);
}

// Steps fixed frames until `seconds` of frame time have passed (game time, unless the game
// stops its clock), then writes the frame.
int takeScreenshot(DesktopPlayer& player, const PlayOptions& o, std::ostream& err) {
    auto frames = static_cast<long>(std::ceil(o.afterSeconds / kScreenshotFrameSeconds - 1e-9));
    frames = std::max(frames, 1L);
    for (long i = 0; i < frames; ++i)
        if (!player.frame(kScreenshotFrameSeconds)) break;
    std::string error;
    if (!player.saveScreenshot(o.screenshot, &error)) {
        err << "furrow play: " << error << "\n";
        return 4;
    }
    RgbaImage shot = player.capture();
    err << "furrow play: wrote " << o.screenshot << " (" << shot.width << "x" << shot.height
        << ", after " << frames << " frames)\n";
    return 0;
}

int play(const PlayOptions& o, std::ostream& err) {
    GameHostDef def;
    def.platform = Platform::Kind::Desktop;
    def.dataDir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
    if (!o.assetsDir.empty()) def.assetsDir = o.assetsDir;
    def.screenWidth = o.width;
    def.screenHeight = o.height;
    bool shooting = !o.screenshot.empty();
    // In play the driving scene loads on a worker thread behind its bar; a screenshot run keeps
    // the headless rule so its picture is the same on every machine.
    def.threadedLoads = !shooting;
    GameHost host(std::move(def));
    if (!host.ok()) {
        err << "furrow play: " << host.error().message << "\n";
        return 2;
    }
    if (!o.ads.empty()) AdService::Instance().setPolicy(*parseAdPolicy(o.ads).policy);

    DesktopDef d;
    d.width = o.width;
    d.height = o.height;
    d.fullscreen = o.fullscreen;
    d.gles = o.gles;
    d.vsync = !shooting;
    d.launchUrls = !shooting;
    d.screenshotDir = (o.dataDir.empty() ? defaultDataDir() : o.dataDir) + "/screenshots";
    d.showFps = o.fps;
    d.logFrameRate = o.fps;
    // A screenshot is the same picture on every machine: full scale unless asked otherwise.
    d.renderScale = static_cast<float>(o.renderScale > 0.0 ? o.renderScale : shooting ? 1.0 : 0.0);
    std::string error;
    std::unique_ptr<DesktopPlayer> player = DesktopPlayer::open(host.world(), d, &error);
    if (!player) {
        err << "furrow play: " << error << kNoDisplayHint << "\n";
        return 3;
    }
    if (!startScene(host, o.scene)) {
        err << "furrow play: " << host.error().message << "\n";
        return 2;
    }
    for (const std::string& p : host.startupProblems()) err << "furrow play: " << p << "\n";
    if (o.portrait) host.world().screen().setOrientation(Orientation::Portrait);
    if (shooting) return takeScreenshot(*player, o, err);
    player->run();
    return 0;
}

}  // namespace

int runDesktopPlayCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) {
    PlayOptionsParse parsed = parsePlayOptions(args);
    if (!parsed.options) {
        err << "furrow play: " << parsed.error << "\n"
            << playUsage() << "(furrow play --help says what each option does)\n";
        return 2;
    }
    const PlayOptions& o = *parsed.options;
    if (o.help) {
        out << playUsage() << playOptionsHelp();
        return 0;
    }
    if (o.headless) return runPlayCommand(o.headlessArgs, out, err);
    // A picture that could not be kept is refused before the game runs for it.
    if (!o.screenshot.empty())
        if (std::string problem = pngTargetProblem(o.screenshot); !problem.empty()) {
            err << "furrow play: --screenshot " << o.screenshot << ": " << problem << "\n";
            return 2;
        }
    if (std::optional<std::string> why = missingDisplay()) {
        if (o.screenshot.empty()) {
            err << "furrow play: " << *why << kNoDisplayHint << "\n";
            return 3;
        }
        useOffscreenVideo();  // a screenshot needs no one to look at the window
    }
    // The game's log goes to a file in the data folder, problems also to the terminal; --log
    // shows every line as it is written instead.
    std::string logError;
    LogFileDef logDef;
    logDef.path =
        (std::filesystem::path(o.dataDir.empty() ? defaultDataDir() : o.dataDir) / kLogFileName)
            .string();
    std::unique_ptr<LogFile> file = LogFile::open(logDef, &logError);
    if (!file) err << "furrow play: the log is not kept: " << logError << "\n";
    int sink = log().addSink([&](std::string_view line) {
        if (file) file->write(line);
        if (o.logLive)
            out << line << "\n" << std::flush;
        else if (isProblemLine(line))
            err << line << "\n" << std::flush;
    });
    int status = play(o, err);
    log().removeSink(sink);
    return status;
}

}  // namespace furrow
