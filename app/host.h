#pragma once
// GameHost: builds a World ready to play the game: the project's build list and tags, the scene
// loader, the saved settings store, the random seed, platform and screen, then the start scene.
// The desktop player, the headless runner and the scenario runner all start the game through it.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace furrow {

class Store;

// Registers the engine's and the game's types and globals with the registry, once per process.
void registerAllTypes();

struct GameHostDef {
    std::string assetsDir = FURROW_ASSETS_DIR;  // where project.json and the scenes live
    // The settings store the game uses; when null, one is opened in dataDir, or kept in memory
    // when dataDir is empty too.
    std::unique_ptr<Store> store;
    std::string dataDir;
    // Background scene loads on a worker thread (the desktop player) or prepared at once, so a
    // headless run switches scenes on game time alone, the same on every machine.
    bool threadedLoads = false;
    double frameSeconds = 1.0 / 60.0;  // game time per frame at time scale 1
    std::uint64_t seed = 1;
    Platform::Kind platform = Platform::Kind::Android;
    int screenWidth = 1920;  // in landscape
    int screenHeight = 1080;
    // Tests and tools may bring their own scenes: with a source set, assetsDir is not read and
    // the build list and tags below are used as they are.
    std::shared_ptr<SceneSource> source;
    std::vector<SceneEntry> buildList;
    std::vector<std::string> tags;
    // Also run every behaviour's needs checks when a scene loads (the scenario runner does).
    bool checkNeeds = false;
};

// Why a host could not start; the code is stable, the message names the file or scene.
struct HostError {
    std::string code;  // host_errc
    std::string message;
};

namespace host_errc {
inline constexpr const char* kProject = "host.project";       // project.json missing or invalid
inline constexpr const char* kNoScene = "host.no-scene";      // start scene not in the build list
inline constexpr const char* kSceneData = "host.scene-data";  // the start scene failed to load
}  // namespace host_errc

class GameHost {
public:
    // Installs everything but loads no scene yet (so that a runner can seed settings first).
    // On failure error() says why and world() is still usable (empty).
    explicit GameHost(GameHostDef def);
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    // Whether construction worked; otherwise error() holds the reason.
    bool ok() const { return !error_; }
    const HostError& error() const { return *error_; }

    // Loads the start scene at once, by name or build index ("" = index 0). False with error()
    // set when it is unknown or its data failed to load (the problems are in error().message).
    bool startScene(std::string_view name);
    bool startScene(int buildIndex);

    // What was wrong with the project file and with the start scene's data as it loaded (data.*
    // and need problems), one line each; the game still runs around them.
    const std::vector<std::string>& startupProblems() const { return startupProblems_; }

    // Runs one frame of frameSeconds.
    void stepFrame();

    World& world() { return *world_; }
    double frameSeconds() const { return frameSeconds_; }
    const std::string& assetsDir() const { return assetsDir_; }

private:
    void loadProject(const GameHostDef& def);
    void fail(const char* code, std::string message);

    std::unique_ptr<World> world_;
    std::shared_ptr<SceneSource> source_;
    double frameSeconds_;
    std::string assetsDir_;
    std::unique_ptr<HostError> error_;
    std::vector<std::string> startupProblems_;
};

// Result of a headless run.
struct HeadlessRun {
    std::int64_t frames = 0;
    double gameSeconds = 0.0;
    bool quitRequested = false;
};

// Steps frames at the host's fixed frame time until `seconds` of game time have passed or the game
// asks to quit. A game held at time scale 0 still ends: after 20 times the frames the time needs
// (plus 600) the run stops.
HeadlessRun runHeadless(GameHost& host, double seconds);

// The longest headless run `furrow play --headless --seconds S` takes, in seconds of game time.
inline constexpr double kMaxHeadlessSeconds = 3600.0;

// `furrow play [--data-dir DIR] [--assets DIR] [--seconds S]`: the game headless from the start-up
// scene for S seconds of game time (default 10, at most kMaxHeadlessSeconds), with the game's log
// on out. Exit 0, or 2 for bad arguments or a project or start scene that does not load.
int runPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace furrow
