// GameHost and the headless loop, and the scenario command against a project read from files.
#include "app/host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/store/memory_store.h"
#include "engine/store/prefs.h"
#include "tests/app/scenario/scenario_fixture.h"

namespace furrow::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The def is moved into the host, so each setting is read back through host.world(). The checks
// before startScene cover what the constructor sets up, and those after it cover waking and
// stepping a scene.
TEST(GameHost, SetsTheWorldUpAsDefined) {
    GameHostDef def;
    useTestScenes(def);
    def.seed = 42;
    def.platform = Platform::Kind::Ios;
    def.screenWidth = 800;
    def.screenHeight = 600;
    // 0.125 is a power of two and has an exact binary form, so the clock after one frame can be
    // compared with plain EXPECT_EQ.
    def.frameSeconds = 0.125;
    GameHost host(std::move(def));
    ASSERT_TRUE(host.ok());
    World& w = host.world();
    EXPECT_EQ(w.platform().kind(), Platform::Kind::Ios);
    EXPECT_EQ(w.screen().width(), 800);
    EXPECT_EQ(w.screen().height(), 600);
    EXPECT_TRUE(w.isTagDeclared("Cargo"));
    // The seed is checked by its effect: a second generator seeded with 42 must give the same
    // first number. Anything that draws from the world's generator before this line would shift
    // the sequence, so the check stands ahead of startScene.
    Random same(42);
    EXPECT_EQ(w.random().next(), same.next());

    ASSERT_TRUE(host.startScene("Office"));
    EXPECT_EQ(w.scenes().activeSceneName(), "Office");
    ASSERT_NE(w.find("Desk"), nullptr);
    EXPECT_EQ(Probe::Instance->label, "desk") << "the scene was woken";
    host.stepFrame();
    EXPECT_EQ(w.time().time, 0.125);
}

// The list holds two scenes, so indexes 0 and 1 are valid and 2 is the first one past the end. The
// error is read right after the first refusal, before the second call can replace it.
TEST(GameHost, RefusesAStartSceneOutsideTheBuildList) {
    GameHostDef def;
    useTestScenes(def);
    GameHost host(std::move(def));
    EXPECT_FALSE(host.startScene("Barn"));
    EXPECT_EQ(host.error().code, host_errc::kNoScene);
    EXPECT_THAT(host.error().message, HasSubstr("(it has Office, Yard)"));
    EXPECT_FALSE(host.startScene(2));
}

// The inner scope decides when the host is destroyed. Inside it prefs() reaches the store handed
// over in the def; after it the same call gives 0, the answer for a key that is not there.
TEST(GameHost, KeepsItsStoreAndClosesItOnTheWayOut) {
    {
        GameHostDef def;
        useTestScenes(def);
        auto store = std::make_unique<MemoryStore>();
        // The store is filled before it is handed over, because the local pointer is null after
        // the move.
        store->setInt("Coins", 3);
        def.store = std::move(store);
        GameHost host(std::move(def));
        EXPECT_EQ(prefs().getInt("Coins"), 3);
    }
    EXPECT_EQ(prefs().getInt("Coins"), 0) << "a later game starts from its own store";
}

// 1.0 s at 0.25 s a frame makes 4 frames. The probe's own counter must agree, so each frame of the
// run updated the scene once.
TEST(Headless, RunsTheGameTimeGivenAtTheFixedFrameTime) {
    GameHostDef def;
    useTestScenes(def);
    def.frameSeconds = 0.25;
    GameHost host(std::move(def));
    ASSERT_TRUE(host.startScene(0));
    HeadlessRun run = runHeadless(host, 1.0);
    EXPECT_EQ(run.frames, 4);
    EXPECT_DOUBLE_EQ(run.gameSeconds, 1.0);
    EXPECT_FALSE(run.quitRequested);
    EXPECT_EQ(Probe::Instance->frames, 4);
}

// Quit is asked for before the run begins, so the request has to be noticed ahead of the first
// step: 0 frames instead of the 40 that 10 s would take. The frame stepped by hand is not part of
// the run's count.
TEST(Headless, StopsWhenTheGameAsksToQuit) {
    GameHostDef def;
    useTestScenes(def);
    def.frameSeconds = 0.25;
    GameHost host(std::move(def));
    ASSERT_TRUE(host.startScene(0));
    host.stepFrame();
    Probe::Instance->Quit();
    HeadlessRun run = runHeadless(host, 10.0);
    EXPECT_EQ(run.frames, 0);
    EXPECT_TRUE(run.quitRequested);
}

// At time scale 0 the game clock stands still and never reaches the 1.0 s asked for, so a limit on
// frames ends the run. One second is 4 frames here, and 4 * 20 + 600 gives 680.
TEST(Headless, AGameHeldAtTimeScaleZeroStillEnds) {
    GameHostDef def;
    useTestScenes(def);
    def.frameSeconds = 0.25;
    GameHost host(std::move(def));
    ASSERT_TRUE(host.startScene(0));
    host.world().setTimeScale(0.0);
    HeadlessRun run = runHeadless(host, 1.0);
    EXPECT_EQ(run.frames, 4 * 20 + 600);
    EXPECT_EQ(run.gameSeconds, 0.0);
}

