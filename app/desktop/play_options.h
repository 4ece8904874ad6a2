#pragma once
// The options of `furrow play`, read from the command line.

#include <optional>
#include <string>
#include <vector>

namespace furrow {

struct PlayOptions {
    bool headless = false;                  // no window: the headless runner instead
    std::vector<std::string> headlessArgs;  // what the headless runner gets
    std::string dataDir;                    // "" = the per-user data folder
    std::string assetsDir;                  // "" = the build's assets folder
    int width = 1280;                       // the window in landscape, pixels
    int height = 720;
    bool sizeGiven = false;
    bool fullscreen = false;
    std::string screenshot;     // write the frame here and exit
    double afterSeconds = 0.0;  // ... after this much game time at a fixed 60 frames a second
    std::string scene;          // the scene to start in ("" = the start-up scene)
    bool portrait = false;      // start with the screen turned to portrait
    std::string ads;            // rewarded-video policy: reward | fail | none, optional ":DELAY"
    bool gles = false;          // ask for an OpenGL ES 3.0 context instead of OpenGL 3.3 core
    bool fps = false;           // show the frame-rate overlay from the start (F3 toggles it)
    bool logLive = false;       // every log line on standard output as it is written
    bool help = false;          // --help or -h: print the usage and do nothing else
    // The 3D view's share of the window's width and height, 0.25 to 1; 0 = chosen for the
    // driver (lower on a software rasteriser), and 1 for a screenshot.
    double renderScale = 0.0;
};

// The latest game time --after takes: each second is 60 frames drawn before the picture.
inline constexpr double kMaxAfterSeconds = 600.0;

struct PlayOptionsParse {
    std::optional<PlayOptions> options;
    std::string error;  // one line naming the bad argument
};

// Reads the arguments after "play". --headless hands every other argument to the headless runner
// unchecked.
PlayOptionsParse parsePlayOptions(const std::vector<std::string>& args);

// The usage lines of `furrow play`.
const char* playUsage();
// What each option of `furrow play` does, one line each.
const char* playOptionsHelp();

}  // namespace furrow
