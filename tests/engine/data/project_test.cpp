// Reading the project file: the build list with absolute paths, the declared tags and layer names;
// broken entries are skipped and listed, and a project that cannot start the game throws.
#include "engine/data/project.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/engine/data/data_test_support.h"

namespace furrow::test {
namespace {

// Checks loadProject by writing a project.json into a temporary assets folder and comparing the
// returned scenes, tags, layers and diagnostics. The tests follow two outcomes: a project with at
// least one usable scene loads and lists its faults in p.diagnostics, while an unusable one throws
// ProjectError carrying the same kind of list. Faults are compared as a code plus a JSON pointer,
// so a change in wording does not break these tests, but a change in the order of checks does.
class ProjectTest : public ::testing::Test {
protected:
    TempAssets assets;
};

TEST_F(ProjectTest, ListsScenesWithAbsolutePathsTagsAndLayers) {
    assets.write("scenes/start.json", sceneText(""));
    assets.write("scenes/menu.json", sceneText(""));
    assets.write("project.json", R"({"format": "furrow-project/1",
        "scenes": [{"name": "Start", "file": "scenes/start.json"},
                   {"name": "Main Menu", "file": "scenes/menu.json"}],
        "tags": ["untag", "Player", "Untagged", "Player"],
        "layers": {"0": "Default", "5": "UI"}})");
    Project p = loadProject(assets.dir());
    EXPECT_TRUE(p.diagnostics.empty()) << listed(p.diagnostics);
    ASSERT_EQ(p.scenes.size(), 2u);
    EXPECT_EQ(p.scenes[1].name, "Main Menu");
    EXPECT_TRUE(std::filesystem::path(p.scenes[1].path).is_absolute());
    // equivalent asks whether both paths reach the same file, so a different spelling of the
    // temporary folder, such as one through a symbolic link, still passes.
    EXPECT_TRUE(std::filesystem::equivalent(p.scenes[1].path, assets.path("scenes/menu.json")));
    // "Untagged" comes first wherever the file puts it, the rest keep file order, and the second
    // "Player" is dropped: four entries become three.
    EXPECT_EQ(p.tags, (std::vector<std::string>{"Untagged", "untag", "Player"}));
    EXPECT_EQ(p.layers.at(5), "UI");
    EXPECT_EQ(p.layerIndex("UI"), 5);
    EXPECT_EQ(p.layerIndex("Water"), -1);
}

TEST_F(ProjectTest, TheGamesOwnProjectLoads) {
    // This reads the real assets folder named by the build, so a broken entry in the game's own
    // project file fails here.
    Project p = loadProject(FURROW_ASSETS_DIR);
    EXPECT_TRUE(p.diagnostics.empty()) << listed(p.diagnostics);
    ASSERT_FALSE(p.scenes.empty());
    EXPECT_EQ(p.tags.front(), "Untagged");
}

// One project file that cannot start the game and the fault expected last. The name becomes part
// of the test's name, so it may hold only letters and digits; an empty pointer means the document
// as a whole.
struct UnusableCase {
    const char* name;
    const char* text;  // nullptr: no project file at all
    std::string code;
    std::string pointer;
};

class UnusableProjectTest : public ::testing::TestWithParam<UnusableCase> {
protected:
    TempAssets assets;
};

TEST_P(UnusableProjectTest, ThrowsWithTheReason) {
    const UnusableCase& c = GetParam();
    // The fixture's constructor has already written a valid project.json, so the no-file case has
    // to delete it.
    if (c.text)
        assets.write("project.json", c.text);
    else
        std::filesystem::remove(assets.path("project.json"));
    try {
        loadProject(assets.dir());
        // Reached only if loadProject returned; FAIL records the failure and leaves the test.
        FAIL() << "loaded";
    } catch (const ProjectError& e) {
        ASSERT_FALSE(e.diagnostics().empty());
        // The last diagnostic is the one that ended the load. In OnlyBrokenScenes the sole entry
        // has no file, and the final fault points at "/scenes", the list left without a usable
        // scene, rather than at the entry.
        EXPECT_EQ(e.diagnostics().back().code, c.code) << listed(e.diagnostics());
        EXPECT_EQ(e.diagnostics().back().pointer, c.pointer) << listed(e.diagnostics());
        EXPECT_EQ(e.diagnostics().back().file, "assets/project.json");
        EXPECT_NE(std::string(e.what()).find(c.code), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableProjectTest,
    ::testing::Values(
        UnusableCase{"NoFile", nullptr, "data.unreadable", ""},
        UnusableCase{"NotJson", "{\"format\": ", "data.parse", ""},
        UnusableCase{"NotAnObject", "[]", "data.bad-kind", ""},
        UnusableCase{"NoFormat", R"({"scenes": []})", "data.missing-field", ""},
        UnusableCase{"OtherFormat", R"({"format": "furrow-scene/1", "objects": []})",
                     "data.bad-format", "/format"},
        UnusableCase{"NoScenes", R"({"format": "furrow-project/1"})", "data.missing-field", ""},
        UnusableCase{"ScenesNotAList", R"({"format": "furrow-project/1", "scenes": {}})",
                     "data.bad-kind", "/scenes"},
        UnusableCase{"OnlyBrokenScenes",
                     R"({"format": "furrow-project/1", "scenes": [{"name": "A"}]})",
                     "data.missing-field", "/scenes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectTest, BrokenEntriesAreSkippedAndListed) {
    assets.write("scenes/a.json", sceneText(""));
    assets.write("project.json", R"({"format": "furrow-project/1",
        "scenes": [{"name": "A", "file": "scenes/a.json"},
                   {"name": "A", "file": "scenes/a.json"},
                   {"file": "scenes/a.json"},
                   {"name": "Gone", "file": "scenes/gone.json"},
                   {"name": "B", "file": "scenes/a.json", "index": 2}],
        "tags": ["Player", 7, ""],
        "layers": {"40": "Far", "x": "Odd", "3": 3, "4": "Ok"},
        "extra": true})");
    Project p = loadProject(assets.dir());
    std::vector<std::pair<std::string, std::string>> got;
    // The lists are compared in order: unknown top-level fields, then tags, layers and scenes,
    // although "extra" stands last in the file. Within a group the faults follow the file.
    for (const Diagnostic& d : p.diagnostics) got.emplace_back(d.code, d.pointer);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"data.unknown-field", "/extra"},
                       {"data.bad-kind", "/tags/1"},
                       {"data.bad-kind", "/tags/2"},
                       {"data.bad-layer", "/layers/40"},
                       {"data.bad-layer", "/layers/x"},
                       {"data.bad-kind", "/layers/3"},
                       {"data.duplicate-scene", "/scenes/1/name"},
                       {"data.missing-field", "/scenes/2"},
                       {"data.missing-asset", "/scenes/3/file"},
                       {"data.unknown-field", "/scenes/4/index"}}))
        << listed(p.diagnostics);
    std::vector<std::string> names;
    for (const SceneEntry& e : p.scenes) names.push_back(e.name);
    // The second A and the entry without a name are dropped, whereas Gone stays as index 1 and B
    // becomes index 2. An unknown field such as "index" is listed but does not cost B its place.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "Gone", "B"}))
        << "a missing scene file keeps its place so that build indices hold";
    EXPECT_EQ(p.tags, (std::vector<std::string>{"Untagged", "Player"}));
    EXPECT_EQ(p.layers, (std::map<int, std::string>{{4, "Ok"}}));
}

