// KeyShortcut: a key bound in a scene file works its control once per press, and only while the
// shortcut is active and enabled.
#include "engine/ui/key_shortcut.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/data/scene_loader.h"
#include "tests/engine/ui/ui_fixture.h"

namespace furrow::test {
namespace {

// Loads a small scene from JSON, plays key states frame by frame and checks which calls the two
// shortcuts on /Shortcuts make on the recorder at /Logic. SetUp writes the scene to a temporary
// directory, loads it and wakes it; keys() then plays one frame, and the tests compare what logic
// recorded. A press is a change from up to down between frames, so a test that wants a second
// press must first play a frame with the key left out.
const char* kShortcutScene = R"({"format": "furrow-scene/1", "objects": [
  {"name": "Logic", "components": [{"type": "UiRecorder"}]},
  {"name": "Shortcuts", "components": [
      {"type": "KeyShortcut", "key": "C", "onPressed": [
          {"target": "/Logic", "component": "UiRecorder", "method": "Hit"}]},
      {"type": "KeyShortcut", "key": "H", "onPressed": [
          {"target": "/Logic", "component": "UiRecorder", "method": "SetLevel", "arg": 1}]}]}]})";

class KeyShortcutTest : public UiTest {
protected:
    void SetUp() override {
        // The process id and the fixture's address keep tests that run side by side out of each
        // other's files.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("key_shortcut_" + std::to_string(::getpid()) + "_" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir_ / "scenes");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // prepare() reads it.
        std::ofstream(dir_ / "scenes" / "keys.json") << kShortcutScene;
        JsonSceneSource source(dir_.string());
        SceneEntry entry{"Keys", "scenes/keys.json"};
        auto prepared = source.prepare(entry);
        source.instantiate(world, entry, *prepared);
        wakeAll();
        // An error caught while the scene wakes fails the test here instead of showing up later as
        // a missing call.
        for (const CaughtError& e : world.caughtErrors()) ADD_FAILURE() << e.code << e.message;
        logic = world.find("/Logic")->getComponent<UiRecorder>();
        shortcuts = world.find("/Shortcuts");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // One frame with these keys held (the others up), as the desktop player feeds them.
    void keys(std::initializer_list<const char*> held) {
        Input& in = world.input();
        in.beginFrame();
        // A key left out of the list is set to up, so keys({}) is how a test releases them.
        for (const char* k : {"C", "H", "Escape"}) {
            bool down = std::find_if(held.begin(), held.end(), [&](const char* h) {
                            return std::string(h) == k;
                        }) != held.end();
            in.setKey(k, down);
        }
        world.step(1.0 / 60.0);
    }

    UiRecorder* logic = nullptr;
    SceneObject* shortcuts = nullptr;

private:
    std::filesystem::path dir_;
};

TEST_F(KeyShortcutTest, APressInvokesItsBindingOnceHoweverLongTheKeyIsHeld) {
    keys({"C"});
    EXPECT_EQ(logic->calls, (std::vector<std::string>{"Hit"}));
    for (int i = 0; i < 10; ++i) keys({"C"});
    EXPECT_EQ(logic->count("Hit"), 1) << "held, not pressed again";
    keys({});
    keys({"C", "H"});
    EXPECT_EQ(logic->calls, (std::vector<std::string>{"Hit", "Hit", "SetLevel 1"}));
    keys({"Escape"});
    keys({});
    EXPECT_EQ(logic->calls.size(), 3u) << "other keys work nothing";
}

TEST_F(KeyShortcutTest, WorksOnlyWhileActiveAndEnabled) {
    auto* c = shortcuts->getComponents<KeyShortcut>().front();
    c->setEnabled(false);
    keys({"C"});
    keys({});
    // From here the component is enabled but its object is inactive, which must silence it just
    // the same.
    shortcuts->setActive(false);
    c->setEnabled(true);
    keys({"C"});
    EXPECT_TRUE(logic->calls.empty());
    keys({"C"});
    shortcuts->setActive(true);
    // C went down while the object was inactive and has not been up since, so activation alone
    // makes no press.
    keys({"C"});
    EXPECT_TRUE(logic->calls.empty()) << "a key held from before counts only when pressed again";
    keys({});
    keys({"C"});
    EXPECT_EQ(logic->calls, (std::vector<std::string>{"Hit"}));
    // Writes the flag by its registered name instead of calling setEnabled(); the effect must be
    // the same.
    writeMember(*c, "enabled", Value(false));
    keys({});
    keys({"C"});
    EXPECT_EQ(logic->count("Hit"), 1) << "switched off by its registered enabled flag";
}

TEST_F(KeyShortcutTest, TheValidatorAsksForAKey) {
    KeyShortcut& blank = world.createObject("Blank").addComponent<KeyShortcut>();
    Needs needs;
    for (const auto& check : registry().find("KeyShortcut")->needs) check(blank, needs);
    // Exactly one issue: onPressed is empty too, but only the key is asked for.
    ASSERT_EQ(needs.issues.size(), 1u);
    EXPECT_NE(needs.issues[0].field.find("key"), std::string::npos);
    world.wake(blank.object());
    keys({"C"});
    EXPECT_EQ(logic->count("Hit"), 1) << "the scene's own C still works";
}

}  // namespace
}  // namespace furrow::test