// A project on disk: the scene "Barn" holds a crate of weight 7, the scene "Broken" a component
// of a type nobody registered.
class ProjectOnDisk : public ::testing::Test {
protected:
    // The types are registered first, because barn.json names Crate and can only load once that
    // type is known.
    void SetUp() override {
        registerScenarioTestTypes();
        // The process id and the test's name keep the folders of parallel runs and of different
        // tests apart.
        root_ = fs::temp_directory_path() /
                ("furrow-host-test-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(assets() / "scenes");
        // Barn comes first, and a scenario that names no scene starts in it, as the tests below
        // rely on.
        write(assets() / "project.json", R"J({"format": "furrow-project/1",
            "scenes": [{"name": "Barn", "file": "scenes/barn.json"},
                       {"name": "Broken", "file": "scenes/broken.json"}],
            "tags": ["Untagged", "Cargo"]})J");
        write(assets() / "scenes/barn.json", R"J({"format": "furrow-scene/1", "objects": [
            {"name": "Barn", "tag": "Cargo", "components": [{"type": "Crate", "weight": 7}]}]})J");
        write(assets() / "scenes/broken.json", R"J({"format": "furrow-scene/1", "objects": [
            {"name": "Shed", "components": [{"type": "Tractor"}]}]})J");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path assets() const { return root_ / "assets"; }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // command reads it. The parent folder must already exist.
    static void write(const fs::path& path, const std::string& text) {
        std::ofstream(path) << text;
    }
    // Runs the command in this process and returns its exit code, leaving the output in out_ and
    // err_. Both are emptied first, so a test sees the text of its latest call alone.
    int scenario(const std::string& json) {
        fs::path file = root_ / "scenario.json";
        write(file, json);
        out_.str("");
        err_.str("");
        return runScenarioCommand({file.string(), "--assets", assets().string()}, out_, err_);
    }

    fs::path root_;
    std::ostringstream out_, err_;
};

TEST_F(ProjectOnDisk, TheCommandExitsZeroWhenEveryExpectationHolds) {
    EXPECT_EQ(scenario(R"J({"steps": [{"expect": "scene", "is": "Barn"},
                                     {"expect": "Crate.weight", "is": 7},
                                     {"expect": "tagged(\"Cargo\")", "is": ["/Barn"]}]})J"),
              scenario_exit::kPassed)
        << out_.str() << err_.str();
    // Expectations that hold leave no entry: three steps passed and "steps" is still empty.
    EXPECT_EQ(out_.str(), "{\"ok\": true,\n \"steps\": [],\n \"dumps\": [],\n \"errors\": []}\n");
}

// Steps are numbered from 0, so the failing expectation after the frames step is index 1. The
// crate weighs 7 in barn.json.
TEST_F(ProjectOnDisk, TheCommandExitsOneAndReportsTheFailure) {
    EXPECT_EQ(scenario(R"J({"steps": [{"frames": 1}, {"expect": "Crate.weight", "is": 8}]})J"),
              scenario_exit::kFailed);
    EXPECT_THAT(out_.str(), HasSubstr("{\"index\": 1, \"step\": \"expect\", \"ok\": false, "
                                      "\"expected\": 8, \"found\": 7"));
}

// There are no steps, so the exit code comes from loading the scene alone. The reason goes to err
// and also into the report's error list on out.
TEST_F(ProjectOnDisk, BrokenStartSceneDataIsExitTwo) {
    EXPECT_EQ(scenario(R"J({"scene": "Broken", "steps": []})J"), scenario_exit::kInvalid);
    EXPECT_THAT(err_.str(), HasSubstr("the scene data failed validation: "));
    EXPECT_THAT(err_.str(), HasSubstr("Tractor"));
    EXPECT_THAT(out_.str(), HasSubstr("\"errors\": [\""));
}

TEST_F(ProjectOnDisk, AMissingProjectIsExitTwo) {
    fs::remove(assets() / "project.json");
    EXPECT_EQ(scenario(R"J({"steps": []})J"), scenario_exit::kInvalid);
    EXPECT_THAT(err_.str(), HasSubstr("cannot be used"));
}

// No frame time is given, so 30 frames for 0.5 s shows a default of 1/60 s. The test does not
// create the data folder itself; prefs.db appearing in it shows that the run opened its store
// there.
TEST_F(ProjectOnDisk, PlayRunsTheStartSceneHeadless) {
    std::ostringstream out, err;
    std::string data = (root_ / "data").string();
    EXPECT_EQ(
        runPlayCommand({"--assets", assets().string(), "--data-dir", data, "--seconds", "0.5"}, out,
                       err),
        0)
        << err.str();
    EXPECT_THAT(err.str(), HasSubstr("furrow play: 30 frames, 0.5 s of game time"));
    EXPECT_TRUE(fs::exists(root_ / "data" / "prefs.db"));
}

// Both mistakes lie in the arguments themselves, so no project is set up. err gathers the text of
// both calls, and each check looks for words that only its own call can cause.
TEST(PlayCommand, RefusesBadArguments) {
    std::ostringstream out, err;
    EXPECT_EQ(runPlayCommand({"--seconds", "soon"}, out, err), 2);
    EXPECT_THAT(err.str(), HasSubstr("--seconds takes a number of seconds, got \"soon\""));
    EXPECT_EQ(runPlayCommand({"--fast"}, out, err), 2);
    EXPECT_THAT(err.str(), HasSubstr("unexpected argument \"--fast\""));
}

}  // namespace
}  // namespace furrow::test
