// The order of one frame as a player's click meets it: the button's operation runs in the UI
// routing step, after the physics ticks and before the frame ticks; what it wakes starts in the
// same frame; its delayed call, destruction and scene switch land where world.h says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/ui/ui_fixture.h"

namespace furrow::test {
namespace {

using ::testing::ElementsAre;

// Every callback, as "Object.step", in the order they ran.
std::vector<std::string>& frameLog() {
    static std::vector<std::string> entries;
    return entries;
}

// Notes each step of its object's life; on a press it opens a panel, destroys a crate, calls
// Ping later and asks for the next scene, as a menu's Play button would.
class FrameLog : public Behaviour {
public:
    Handle<SceneObject> panel;
    Handle<SceneObject> crate;
    bool runsRoutine = false;

    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override {
        note("start");
        if (runsRoutine) startRoutine(EachFrame());
    }
    void fixedUpdate() override { note("fixed"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("late"); }
    void onGui() override { note("gui"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

    void Press() {
        note("Press");
        if (SceneObject* p = panel.get()) p->setActive(true);
        if (SceneObject* c = crate.get()) world().destroy(*c);
        invoke("Ping", 0.0);
        scenes().loadScene("Barn");
    }
    void Ping() { note("Ping"); }

    Routine EachFrame() {
        for (;;) {
            note("routine");
            co_await nextFrame();
        }
    }

private:
    void note(const char* step) { frameLog().push_back(object().name() + "." + step); }
};

// Builds the next scene: one barn with a FrameLog.
class BarnScene : public SceneSource {
public:
    std::unique_ptr<PreparedScene> prepare(const SceneEntry&) override {
        return std::make_unique<PreparedScene>();
    }
    void instantiate(World& world, const SceneEntry&, PreparedScene&) override {
        world.createObject("Barn").addComponent<FrameLog>();
    }
};

class FrameOrderTest : public UiTest {
protected:
    FrameOrderTest() {
        static bool registered = false;
        if (!registered) {
            registered = true;
            registry()
                .component<FrameLog>("FrameLog")
                .op("Press", &FrameLog::Press)
                .op("Ping", &FrameLog::Ping);
        }
        frameLog().clear();
        world.scenes().setSource(std::make_shared<BarnScene>());
        world.scenes().setBuildList({{"Menu", ""}, {"Barn", ""}});
    }

    // One frame of exactly one physics tick, with the pointer held or not over the Play button.
    void frameAtPlay(bool held) {
        Input& in = world.input();
        in.beginFrame();
        in.setTouches({});
        in.setPointer(at({0, 0}), held);
        world.step(0.02);
    }
};

TEST_F(FrameOrderTest, AClickRunsItsOperationBetweenThePhysicsTicksAndTheFrameTicks) {
    FrameLog& logic = world.createObject("Logic").addComponent<FrameLog>();
    logic.runsRoutine = true;
    SceneObject& canvas = makeCanvas();
    Button& play = makeButton(canvas, "Play", {0, 0});
    bind(play.onClick, logic, "Press");
    SceneObject& panel = world.createObject("Panel");
    panel.setActive(false);
    panel.addComponent<FrameLog>();
    SceneObject& crate = world.createObject("Crate");
    crate.addComponent<FrameLog>();
    logic.panel = panel;
    logic.crate = crate;
    wakeAll();
    EXPECT_THAT(frameLog(),
                ElementsAre("Logic.awake", "Logic.enable", "Crate.awake", "Crate.enable"));

    frameLog().clear();
    frameAtPlay(true);  // the press: no click yet
    EXPECT_THAT(frameLog(),
                ElementsAre("Logic.start", "Logic.routine", "Crate.start", "Logic.fixed",
                            "Crate.fixed", "Logic.update", "Crate.update", "Logic.late",
                            "Crate.late", "Logic.gui", "Crate.gui"));

    frameLog().clear();
    frameAtPlay(false);  // the release over the button: the click
    EXPECT_THAT(frameLog(),
                ElementsAre(
                    // physics ticks
                    "Logic.fixed", "Crate.fixed",
                    // UI routing: the operation, and the wake of what it activates, inside it
                    "Logic.Press", "Panel.awake", "Panel.enable",
                    // the second start pass
                    "Panel.start",
                    // frame ticks; the crate is destroyed at the end of the frame, not before
                    "Logic.update", "Panel.update", "Crate.update",
                    // routines, then delayed calls
                    "Logic.routine", "Logic.Ping",
                    // late ticks, the GUI pass
                    "Logic.late", "Panel.late", "Crate.late", "Logic.gui", "Panel.gui", "Crate.gui",
                    // deferred destruction
                    "Crate.disable", "Crate.destroy",
                    // the scene switch: the old scene goes, the new one wakes
                    "Logic.disable", "Logic.destroy", "Panel.disable", "Panel.destroy",
                    "Barn.awake", "Barn.enable"));

    frameLog().clear();
    frameAtPlay(false);
    EXPECT_THAT(frameLog(),
                ElementsAre("Barn.start", "Barn.fixed", "Barn.update", "Barn.late", "Barn.gui"));
}

}  // namespace
}  // namespace furrow::test
