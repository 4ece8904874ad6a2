// The scenario tests' behaviours and code-built scenes.
#include "tests/app/scenario/scenario_fixture.h"

#include <cmath>
#include <mutex>

#include "engine/core/log.h"

namespace furrow::test {

// Builds the world the scenario tests run in and makes it observable. runTestScenario hands
// useTestScenes to the runner as its host setup, which registers the types and installs a scene
// source that looks up a builder function by scene name. The builders create objects and set
// fields directly, and the behaviours then record frames, input and focus for a scenario's
// expressions to read back. Probe::Instance is static, so runs in the same process share it; a
// probe with claimInstance set overwrites it in awake.
Handle<Probe> Probe::Instance;

Routine Probe::RaiseLater() {
    co_await waitSeconds(delaySeconds);
    flag = true;
}

namespace {

// Rounds to whole pixels so that events compare as exact text: 99.9999 and 100 both print as 100.
std::string xy(glm::vec2 p) {
    return std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.y));
}

const char* phaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Stationary:
            return "stationary";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "?";
}

}  // namespace

// Logs press, then release, then touches, and tests index into events by that order. A press and a
// release in the same frame give both lines.
void InputLog::update() {
    const Input& in = input();
    if (in.pointerPressedThisFrame()) events.push_back("down " + xy(in.pointerPosition()));
    if (in.pointerReleasedThisFrame()) events.push_back("up " + xy(in.pointerPosition()));
    for (const Touch& t : in.touches()) {
        // A finger at rest would otherwise add a line for each frame it is held.
        if (t.phase == TouchPhase::Stationary) continue;
        events.push_back("touch " + std::to_string(t.fingerId) + " " + phaseName(t.phase) + " " +
                         xy(t.position) + " d" + xy(t.deltaPosition));
    }
}

void Slider::update() {
    if (input().pointerHeld()) value = input().pointerPosition().x / 100.0f;
}

void registerScenarioTestTypes() {
    // useTestScenes and runTestScenario both come through here, so without the flag one run would
    // register the types twice.
    static std::once_flag once;
    std::call_once(once, [] {
        registerAllTypes();
        Registry& reg = registry();
        reg.record<Bale>("Bale").field("price", &Bale::price).field("name", &Bale::name);
        // Properties given just a getter are read-only to a scenario. The setter of "double" uses
        // integer division: writing 7 stores 3 coins and reads back 6.
        reg.component<Probe>("Probe")
            .field("claimInstance", &Probe::claimInstance)
            .field("coins", &Probe::coins)
            .field("speed", &Probe::speed)
            .field("label", &Probe::label)
            .field("flag", &Probe::flag)
            .field("offset", &Probe::offset)
            .field("panel", &Probe::panel)
            .field("partner", &Probe::partner)
            .field("bales", &Probe::bales)
            .field("numbers", &Probe::numbers)
            .field("delaySeconds", &Probe::delaySeconds)
            .field("focusLog", &Probe::focusLog)
            .property("pings", [](const Probe& p) { return p.pings; })
            .property("frames", [](const Probe& p) { return p.frames; })
            .property("volume", [](const Probe& p) { return p.volume; })
            .property(
                "double", [](const Probe& p) { return p.coins * 2; },
                [](Probe& p, int v) { p.coins = v / 2; })
            .op("Ping", &Probe::Ping)
            .op("AddCoins", &Probe::AddCoins)
            .op("SetLabel", &Probe::SetLabel)
            .op("SetVolume", &Probe::SetVolume)
            .op("SetFlag", &Probe::SetFlag)
            .op("Break", &Probe::Break)
            .op("Quit", &Probe::Quit)
            .op("OpenSite", &Probe::OpenSite)
            .op("Say", &Probe::Say)
            .op("RaiseLater", &Probe::RaiseLater)
            .instance(&Probe::Instance);
        reg.component<Crate>("Crate").field("weight", &Crate::weight);
        reg.component<InputLog>("InputLog").field("events", &InputLog::events);
        // Scenarios must say FollowSlider; the class name Slider is not the registered one.
        reg.component<Slider>("FollowSlider").field("value", &Slider::value);
    });
}

namespace {

class CodeSceneSource : public SceneSource {
public:
    using Builder = std::function<void(World&)>;
    explicit CodeSceneSource(std::map<std::string, Builder> builders)
        : builders_(std::move(builders)) {}

    // Scenes made in code have nothing to load, so the result is empty and instantiate ignores it.
    std::unique_ptr<PreparedScene> prepare(const SceneEntry&) override {
        return std::make_unique<PreparedScene>();
    }
    void instantiate(World& world, const SceneEntry& entry, PreparedScene&) override {
        // at throws std::out_of_range for a name without a builder, so the build list and the map
        // must agree.
        builders_.at(entry.name)(world);
    }

private:
    std::map<std::string, Builder> builders_;
};

void buildOffice(World& w) {
    SceneObject& office = w.createObject("Office");
    SceneObject& panel = w.createObject("Panel", &office);
    panel.setActive(false);
    SceneObject& desk = w.createObject("Desk", &office);
    w.createObject("Recorder", &office).addComponent<InputLog>();
    w.createObject("Volume", &office).addComponent<Slider>();
    Probe& officeProbe = office.addComponent<Probe>();
    officeProbe.label = "office";

    // The fields are set after addComponent returns, so claimInstance takes effect because awake
    // runs later than that.
    Probe& probe = desk.addComponent<Probe>();
    probe.claimInstance = true;
    probe.label = "desk";
    probe.coins = 5;
    probe.panel = panel.handle();
    probe.partner = Handle<Probe>(officeProbe);
    probe.bales = {{10, "hay"}, {25, "straw"}};
    probe.numbers = {1, 2, 3};

    const int weights[] = {10, 20, 30};
    // All three crates carry the tag, but the second is inactive, so tagged("Cargo") yields Crate1
    // and Crate3.
    for (int i = 0; i < 3; ++i) {
        SceneObject& crate = w.createObject("Crate" + std::to_string(i + 1));
        crate.setTag("Cargo");
        crate.addComponent<Crate>().weight = weights[i];
        if (i == 0) crate.transform().setPosition({1, 2, 3});
        if (i == 1) crate.setActive(false);
    }
    w.createObject("Body").transform().setPosition({0, 0, 5});
}

}  // namespace

void useTestScenes(GameHostDef& def) {
    registerScenarioTestTypes();
    def.source = std::make_shared<CodeSceneSource>(std::map<std::string, CodeSceneSource::Builder>{
        {"Office", buildOffice},
        {"Yard", [](World& w) { w.createObject("Gate"); }},
    });
    def.buildList = {{"Office", ""}, {"Yard", ""}};
    def.tags = {"Untagged", "Cargo", "Player"};
}

ScenarioReport runTestScenario(const std::string& json, const std::string& dataDir) {
    registerScenarioTestTypes();
    ScenarioOptions options;
    options.fileName = "test.json";
    options.dataDir = dataDir;
    options.configureHost = useTestScenes;
    return runScenario(json, options);
}

// report.steps holds the failures, not every step, so no filter is needed here; index counts from
// 0 over the whole scenario.
std::vector<std::string> failedSteps(const ScenarioReport& report) {
    std::vector<std::string> out;
    for (const auto& s : report.steps) out.push_back(std::to_string(s.index) + ":" + s.step);
    return out;
}

}  // namespace furrow::test
