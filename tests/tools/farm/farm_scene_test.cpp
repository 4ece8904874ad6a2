// The driving scene generator: what is on disk is what it writes, the vehicles and levels keep
// the shape the level scripts address by index, and a layout with a fault names where it is.
#include "tools/farm/farm_scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace furrow::farm {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string layoutPath() {
    return std::string(FURROW_SOURCE_DIR) + "/" + kLayoutFile;
}

class FarmSceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        layout_ = new Layout(readLayoutFile(layoutPath()));
        scene_ = new Json(gameplayScene(*layout_));
    }
    static void TearDownTestSuite() {
        delete layout_;
        delete scene_;
    }
    static const Layout& layout() { return *layout_; }
    static const Json& object(const std::string& name) {
        for (const Json& o : (*scene_)["objects"])
            if (o["name"] == name) return o;
        throw std::runtime_error("no top-level object " + name);
    }

private:
    static Layout* layout_;
    static Json* scene_;
};

Layout* FarmSceneTest::layout_ = nullptr;
Json* FarmSceneTest::scene_ = nullptr;

// The files in assets/ are this generator's output; a change to it or to the layout must
// regenerate them.
TEST_F(FarmSceneTest, FilesOnDiskAreTheGeneratorsOutput) {
    std::vector<GeneratedFile> files = generateFarm(layout());
    ASSERT_FALSE(files.empty());
    for (const GeneratedFile& f : files)
        EXPECT_EQ(readFile(std::string(FURROW_ASSETS_DIR) + "/" + f.path), f.text)
            << f.path << " is stale: run farm_scene";
    EXPECT_EQ(files.back().path, kScenePath);
}

bool hasComponent(const Json& o, const char* type) {
    for (const Json& c : o.value("components", Json::array()))
        if (c["type"] == type) return true;
    return false;
}

// The level scripts reach a hitched trailer at the index right after each tractor's own
// children, and every vehicle's first child is its alternate camera.
TEST_F(FarmSceneTest, VehiclesHaveTheShapeTheLevelScriptsAddress) {
    const Json& vehicles = object("Tractors")["children"];
    ASSERT_EQ(vehicles.size(), 5u);
    const std::size_t ownChildren[] = {25, 16, 27, 14};
    for (std::size_t t = 0; t < vehicles.size(); ++t) {
        const Json& v = vehicles[t];
        SCOPED_TRACE(v["name"].get<std::string>());
        EXPECT_EQ(v.value("active", true), false) << "only the set-up activates a vehicle";
        EXPECT_TRUE(hasComponent(v, "VehicleController"));
        EXPECT_TRUE(hasComponent(v, "Rigidbody"));
        EXPECT_TRUE(hasComponent(v, "MinimapMarker"));
        EXPECT_EQ(hasComponent(v, "Player"), t < 4) << "the tractors carry Player, the jeep not";
        if (t < 4) EXPECT_EQ(v["children"].size(), ownChildren[t]);
        const Json& camera = v["children"][0];
        EXPECT_TRUE(hasComponent(camera, "Camera"));
        EXPECT_EQ(camera.value("active", true), false);
    }
}

TEST_F(FarmSceneTest, EveryLevelStartsAtItsStartPoseAndHaulsATrailer) {
    const Json& roots = object("mainLevels")["children"];
    ASSERT_EQ(roots.size(), layout().levels.size());
    const Json* handler = nullptr;
    for (const Json& c : object("GamePlayHandler")["components"])
        if (c["type"] == "GamePlayHandler") handler = &c;
    ASSERT_NE(handler, nullptr);
    const Json& cargo = (*handler)["cargoLevels"];
    ASSERT_EQ(cargo.size(), roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        std::string root = "/mainLevels/" + roots[i]["name"].get<std::string>();
        EXPECT_EQ(cargo[i]["LevelObj"], root);
        EXPECT_EQ(cargo[i]["startPos"],
                  root + "/" + roots[i]["children"][0]["name"].get<std::string>());
        EXPECT_EQ((*handler)["allTrailor"][i].get<std::string>().rfind(root + "/", 0), 0u)
            << "the trailer of level " << i << " belongs to that level";
    }
    EXPECT_EQ((*handler)["CutseenOne"].size(), 10u);
}

struct BadLayoutCase {
    const char* name;
    std::string from, to;  // text of the real layout replaced to break it
    const char* pointer;
};

void PrintTo(const BadLayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class BadLayoutTest : public ::testing::TestWithParam<BadLayoutCase> {};

TEST_P(BadLayoutTest, NamesTheFileAndThePlace) {
    const BadLayoutCase& c = GetParam();
    std::string text = readFile(layoutPath());
    std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
    try {
        parseLayout(text, "farm_layout.json");
        FAIL() << "the layout was accepted";
    } catch (const LayoutError& e) {
        EXPECT_EQ(e.pointer, c.pointer) << e.what();
        EXPECT_NE(std::string(e.what()).find("farm_layout.json"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BadLayoutTest,
    ::testing::Values(
        BadLayoutCase{"WrongFormat", "furrow-farm-layout/1", "furrow-scene/1", "/format"},
        BadLayoutCase{"StartAtNoPlace", R"("start": "yard_start")", R"("start": "nowhere")",
                      "/levels/0/start"},
        BadLayoutCase{"UnknownChildKind", R"("kind": "broken_tractor")", R"("kind": "tank")",
                      "/levels/3/children/17/kind"},
        BadLayoutCase{"RoadWithOnePoint", R"([[-340, -60], [340, -60]])", "[[-340, -60]]",
                      "/roads/0/points"},
        BadLayoutCase{"SpeedAsText", R"("speed": 7)", R"("speed": "fast")", "/vehicles/0/speed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TractorShapeTest, AskingForMoreChildrenThanATractorHasIsRefused) {
    Layout layout = readLayoutFile(layoutPath());
    layout.vehicles[0].children = 40;
    EXPECT_THROW(generateFarm(layout), std::runtime_error);
}

}  // namespace
}  // namespace furrow::farm
