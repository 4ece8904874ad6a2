// Scene loads: by name or build index at the end of the frame, objects kept across loads,
// background loads held until activation is allowed, unknown scenes refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/engine/core/core_fixture.h"

namespace furrow::test {
namespace {

// Menu: Canvas > Music > Track, and GameState (keeps itself across loads in its wake step).
// Farm: Field > Crop. Barn: Stall.
class SceneLoadTest : public CoreTest {
protected:
    // The order of this list gives the build indices: Menu 0, Farm 1, Barn 2. Menu is loaded at
    // once and then runs one frame, so each test begins with its objects started and updated once.
    SceneLoadTest() {
        useScenes({{"Menu", [this](World& w) { buildMenu(w); }},
                   {"Farm",
                    [](World& w) {
                        SceneObject& field = w.createObject("Field");
                        field.addComponent<Probe>();
                        w.createObject("Crop", &field).addComponent<Probe>();
                    }},
                   {"Barn", [](World& w) { w.createObject("Stall").addComponent<Probe>(); }}});
        world.scenes().loadSceneNow(0);
        run(1);
    }

    // Remembers raw pointers into the scene for the tests. The World owns the objects, so
    // `canvas`, `music` and `canvasProbe` must not be used after Menu has gone; tests that go that
    // far take handles first.
    void buildMenu(World& w) {
        canvas = &w.createObject("Canvas");
        canvasProbe = &canvas->addComponent<Probe>();
        music = &w.createObject("Music", canvas);
        w.createObject("Track", music).addComponent<Probe>();
        SceneObject& state = w.createObject("GameState");
        stateProbe = &state.addComponent<Probe>();
        // The hook has to be in place before the object wakes, so it is set while the scene is
        // being built. It makes GameState outlast the loads in every test of this fixture.
        stateProbe->whenAwake = [](Probe& self) { self.world().keepAcrossLoads(self.object()); };
    }

    Probe* probeOf(const char* name) const {
        SceneObject* o = world.find(name);
        return o ? o->getComponent<Probe>() : nullptr;
    }

