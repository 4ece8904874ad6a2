// GameHost: a World set up to play the game, and the headless play loop.
#include "app/host.h"

#include <cmath>
#include <iostream>
#include <mutex>

#include "app/data_dir.h"
#include "app/modules.h"
#include "app/number_arg.h"
#include "engine/core/core_types.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/data/project.h"
#include "engine/data/scene_loader.h"
#include "engine/store/memory_store.h"
#include "engine/store/prefs.h"
#include "engine/store/store.h"
#include "game/game_types.h"

namespace furrow {

// The scenario hooks go in last. If a registration throws, std::call_once leaves the flag unset,
// so the next call starts again from the core types.
void registerAllTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerCoreTypes(registry());
        registerModuleTypes();
        registerGameTypes(registry());
        installScenarioHooks();
    });
}

namespace {

bool isDataProblem(const std::string& code) {
    return code.rfind("data.", 0) == 0 || code.rfind("scene.need-", 0) == 0;
}

std::string sceneNames(const std::vector<SceneEntry>& scenes) {
    std::string out;
    for (const SceneEntry& e : scenes) out += (out.empty() ? "" : ", ") + e.name;
    return out.empty() ? "none" : out;
}

}  // namespace

// Types are registered before the world is set up, and the settings store is installed before a
// scene source is chosen. A project that cannot be used does not throw from here: error_ is set
// and construction runs on to the end.
GameHost::GameHost(GameHostDef def)
    : world_(std::make_unique<World>()),
      frameSeconds_(def.frameSeconds),
      assetsDir_(def.assetsDir) {
    registerAllTypes();
    World& w = *world_;
    w.platform().setKind(def.platform);
    w.screen().setLandscapeSize(def.screenWidth, def.screenHeight);
    w.random().reseed(def.seed);
    prepareModules(w, def.assetsDir, def.dataDir);
    if (def.store)
        setPrefs(std::move(def.store));
    else if (!def.dataDir.empty())
        setPrefs(openStore(def.dataDir));
    else
        setPrefs(std::make_unique<MemoryStore>());
    if (def.source) {
        source_ = def.source;
        w.scenes().setBuildList(def.buildList);
        w.declareTags(def.tags);
    } else {
        loadProject(def);
    }
    // source_ is still null here when the project could not be used; startScene(int) then returns
    // on error_ before it loads anything.
    w.scenes().setSource(source_);
    w.scenes().setThreadedLoads(def.threadedLoads);
}

GameHost::~GameHost() {
    // The world goes first, while the game's store is still installed, so code that runs during
    // its teardown still finds those settings.
    world_.reset();
    // The settings file closes with the game that opened it.
    setPrefs(std::make_unique<MemoryStore>());
}

// On a ProjectError this returns before it changes the world's build list or tags, and source_
// stays null; other exceptions leave the constructor. The call below needs its furrow:: because
// the plain name would find this member.
void GameHost::loadProject(const GameHostDef& def) {
    Project project;
    try {
        project = furrow::loadProject(def.assetsDir);
    } catch (const ProjectError& e) {
        std::string message = "the project in " + def.assetsDir + " cannot be used";
        for (const Diagnostic& d : e.diagnostics()) message += "\n  " + d.text();
        return fail(host_errc::kProject, message);
    }
    for (const Diagnostic& d : project.diagnostics) startupProblems_.push_back(d.text());
    world_->scenes().setBuildList(project.scenes);
    world_->declareTags(project.tags);
    auto source = std::make_shared<JsonSceneSource>(def.assetsDir);
    source->setCheckNeeds(def.checkNeeds);
    source_ = std::move(source);
}

// Replaces an earlier error. Nothing clears error_ afterwards, so ok() stays false and
// startScene(int) refuses to load.
void GameHost::fail(const char* code, std::string message) {
    error_ = std::make_unique<HostError>(HostError{code, std::move(message)});
}

bool GameHost::startScene(std::string_view name) {
    if (name.empty()) return startScene(0);
    int index = world_->scenes().indexOf(name);
    if (index < 0) {
        fail(host_errc::kNoScene, "scene \"" + std::string(name) +
                                      "\" is not in the build list (it has " +
                                      sceneNames(world_->scenes().buildList()) + ")");
        return false;
    }
    return startScene(index);
}

