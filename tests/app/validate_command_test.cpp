// `furrow validate`: one line per problem and a summary; exit 0 clean, 1 with problems, 2 for bad
// arguments.
#include "app/validate_command.h"

#include <sstream>

#include <gtest/gtest.h>

#include "app/host.h"
#include "tests/engine/data/data_test_support.h"

namespace furrow {
// The game's registration is not linked into this test; the command registers these instead.
void registerAllTypes() {
    // Stands in for the registration the command calls, so a prefab naming Gauge is checked
    // against the test types.
    test::registerTestTypes();
}
}  // namespace furrow

namespace furrow::test {
namespace {

// Each test gets its own assets folder holding a project file and one good scene, so a test adds
// or overwrites only the file it is about.
class ValidateCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.write("scenes/start.json", sceneText(R"({"name": "Start", "tag": "Player"})"));
        assets.writeProject({{"Start", "scenes/start.json"}});
    }
    // Empties both streams before running, so a test that runs the command twice reads only the
    // last run's output.
    int run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        return runValidateCommand(args, out, err);
    }
    // Splits the captured output at newlines; empty output gives no lines at all.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }

    TempAssets assets;
    std::ostringstream out, err;
};

TEST_F(ValidateCommandTest, ACleanProjectExitsZero) {
    assets.write("prefabs/crate.json", prefabText(R"({"name": "Crate"})"));
    EXPECT_EQ(run({"--assets", assets.dir()}), validate_exit::kClean) << out.str();
    // The three files are the project file, the start scene from SetUp and the crate prefab.
    EXPECT_EQ(lines(), std::vector<std::string>{"validate: 3 files checked, no problems"});
}

TEST_F(ValidateCommandTest, ProblemsArePrintedOnePerLineAndExitOne) {
    assets.write(
        "prefabs/crate.json",
        prefabText(R"({"name": "Crate", "components": [{"type": "Gauge", "level": "x"}]})"));
    // Replaces the good scene from SetUp under the same path, so the file count stays at three.
    assets.write("scenes/start.json", sceneText(R"({"name": "Start", "tag": "Enemy"})"));
    EXPECT_EQ(run({"--assets", assets.dir()}), validate_exit::kProblems);
    std::vector<std::string> got = lines();
    // Two problems and the summary. The assert stops the test before the indexing below could run
    // past the end.
    ASSERT_EQ(got.size(), 3u) << out.str();
    EXPECT_EQ(got[0],
              "assets/scenes/start.json: /objects/0/tag (\"/Start\"): tag \"Enemy\" is not "
              "declared in the project's tag list [data.unknown-tag]");
    // Only the place is checked here, so the wording for a bad field value may change freely.
    EXPECT_NE(got[1].find("assets/prefabs/crate.json: /root/components/0/level"),
              std::string::npos);
    EXPECT_EQ(got[2], "validate: 3 files checked, 2 problems");
}

TEST_F(ValidateCommandTest, NamedFilesAreTheOnlyOnesChecked) {
    std::string bad = assets.write("scenes/other.json", sceneText(R"({"name": "A", "layer": 40})"));
    EXPECT_EQ(run({"--assets", assets.dir(), assets.path("scenes/start.json")}),
              validate_exit::kClean);
    // A second run with one bad and one good file: the summary counts just these two and uses the
    // singular "problem".
    EXPECT_EQ(run({"--assets", assets.dir(), bad, assets.path("project.json")}),
              validate_exit::kProblems);
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 2u) << out.str();
    EXPECT_NE(got[0].find("[data.bad-layer]"), std::string::npos);
    EXPECT_EQ(got[1], "validate: 2 files checked, 1 problem");
}

// A named file that can't be read counts as a problem, exit 1, and not as a usage error, exit 2.
TEST_F(ValidateCommandTest, AFileThatIsNotThereIsAProblem) {
    EXPECT_EQ(run({"--assets", assets.dir(), assets.path("scenes/none.json")}),
              validate_exit::kProblems);
    EXPECT_NE(out.str().find("[data.unreadable]"), std::string::npos) << out.str();
}

TEST_F(ValidateCommandTest, BadArgumentsAreAUsageError) {
    // An unknown option, and an option missing its value. Both must put the usage text on the
    // error stream and leave the normal output empty.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--fast"}, std::vector<std::string>{"--assets"}}) {
        EXPECT_EQ(run(args), validate_exit::kUsage) << args[0];
        EXPECT_NE(err.str().find("usage: furrow validate"), std::string::npos) << args[0];
        EXPECT_TRUE(out.str().empty()) << args[0];
    }
}

}  // namespace
}  // namespace furrow::test
