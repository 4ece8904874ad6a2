#pragma once
// The scenario runner: plays a JSON scenario headless against the real game and reports, as JSON,
// which expectations held. The file format is the one in the scenario guide
// (docs/scenarios.md); details it leaves open are settled here:
//   - step indices count from 0, in messages and in the report;
//   - the report lists the steps that failed (every failure, in order: a failed step does not stop
//     the run), each with what was expected and what was found; a failed expression reports
//     "error: <why>" as found;
//   - numbers compare by value; a number that is exactly a float (a float field) also equals a
//     number that rounds to that float, so 0.1 matches a float field holding 0.1f;
//   - a reference compares equal to the text of its object's path, and to null once destroyed;
//   - `until` checks before every frame, so a value already there passes with no frame run;
//   - `until` and `seconds` also give up once 10 times their game time plus 60 s of unscaled time
//     have passed, so a game held at time scale 0 cannot hang the run;
//   - an error the engine's error boundary caught fails the run (exit 1) unless some `expect`
//     step's expression starts at the `errors` root;
//   - the file is read only when it is a regular file of at most 16 MB;
//   - `furrow scenario` stopped by SIGINT or SIGTERM stops between frames, removes its temporary
//     settings folder and then ends by that signal.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"

namespace furrow {

struct GameHostDef;

// Exit status of `furrow scenario`.
namespace scenario_exit {
inline constexpr int kPassed = 0;   // every expectation held
inline constexpr int kFailed = 1;   // a step failed, or an error was caught unexpected
inline constexpr int kInvalid = 2;  // the file is invalid, or the scene data failed to load
}  // namespace scenario_exit

struct ScenarioOptions {
    std::string fileName = "scenario";  // names the file in messages
    // Keep the settings store in this folder; empty = a fresh folder, removed afterwards.
    std::string dataDir;
    // Play the project in this assets folder; empty = the game's own.
    std::string assetsDir;
    // Lets tests and tools bring their own scenes (GameHostDef::source) before the host starts.
    std::function<void(GameHostDef&)> configureHost;
};

struct ScenarioStepResult {
    int index = 0;
    std::string step;  // the verb
    bool ok = false;
    std::string expr;   // the expression, when the verb has one
    std::string check;  // expect: "is", "near", "contains", "not", "excludes"; until: "is"
    bool hasExpected = false;
    Value expected;
    double tol = 0.0;  // near only
    bool hasFound = false;
    Value found;          // the value found, or the text "error: ..."
    std::string message;  // why a step that checks nothing failed
};

struct ScenarioDump {
    int index = 0;
    std::string expr;
    Value value;
    std::string error;  // set when the expression failed
};

struct ScenarioReport {
    int exitCode = scenario_exit::kPassed;
    bool ok = true;
    std::string about;    // the scenario's own "about" line
    std::string invalid;  // exit 2: what is wrong with the file or the scene data
    // Exit 1 with no failed step: the engine's error boundary caught errors that no expect step
    // reads (they are in errors).
    std::string unexpectedErrors;
    std::vector<ScenarioStepResult> steps;  // the failed steps
    std::vector<ScenarioDump> dumps;
    std::vector<std::string> errors;  // what the engine's error boundary caught
};

// Checks and plays a scenario given as JSON text.
ScenarioReport runScenario(std::string_view json, const ScenarioOptions& options);

// The report as JSON text (one line per step, dump and error; ends with a newline).
std::string reportJson(const ScenarioReport& report);

// Every registered type with its fields, properties and operations, the registered globals and
// the expression roots, as readable text.
std::string typesListing();

// `furrow scenario FILE [--data-dir DIR] [--assets DIR]` or `furrow scenario --types`, args being
// the words after "scenario". The report goes to out; problems with the file to err. Returns
// scenario_exit.
int runScenarioCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace furrow