TEST_F(ProjectTest, ASceneEntryMustBeASceneFileInsideTheAssets) {
    assets.write("scenes/a.json", sceneText(""));
    assets.write("prefabs/crate.json", prefabText(R"({"name": "Crate"})"));
    // This puts a valid scene just outside assets/, so its entry is refused for where it lies and
    // not because the file is absent.
    assets.write("../elsewhere.json", sceneText(""));
    assets.write("project.json", R"({"format": "furrow-project/1",
        "scenes": [{"name": "A", "file": "scenes/a.json"},
                   {"name": "Crate", "file": "prefabs/crate.json"},
                   {"name": "Out", "file": "../elsewhere.json"},
                   {"name": "Root", "file": "/etc/passwd"},
                   {"name": "Folder", "file": "scenes"}]})");
    Project p = loadProject(assets.dir());
    std::vector<std::pair<std::string, std::string>> got;
    for (const Diagnostic& d : p.diagnostics) got.emplace_back(d.code, d.pointer);
    // The crate file exists but has the prefab format, and "scenes" exists but is a folder, which
    // counts as a missing asset. Entry 0 is sound and keeps the project loadable.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"data.bad-format", "/scenes/1/file"},
                       {"data.asset-outside", "/scenes/2/file"},
                       {"data.asset-outside", "/scenes/3/file"},
                       {"data.missing-asset", "/scenes/4/file"}}))
        << listed(p.diagnostics);
    // This must be an ASSERT, since the next check indexes entry 3.
    ASSERT_EQ(p.scenes.size(), 5u) << "every entry keeps its place so that build indices hold";
    EXPECT_EQ(p.scenes[3].path, "") << "a path out of the assets is never read";
}

}  // namespace
}  // namespace furrow::test
