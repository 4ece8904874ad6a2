#pragma once
// Small behaviours and scenes built in code for the scenario runner's tests: a farm office with a
// probe behaviour (fields of every kind, operations of every argument kind), a few tagged crates,
// an input recorder and a slider that follows the pointer.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/scenario/hooks.h"
#include "app/scenario/scenario.h"
#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow::test {

struct Bale {
    int price = 0;
    std::string name;
};

// The behaviour most tests read and call.
class Probe : public Behaviour {
public:
    static Handle<Probe> Instance;

    bool claimInstance = false;  // registers itself as Instance on wake
    int coins = 0;
    float speed = 0.5f;
    std::string label = "probe";
    bool flag = false;
    glm::vec3 offset{0.0f};
    Handle<SceneObject> panel;
    Handle<Probe> partner;
    std::vector<Bale> bales;
    std::vector<int> numbers;

    std::string focusLog;  // "+" for each focus gained, "-" for each lost

    int pings = 0;
    int frames = 0;
    float volume = 0.0f;

    void awake() override {
        if (claimInstance) Instance = this;
    }
    void update() override { ++frames; }
    void onFocus(bool hasFocus) override { focusLog += hasFocus ? "+" : "-"; }
    void Ping() { ++pings; }
    void AddCoins(int n) { coins += n; }
    void SetLabel(std::string s) { label = std::move(s); }
    void SetVolume(float v) { volume = v; }
    void SetFlag(bool b) { flag = b; }
    void Break() { throw SceneError(errc::kMissingChild, "child 4 of /Office does not exist"); }
    void Quit() { platform().quit(); }
    void OpenSite() { platform().openUrl("https://example.com/farm"); }
    void Say() { logLine("the tractor is ready"); }
    // Raises flag after delaySeconds of game time.
    Routine RaiseLater();
    float delaySeconds = 1.0f;
};

// A plain behaviour with no Instance, found by scene order.
class Crate : public Behaviour {
public:
    int weight = 0;
};

// Writes one line per pointer edge and per touch it sees in a frame.
class InputLog : public Behaviour {
public:
    std::vector<std::string> events;
    void update() override;
};

// Follows the pointer while held: value = x / 100.
class Slider : public Behaviour {
public:
    float value = 0.2f;
    void update() override;
};

// Registers the test types (once).
void registerScenarioTestTypes();

// The scenes "Office" (index 0) and "Yard" (index 1):
//   /Office           Probe (label "office"): the first Probe in scene order
//     Panel           inactive
//     Desk            Probe, the registered Instance (label "desk", coins 5, panel ->
//                     /Office/Panel, partner -> the office probe, bales [{10, "hay"},
//                     {25, "straw"}], numbers [1, 2, 3])
//     Recorder        InputLog
//     Volume          Slider
//   /Crate1 (tag Cargo, at [1, 2, 3])  Crate weight 10
//   /Crate2 (tag Cargo, inactive)      Crate weight 20
//   /Crate3 (tag Cargo)                Crate weight 30
//   /Body  (at [0, 0, 5])
// "Yard" holds /Gate only.
void useTestScenes(GameHostDef& def);

// Runs a scenario against the test scenes.
ScenarioReport runTestScenario(const std::string& json, const std::string& dataDir = "");

// Saves the hook table and restores it after the test.
class HooksGuard {
public:
    HooksGuard() : saved_(scenarioHooks()) {}
    ~HooksGuard() { scenarioHooks() = saved_; }

private:
    ScenarioHooks saved_;
};

// The report's failed steps, as "index:verb" texts, for compact assertions.
std::vector<std::string> failedSteps(const ScenarioReport& report);

}  // namespace furrow::test
