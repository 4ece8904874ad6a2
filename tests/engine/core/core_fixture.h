#pragma once
// Small behaviours, a scene source that builds scenes in code, and the fixture the core tests
// share.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/contact.h"
#include "engine/core/core_types.h"
#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow::test {

// Every lifecycle step a Probe sees, as "ObjectName.step", in the order they ran.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> entries;
    return entries;
}

// Position of the first entry, or -1.
inline int journalIndex(const std::string& entry) {
    auto& j = journal();
    auto it = std::find(j.begin(), j.end(), entry);
    return it == j.end() ? -1 : static_cast<int>(it - j.begin());
}

inline int journalCount(const std::string& entry) {
    auto& j = journal();
    return static_cast<int>(std::count(j.begin(), j.end(), entry));
}

// Whether text holds n as a whole number (not as part of a longer one).
inline bool mentionsNumber(const std::string& text, int n) {
    const std::string digits = std::to_string(n);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t at = text.find(digits); at != std::string::npos;
         at = text.find(digits, at + 1)) {
        bool startsNumber = at == 0 || !isDigit(text[at - 1]);
        std::size_t end = at + digits.size();
        bool endsNumber = end == text.size() || !isDigit(text[end]);
        if (startsNumber && endsNumber) return true;
    }
    return false;
}

// A behaviour that counts and journals every call it gets; tests hook code into some steps.
class Probe : public Behaviour {
public:
    // Serialized fields.
    float speed = 0.0f;
    int level = 0;
    std::string title;
    bool flag = false;

    // What happened to it.
    int awakes = 0, enables = 0, starts = 0, fixedTicks = 0, updates = 0, lateUpdates = 0;
    int guiPasses = 0, disables = 0, destroys = 0, pings = 0, contacts = 0, routineFrames = 0;
    std::vector<bool> focusChanges;
    std::vector<double> fixedDeltas;
    Contact lastContact;

    // Test code run inside a step.
    std::function<void(Probe&)> whenAwake, whenStart, whenUpdate, whenDestroy;

    void awake() override {
        ++awakes;
        note("awake");
        if (whenAwake) whenAwake(*this);
    }
    void onEnable() override {
        ++enables;
        note("enable");
    }
    void start() override {
        ++starts;
        note("start");
        if (whenStart) whenStart(*this);
    }
    void fixedUpdate() override {
        ++fixedTicks;
        fixedDeltas.push_back(time().deltaTime);
        note("fixed");
    }
    void update() override {
        ++updates;
        note("update");
        if (whenUpdate) whenUpdate(*this);
    }
    void lateUpdate() override {
        ++lateUpdates;
        note("late");
    }
    void onGui() override {
        ++guiPasses;
        note("gui");
    }
    void onDisable() override {
        ++disables;
        note("disable");
    }
    void onDestroy() override {
        ++destroys;
        note("destroy");
        if (whenDestroy) whenDestroy(*this);
    }
    void onFocus(bool hasFocus) override {
        focusChanges.push_back(hasFocus);
        note(hasFocus ? "focus" : "blur");
    }
    void onTriggerEnter(const Contact& c) override {
        ++contacts;
        lastContact = c;
        note("trigger");
    }
    void onCollisionEnter(const Contact& c) override {
        ++contacts;
        lastContact = c;
        note("collision");
    }

    // Bindable operations.
    void Ping() {
        ++pings;
        note("Ping");
    }
    void SetLevel(int value) { level = value; }
    void SetSpeed(float value) { speed = value; }
    void Rename(std::string value) { title = std::move(value); }
    void SetFlag(bool value) { flag = value; }

    // Routines.
    Routine CountFrames() {
        for (;;) {
            ++routineFrames;
            note("routine");
            co_await nextFrame();
        }
    }
    int stage = 0;
    double resumedAt = -1.0;
    Routine WaitThenMark(double seconds) {
        stage = 1;
        co_await waitSeconds(seconds);
        stage = 2;
        resumedAt = time().time;
    }

private:
    void note(const char* what) { journal().push_back(object().name() + "." + what); }
};

