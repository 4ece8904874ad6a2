// The scenario runner's pointer verbs against a real scene file with a canvas: a click reaches a
// button's scene binding through the UI, an unusable button does nothing, a button drawn on top
// takes the click, and a slide drags a slider as a finger would, so its listeners run.

#include <gtest/gtest.h>

#include "app/host.h"
#include "app/scenario/scenario.h"
#include "tests/app/scenario/scenario_fixture.h"

namespace furrow::test {
namespace {

ScenarioReport runOfficeScenario(const std::string& json) {
    registerScenarioTestTypes();
    ScenarioOptions options;
    options.fileName = "ui.json";
    options.configureHost = [](GameHostDef& def) {
        def.assetsDir = FURROW_SOURCE_DIR "/tests/app/scenario/data/ui_assets";
    };
    return runScenario(json, options);
}

TEST(ScenarioUiVerbs, ClicksAndSlidesGoThroughTheUiAsAFingerWould) {
    ScenarioReport report = runOfficeScenario(R"J({"steps": [
        {"frames": 1},
        {"click": "find(\"PingButton\")"},
        {"expect": "Probe.pings", "is": 1},
        {"click": "find(\"LockedButton\")"},
        {"expect": "Probe.pings", "is": 1},
        {"click": "find(\"UnderButton\")"},
        {"expect": "Probe.pings", "is": 1},
        {"expect": "Probe.coins", "is": 5},
        {"press": "find(\"PingButton\")"},
        {"expect": "Probe.pings", "is": 1},
        {"release": "find(\"PingButton\")"},
        {"expect": "Probe.pings", "is": 2},
        {"slide": "find(\"Volume\")", "to": 0.75},
        {"expect": "find(\"Volume\").value", "near": 0.75, "tol": 0.01},
        {"expect": "Probe.volume", "near": 0.75, "tol": 0.01}]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kPassed) << reportJson(report);
}

TEST(ScenarioUiVerbs, SetWritesASliderWithoutItsListeners) {
    ScenarioReport report = runOfficeScenario(R"J({"steps": [
        {"frames": 1},
        {"set": "find(\"Volume\").value", "to": 0.5},
        {"expect": "find(\"Volume\").value", "near": 0.5},
        {"expect": "Probe.volume", "is": 0}]})J");
    EXPECT_EQ(report.exitCode, scenario_exit::kPassed) << reportJson(report);
}

}  // namespace
}  // namespace furrow::test
