#pragma once
// A scenario file read and checked in full before anything runs: the start-up settings and every
// step with its expressions parsed. A file that does not fit is refused with one message naming
// the step and the key.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "app/scenario/expression.h"
#include "engine/core/input.h"
#include "engine/core/value.h"
#include "engine/core/world.h"

namespace furrow::scenario {

// The file is not a valid scenario; what() names the file, the step and the key.
class ScenarioInvalid : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Verb {
    Frames,
    Seconds,
    Until,
    Call,
    Click,
    Press,
    Release,
    Slide,
    Swipe,
    Touches,
    Set,
    Teleport,
    Focus,
    Expect,
    Dump
};

struct StepSpec {
    int index = 0;
    Verb verb = Verb::Frames;
    std::string verbName;
    Expr expr;  // the verb's expression (for call: the part before the operation)
    std::vector<Expr> dumps;
    std::string operation;  // call
    bool hasValue = false;  // is / to / arg / contains / not / excludes / near
    Value value;
    std::string check;    // expect: is, near, contains, not, excludes
    double tol = 0.0001;  // near
    std::int64_t frames = 0;
    double seconds = 0.0;  // seconds, until's within
    double pixels = 300.0;
    glm::vec2 direction{0.0f};  // swipe: unit vector, y up
    bool focus = true;
    std::vector<std::vector<Touch>> touches;  // one list per frame
    bool toIsExpr = false;                    // teleport
    Expr toExpr;
    glm::vec3 toPosition{0.0f};
};

struct PrefSeed {
    std::string key;
    bool isFloat = false;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
};

// Bounds on the numbers of a scenario, so that no file can make a run go on for ever.
inline constexpr std::int64_t kMaxStepFrames = 10'000'000;  // frames one step may run
inline constexpr double kMaxStepSeconds = 86400.0;          // game time one step may wait: a day
inline constexpr double kMinFrameSeconds = 1e-4;
inline constexpr double kMaxFrameSeconds = 3600.0;
inline constexpr double kMaxPixels = 100000.0;  // a swipe's length
inline constexpr double kMaxCoordinate = 1e6;   // positions, touch points, slider values
inline constexpr double kMaxTimeScale = 100.0;  // what `set` may give time_scale; 0 stops game time

struct ScenarioSpec {
    std::string about;  // what the scenario checks, echoed in the report
    std::vector<PrefSeed> prefs;
    std::optional<std::int64_t> selectedTractor, selectedLevel;
    bool sceneByName = false;
    std::string sceneName;
    int sceneIndex = 0;
    double frameSeconds = 1.0 / 60.0;
    std::uint64_t seed = 1;
    bool hasAds = false;
    std::string rewarded = "reward";
    double adsDelay = 0.0;
    Platform::Kind platform = Platform::Kind::Android;
    int screenWidth = 1920, screenHeight = 1080;
    std::vector<StepSpec> steps;
};

// Reads and checks a whole scenario; throws ScenarioInvalid. fileName names the file in messages.
ScenarioSpec parseScenario(std::string_view json, const std::string& fileName);

}  // namespace furrow::scenario