// A behaviour holding references of every kind a template copy must remap.
class Links : public Behaviour {
public:
    Handle<SceneObject> self;
    Handle<SceneObject> inside;
    Handle<SceneObject> outside;
    Handle<Probe> probe;
    std::vector<Handle<SceneObject>> list;
    Event onClick;
};

// A behaviour with a static Instance, registered while it lives.
class Keeper : public Behaviour {
public:
    inline static Handle<Keeper> instance;
    void awake() override { instance = this; }
};

inline void registerTestTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerCoreTypes(registry());
    registry()
        .component<Probe>("TestProbe")
        .field("speed", &Probe::speed)
        .field("level", &Probe::level)
        .field("title", &Probe::title)
        .field("flag", &Probe::flag)
        .property("label", [](const Probe& p) { return p.object().name() + ":" + p.title; })
        .property(
            "doubleLevel", [](const Probe& p) { return p.level * 2; },
            [](Probe& p, int v) { p.level = v / 2; })
        .op("Ping", &Probe::Ping)
        .op("SetLevel", &Probe::SetLevel)
        .op("SetSpeed", &Probe::SetSpeed)
        .op("Rename", &Probe::Rename)
        .op("SetFlag", &Probe::SetFlag)
        .op("CountFrames", &Probe::CountFrames);
    registry()
        .component<Links>("TestLinks")
        .field("self", &Links::self)
        .field("inside", &Links::inside)
        .field("outside", &Links::outside)
        .field("probe", &Links::probe)
        .field("list", &Links::list)
        .field("onClick", &Links::onClick);
    registry().component<Keeper>("TestKeeper").instance(&Keeper::instance);
}

// Builds each scene of the build list by running a function on the World. A test may hold back
// the background preparation with a gate to look at a load in progress.
class CodeScenes : public SceneSource {
public:
    using Builder = std::function<void(World&)>;
    std::map<std::string, Builder> builders;

    // Preparation waits until openGate(); call before starting the load.
    void closeGate() {
        gate_ = std::promise<void>();
        gateFuture_ = gate_.get_future().share();
        gateOpen_ = false;
    }
    void openGate() {
        if (gateOpen_) return;
        gateOpen_ = true;
        gate_.set_value();
    }

    std::unique_ptr<PreparedScene> prepare(const SceneEntry&) override {
        if (gateFuture_.valid()) gateFuture_.wait();
        return std::make_unique<PreparedScene>();
    }
    void instantiate(World& world, const SceneEntry& entry, PreparedScene&) override {
        builders.at(entry.name)(world);
    }

private:
    std::promise<void> gate_;
    std::shared_future<void> gateFuture_;
    bool gateOpen_ = true;
};

class CoreTest : public ::testing::Test {
protected:
    CoreTest() {
        registerTestTypes();
        journal().clear();
        world.scenes().setSource(scenes);
    }
    ~CoreTest() override { scenes->openGate(); }

    // A root (or child) object built in code; not woken until wake() or a scene load.
    SceneObject& make(const std::string& name, SceneObject* parent = nullptr) {
        return world.createObject(name, parent);
    }
    Probe& probeOn(SceneObject& o) { return o.addComponent<Probe>(); }

    // Installs the build list; each scene is built by its function.
    void useScenes(std::vector<std::pair<std::string, CodeScenes::Builder>> list) {
        std::vector<SceneEntry> entries;
        for (auto& [name, build] : list) {
            entries.push_back({name, "scenes/" + name + ".json"});
            scenes->builders[name] = std::move(build);
        }
        world.scenes().setBuildList(std::move(entries));
    }

    void run(int frames, double dt = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) world.step(dt);
    }

    // Errors caught so far with this code.
    int errorsWithCode(const std::string& code) const {
        auto& e = world.caughtErrors();
        return static_cast<int>(std::count_if(
            e.begin(), e.end(), [&](const CaughtError& x) { return x.code == code; }));
    }

    LogCapture logs;
    std::shared_ptr<CodeScenes> scenes = std::make_shared<CodeScenes>();
    World world;
};

}  // namespace furrow::test