    // Steps frames until done() holds; the background preparation runs on another thread.
    template <class F>
    bool stepUntil(F done) {
        // Bounded at 5000 tries with a pause of at least 1 ms each, so a load that never finishes
        // fails the test and does not hang it. The pause gives the preparing thread time to run
        // between frames.
        for (int i = 0; i < 5000 && !done(); ++i) {
            world.step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    SceneObject *canvas = nullptr, *music = nullptr;
    Probe *canvasProbe = nullptr, *stateProbe = nullptr;
};

struct LoadCase {
    const char* name;
    void (*request)(SceneManager& scenes);
};

class SceneLoadRequestTest : public SceneLoadTest,
                             public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SceneLoadRequestTest, TheSceneSwitchesAtTheEndOfTheFrame) {
    std::string sceneDuringFrame;
    bool pendingDuringFrame = false;
    // Makes the request from inside a behaviour's update, the hardest moment for a switch, and
    // records what the manager reports straight afterwards: the old scene is still active and the
    // load is pending.
    canvasProbe->whenUpdate = [&](Probe& self) {
        GetParam().request(self.scenes());
        sceneDuringFrame = self.scenes().activeSceneName();
        pendingDuringFrame = self.scenes().loadPending();
        self.whenUpdate = nullptr;
    };
    // Both handles are taken before the step because the objects behind the raw pointers are
    // destroyed in it. Comparing with `none` afterwards is how the test sees that they went.
    Handle<Probe> canvasH = *canvasProbe;
    Handle<SceneObject> musicH = music->handle();
    // Leaves only this frame's events in the journal. The frame run by the constructor would
    // otherwise supply earlier entries for Canvas and upset the order checks.
    journal().clear();

    world.step(1.0 / 60);

    EXPECT_EQ(sceneDuringFrame, "Menu");
    EXPECT_TRUE(pendingDuringFrame);
    EXPECT_EQ(world.scenes().activeSceneName(), "Farm");
    EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
    EXPECT_FALSE(world.scenes().loadPending());
    EXPECT_TRUE(canvasH == none);
    EXPECT_TRUE(musicH == none);
    // The old scene finishes its frame, goes, and only then the new one wakes.
    EXPECT_LT(journalIndex("Canvas.late"), journalIndex("Canvas.disable"));
    EXPECT_LT(journalIndex("Canvas.gui"), journalIndex("Canvas.destroy"));
    EXPECT_LT(journalIndex("Track.destroy"), journalIndex("Field.awake"));
    ASSERT_NE(probeOf("Crop"), nullptr);
    EXPECT_EQ(probeOf("Crop")->awakes, 1);
    // The new scene wakes at the end of the frame, too late to be started in it; start follows in
    // the next step.
    EXPECT_EQ(probeOf("Crop")->starts, 0);

    world.step(1.0 / 60);
    EXPECT_EQ(probeOf("Crop")->starts, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SceneLoadRequestTest,
    ::testing::Values(LoadCase{"ByName", [](SceneManager& s) { s.loadScene("Farm"); }},
                      LoadCase{"ByIndex", [](SceneManager& s) { s.loadScene(1); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneLoadTest, KeptObjectsSurviveEveryLoadWithoutWakingAgain) {
    Handle<Probe> state = *stateProbe;
    Handle<SceneObject> canvasH = canvas->handle();
    // Music is a child of Canvas, which is not kept. Moving it to the root is what lets it and its
    // Track survive when Canvas is destroyed.
    world.keepAcrossLoads(*music);
    EXPECT_EQ(music->parent(), nullptr) << "a kept object beneath is moved to the root first";

    world.scenes().loadScene("Farm");
    run(1);
    world.scenes().loadScene(2);
    run(1);

    ASSERT_TRUE(state.alive());
    EXPECT_EQ(state->awakes, 1);
    EXPECT_EQ(state->starts, 1);
    // One update in the constructor's frame and one in each of the two frames that end with a
    // load, so no frame was skipped or run twice for the kept object.
    EXPECT_EQ(state->updates, 3);
    EXPECT_EQ(state->destroys, 0);
    EXPECT_NE(world.find("Music/Track"), nullptr) << "a kept object keeps its children";
    EXPECT_TRUE(canvasH == none);
    EXPECT_EQ(world.find("Field"), nullptr);
    EXPECT_NE(world.find("Stall"), nullptr);
    EXPECT_EQ(world.roots().back()->name(), "Music") << "kept objects come after the scene's";
}

TEST_F(SceneLoadTest, AnOnDestroyThatCleansUpAnotherObjectOfTheSceneIsSafeDuringALoad) {
    // A spawner that removes what it spawned when it goes, as the scene goes around it.
    SceneObject& marker = world.createObject("Marker");
    probeOn(marker);
    world.wake(marker);
    Handle<SceneObject> markerH = marker.handle();
    // The hook captures a handle by value, not a pointer, so it can tell whether the marker has
    // already gone. Whichever of the two is destroyed first, the marker may be destroyed once
    // only.
    canvasProbe->whenDestroy = [markerH](Probe& self) {
        if (markerH) self.world().destroy(*markerH);
    };

    world.scenes().loadScene("Farm");
    run(2);

    EXPECT_TRUE(markerH == none);
    EXPECT_EQ(journalCount("Marker.destroy"), 1);
    EXPECT_EQ(world.scenes().activeSceneName(), "Farm");
}

TEST_F(SceneLoadTest, AnUnknownSceneIsRefusedAndNothingChanges) {
    struct Case {
        const char* name;
        void (*request)(SceneManager&);
    };
    // Three scenes are registered, so 3 is the first index out of range. The request itself
    // throws, for background loads too, so no error is left to turn up in a later frame.
    for (Case c :
         {Case{"unknown name", [](SceneManager& s) { s.loadScene("Orchard"); }},
          {"name in the wrong case", [](SceneManager& s) { s.loadScene("farm"); }},
          {"index past the end", [](SceneManager& s) { s.loadScene(3); }},
          {"negative index", [](SceneManager& s) { s.loadScene(-1); }},
          {"background, unknown name", [](SceneManager& s) { s.loadSceneAsync("Orchard"); }},
          {"background, bad index", [](SceneManager& s) { s.loadSceneAsync(9); }}}) {
        SCOPED_TRACE(c.name);
        try {
            c.request(world.scenes());
            ADD_FAILURE() << "expected a SceneError";
        } catch (const SceneError& e) {
            EXPECT_EQ(e.code(), errc::kUnknownScene);
        }
        EXPECT_FALSE(world.scenes().loadPending());
        // Loads take effect at the end of a frame, so a frame must pass before an unchanged scene
        // proves that nothing was queued.
        run(1);
        EXPECT_EQ(world.scenes().activeSceneName(), "Menu");
        EXPECT_NE(world.find("Canvas"), nullptr);
    }
}

TEST_F(SceneLoadTest, ABackgroundLoadHoldsUntilActivationIsAllowed) {
    // Must come before the load is requested. It holds the preparation back, which makes the
    // "still preparing" checks certain and not a race with the other thread.
    scenes->closeGate();
    std::shared_ptr<AsyncLoad> load = world.scenes().loadSceneAsync("Barn");
    load->allowSceneActivation = false;
    int canvasUpdates = canvasProbe->updates;

    run(3);
    EXPECT_LT(load->progress(), 0.9f) << "still preparing";
    EXPECT_FALSE(load->isDone());
    EXPECT_EQ(canvasProbe->updates, canvasUpdates + 3) << "frames go on during the load";

    scenes->openGate();
    ASSERT_TRUE(stepUntil([&] { return load->progress() >= 0.9f; }));
    // Extra frames after preparation is complete: progress must rest at 0.9 and the scene must not
    // appear, however long activation is withheld.
    run(5);
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    EXPECT_EQ(world.scenes().activeSceneName(), "Menu");
    EXPECT_EQ(world.find("Stall"), nullptr);

    load->allowSceneActivation = true;
    run(1);
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(world.scenes().activeSceneName(), "Barn");
    EXPECT_EQ(world.find("Canvas"), nullptr);
    ASSERT_NE(probeOf("Stall"), nullptr);
    EXPECT_EQ(probeOf("Stall")->awakes, 1);
}

TEST_F(SceneLoadTest, ABackgroundLoadAllowedFromTheStartSwitchesOnceReady) {
    std::shared_ptr<AsyncLoad> load = world.scenes().loadSceneAsync(1);
    // How many frames the preparation takes depends on the other thread, so the test steps until
    // the load is done and does not count frames.
    ASSERT_TRUE(stepUntil([&] { return load->isDone(); }));
    EXPECT_EQ(world.scenes().activeSceneName(), "Farm");
    EXPECT_NE(world.find("Field/Crop"), nullptr);
    EXPECT_FALSE(world.scenes().loadPending());
}

TEST_F(SceneLoadTest, AnUnthreadedBackgroundLoadIsReadyAtOnceAndStillWaitsForActivation) {
    // Has to be set before the request. The work is then done within the call, so one plain frame
    // suffices below and no stepping until ready is needed.
    world.scenes().setThreadedLoads(false);
    std::shared_ptr<AsyncLoad> load = world.scenes().loadSceneAsync("Barn");
    load->allowSceneActivation = false;
    run(1);
    EXPECT_FLOAT_EQ(load->progress(), 0.9f) << "prepared inside the call, on the main thread";
    run(10);
    EXPECT_EQ(world.scenes().activeSceneName(), "Menu") << "held until activation is allowed";

    load->allowSceneActivation = true;
    run(1);
    EXPECT_TRUE(load->isDone());
    EXPECT_EQ(world.scenes().activeSceneName(), "Barn");
}

}  // namespace
}  // namespace furrow::test