bool GameHost::startScene(int buildIndex) {
    if (error_) return false;
    const auto& build = world_->scenes().buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(build.size()) || !source_) {
        fail(host_errc::kNoScene, "scene index " + std::to_string(buildIndex) +
                                      " is not in the build list (it has " +
                                      std::to_string(build.size()) + " scenes)");
        return false;
    }
    // The world may already hold errors, so only those added by this load are looked at: with 2
    // before and 5 after, indices 2 to 4.
    std::size_t before = world_->caughtErrors().size();
    try {
        world_->scenes().loadSceneNow(buildIndex);
    } catch (const std::exception& e) {
        fail(host_errc::kSceneData, e.what());
        return false;
    }
    const auto& errors = world_->caughtErrors();
    for (std::size_t i = before; i < errors.size(); ++i)
        if (isDataProblem(errors[i].code)) startupProblems_.push_back(errors[i].message);
    return true;
}

void GameHost::stepFrame() {
    world_->step(frameSeconds_);
}

HeadlessRun runHeadless(GameHost& host, double seconds) {
    HeadlessRun run;
    World& w = host.world();
    double start = w.time().time;
    // Basis of the frame cap: 10 s at 0.25 s a frame is 40 frames, so the run stops at 40 * 20 +
    // 600 = 1400. A frame time of zero or less gives 0 here and a cap of 600.
    double nominal = host.frameSeconds() > 0 ? std::ceil(seconds / host.frameSeconds()) : 0;
    // The upper limit keeps the cast within std::int64_t, which ends near 9.22e18; converting a
    // larger double is undefined.
    auto maxFrames = static_cast<std::int64_t>(std::min(nominal * 20.0 + 600.0, 9.0e18));
    // The 1e-9 absorbs rounding in the summed frame times: ten frames of 0.1 s can add up to
    // 0.9999999999999999, and a 1 s run would then take an eleventh.
    while (w.time().time - start + 1e-9 < seconds && !w.platform().quitRequested() &&
           run.frames < maxFrames) {
        host.stepFrame();
        ++run.frames;
    }
    run.gameSeconds = w.time().time - start;
    run.quitRequested = w.platform().quitRequested();
    return run;
}

int runPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage = "usage: furrow play [--data-dir DIR] [--assets DIR] [--seconds S]\n";
    GameHostDef def;
    def.platform = Platform::Kind::Desktop;
    double seconds = 10.0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool hasValue = i + 1 < args.size();
        // Tested before the branches that accept a folder, because an empty --data-dir would
        // otherwise be silently replaced by the default one below. An option given last, without
        // its value, ends up as an unexpected argument.
        if ((args[i] == "--data-dir" || args[i] == "--assets") && hasValue && args[i + 1].empty()) {
            err << "furrow play: " << args[i] << " needs a folder, got \"\"\n";
            return 2;
        } else if (args[i] == "--data-dir" && hasValue) {
            def.dataDir = args[++i];
        } else if (args[i] == "--assets" && hasValue) {
            def.assetsDir = args[++i];
        } else if (args[i] == "--seconds" && hasValue) {
            std::optional<double> given = parseDecimalArg(args[++i], kMaxHeadlessSeconds);
            if (!given) {
                err << "furrow play: --seconds takes a number of seconds, got \"" << args[i]
                    << "\" (seconds of game time as a plain decimal, 0 to " << kMaxHeadlessSeconds
                    << ")\n";
                return 2;
            }
            seconds = *given;
        } else {
            err << "furrow play: unexpected argument \"" << args[i] << "\"\n" << usage;
            return 2;
        }
    }
    if (def.dataDir.empty()) def.dataDir = defaultDataDir();
    // Added before the host exists, so lines logged during its construction are printed too. The
    // sink refers to out, so it must be removed before this function returns.
    int sink = log().addSink([&out](std::string_view line) { out << line << "\n"; });
    int status = 0;
    {
        // The inner block destroys the host before the sink is removed, so lines logged during its
        // shutdown still reach out.
        GameHost host(std::move(def));
        // Both failures leave error_ set, which error() needs since it dereferences it. Startup
        // problems are only printed and keep the exit status at 0.
        if (!host.ok() || !host.startScene(0)) {
            err << "furrow play: " << host.error().message << "\n";
            status = 2;
        } else {
            for (const std::string& p : host.startupProblems()) err << "furrow play: " << p << "\n";
            HeadlessRun run = runHeadless(host, seconds);
            err << "furrow play: " << run.frames << " frames, " << run.gameSeconds
                << " s of game time" << (run.quitRequested ? ", quit requested" : "") << "\n";
        }
    }
    log().removeSink(sink);
    return status;
}

}  // namespace furrow
