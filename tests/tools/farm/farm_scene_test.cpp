// The driving scene generator: what is on disk is what it writes, the vehicles and levels keep
// the shape the level scripts address by index, every level's scripted road keeps to the roads
// and meets its triggers from outside them, the traffic moves on lanes that leave the middle of
// the road free, the traffic zones stand where roads meet, and a layout with a fault names where
// it is.
#include "tools/farm/farm_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/farm/traffic.h"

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

// ---- the roads, the triggers and the traffic, in world terms ----

constexpr double kPi = 3.14159265358979323846;

// A trigger box as placed: its centre, half sizes and heading on the ground, and its height span.
struct PlacedBox {
    Vec2 centre;
    double halfX = 0, halfZ = 0, yaw = 0;
    double bottom = 0, top = 0;

    bool contains(Vec2 p) const {
        double r = yaw * kPi / 180, dx = p.x - centre.x, dz = p.z - centre.z;
        double lx = dx * std::cos(r) - dz * std::sin(r), lz = dx * std::sin(r) + dz * std::cos(r);
        return std::abs(lx) <= halfX && std::abs(lz) <= halfZ;
    }
};

struct Placed {
    Vec3 at;
    double yaw = 0;
    std::string tag;
    bool hasBox = false;
    PlacedBox box;
    bool reacts = false;  // carries a prop behaviour of its own that answers contacts
};

double number(const Json& j, std::size_t i) {
    return j[i].get<double>();
}

// Every object of the scene file by path, with its world pose (the farm's content turns about
// the vertical only) and its trigger box, if any. Prefab instances are not looked into.
void place(const Json& o, const std::string& parent, Vec3 at, double yaw,
           std::map<std::string, Placed>& out) {
    Json position = o.value("position", Json::array({0, 0, 0}));
    Json rotation = o.value("rotation", Json::array({0, 0, 0}));
    double r = yaw * kPi / 180, lx = number(position, 0), lz = number(position, 2);
    Placed p;
    p.at = {at.x + lx * std::cos(r) + lz * std::sin(r), at.y + number(position, 1),
            at.z - lx * std::sin(r) + lz * std::cos(r)};
    p.yaw = yaw + number(rotation, 1);
    p.tag = o.value("tag", "");
    for (const Json& c : o.value("components", Json::array())) {
        for (const char* prop : {"Loader", "GarageParticl", "animchild", "GateControl"})
            if (c["type"] == prop) p.reacts = true;
        if (c["type"] != "BoxCollider" || !c.value("isTrigger", false)) continue;
        Json size = c["size"], centre = c.value("center", Json::array({0, 0, 0}));
        double q = p.yaw * kPi / 180, cx = number(centre, 0), cz = number(centre, 2);
        p.hasBox = true;
        p.box.centre = {p.at.x + cx * std::cos(q) + cz * std::sin(q),
                        p.at.z - cx * std::sin(q) + cz * std::cos(q)};
        p.box.halfX = number(size, 0) / 2;
        p.box.halfZ = number(size, 2) / 2;
        p.box.yaw = p.yaw;
        p.box.bottom = p.at.y + number(centre, 1) - number(size, 1) / 2;
        p.box.top = p.at.y + number(centre, 1) + number(size, 1) / 2;
    }
    std::string path = parent + "/" + o["name"].get<std::string>();
    out[path] = p;
    for (const Json& c : o.value("children", Json::array())) place(c, path, p.at, p.yaw, out);
}

// A road strip or a yard on the ground: where a tractor drives.
struct Surface {
    Vec2 centre;
    double halfX, halfZ, yaw;
    bool contains(Vec2 p, double margin) const {
        return PlacedBox{centre, halfX + margin, halfZ + margin, yaw}.contains(p);
    }
};

std::vector<Surface> surfaces(const Layout& layout) {
    std::vector<Surface> out;
    for (const Road& road : layout.roads)
        for (std::size_t i = 0; i + 1 < road.points.size(); ++i) {
            Vec2 a = road.points[i], b = road.points[i + 1];
            double len = std::hypot(b.x - a.x, b.z - a.z);
            double yaw = std::atan2(b.x - a.x, b.z - a.z) * 180 / kPi;
            out.push_back({{(a.x + b.x) / 2, (a.z + b.z) / 2}, road.width / 2, len / 2, yaw});
        }
    for (const Pad& pad : layout.pads)
        out.push_back({pad.centre, pad.size.x / 2, pad.size.z / 2, 0});
    return out;
}

// On a road or yard, or on a road's verge (a broken-down tractor waits beside the road).
bool drivable(const std::vector<Surface>& ground, Vec2 p) {
    constexpr double kVerge = 6;
    for (const Surface& s : ground)
        if (s.contains(p, kVerge)) return true;
    return false;
}

class FarmRoadTest : public FarmSceneTest {
protected:
    static void SetUpTestSuite() {
        FarmSceneTest::SetUpTestSuite();
        placed_ = new std::map<std::string, Placed>();
        for (const char* root : {"mainLevels", "Traffic"})
            place(FarmSceneTest::object(root), "", {}, 0, *placed_);
    }
    static void TearDownTestSuite() {
        delete placed_;
        FarmSceneTest::TearDownTestSuite();
    }
    // The placed object of that name beneath `root` (a level root's path or "/Traffic").
    static const Placed* named(const std::string& root, const std::string& name) {
        for (const auto& [path, p] : *placed_)
            if (path.rfind(root + "/", 0) == 0 && path.size() >= name.size() &&
                path.compare(path.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
                return &p;
        return nullptr;
    }
    static const std::map<std::string, Placed>& placed() { return *placed_; }

private:
    static std::map<std::string, Placed>* placed_;
};

std::map<std::string, Placed>* FarmRoadTest::placed_ = nullptr;

bool isZone(const std::string& name) {
    return name.size() == 2 && name[0] == 'T' && name[1] >= '1' && name[1] <= '5';
}

bool towed(const Level& level, const std::string& name) {
    for (const LevelChild& c : level.children)
        if (c.name == name) return c.kind == "trailer" || c.kind == "broken_tractor";
    return false;
}

// Each level's road, leg by leg, stays on the roads and yards and arrives at each of its
// triggers from outside the trigger (a tractor that starts inside one never meets it); the
// zones it lists lie on it; it ends on the trigger that wins the level.
TEST_F(FarmRoadTest, EveryLevelsRoadKeepsToTheRoadsAndMeetsItsTriggersInTurn) {
    std::vector<Surface> ground = surfaces(layout());
    for (const Level& level : layout().levels) {
        SCOPED_TRACE(level.name);
        const std::string root = "/mainLevels/" + level.name;
        ASSERT_FALSE(level.road.empty());
        Vec2 at = level.start.at;
        auto legOnRoad = [&](Vec2 from, Vec2 to) {
            double len = std::max(1e-9, std::hypot(to.x - from.x, to.z - from.z));
            for (double d = 0; d <= len; d += 1.0) {
                Vec2 p{from.x + (to.x - from.x) * d / len, from.z + (to.z - from.z) * d / len};
                if (!drivable(ground, p)) return false;
            }
            return true;
        };
        std::string last;
        for (const RoadStep& step : level.road) {
            if (step.trigger.empty()) {
                EXPECT_TRUE(legOnRoad(at, step.at)) << "off the roads from " << at.x << "," << at.z
                                                    << " to " << step.at.x << "," << step.at.z;
                at = step.at;
                continue;
            }
            SCOPED_TRACE(step.trigger);
            if (towed(level, step.trigger)) continue;  // hitched where the step before parked
            const Placed* t = named(isZone(step.trigger) ? "/Traffic" : root, step.trigger);
            ASSERT_NE(t, nullptr) << "no such trigger";
            ASSERT_TRUE(t->hasBox) << "not a trigger volume";
            if (isZone(step.trigger)) {
                EXPECT_TRUE(t->box.contains(at)) << "the zone is not where the road is";
                continue;
            }
            EXPECT_FALSE(t->box.contains(at)) << "the road starts inside the trigger";
            Vec2 parked{t->at.x, t->at.z};
            EXPECT_TRUE(t->box.contains(parked)) << "the trigger parks the tractor outside it";
            EXPECT_TRUE(legOnRoad(at, parked)) << "the way to the trigger leaves the roads";
            at = parked;
            last = t->tag;
        }
        EXPECT_TRUE(last == "Unload" || last == "Workshop" || last == "CutsceneTrigger")
            << "the road ends on a " << last << " trigger";
    }
}

// A tractor meets a trigger with its body, 0.8 to 1.5 m above the ground on its wheels; a
// trigger is there for its tag (the level scripts read it) or for a prop behaviour of its own.
TEST_F(FarmRoadTest, EveryTriggerStandsAtWheelHeight) {
    int triggers = 0;
    for (const auto& [path, p] : placed()) {
        if (!p.hasBox) continue;
        ++triggers;
        EXPECT_LE(p.box.bottom, 0.5) << path;
        EXPECT_GE(p.box.top, 1.8) << path;
        EXPECT_TRUE(p.reacts || !(p.tag.empty() || p.tag == "Untagged"))
            << path << " is a trigger of no tag that nothing answers";
    }
    EXPECT_GT(triggers, 0);
}

// Zones T1 to T5 each stand where two roads meet, so every way through the crossing meets them.
TEST_F(FarmRoadTest, TheTrafficZonesStandWhereRoadsMeet) {
    std::vector<Surface> ground = surfaces(layout());
    for (const char* tag : {"T1", "T2", "T3", "T4", "T5"}) {
        SCOPED_TRACE(tag);
        const Placed* zone = named("/Traffic", tag);
        ASSERT_NE(zone, nullptr);
        ASSERT_TRUE(zone->hasBox);
        EXPECT_EQ(zone->tag, tag);
        int roadsMet = 0;
        for (const Road& road : layout().roads)
            for (std::size_t i = 0; i + 1 < road.points.size(); ++i) {
                Vec2 a = road.points[i], b = road.points[i + 1];
                bool meets = false;
                for (double t = 0; t <= 1 && !meets; t += 0.005)
                    meets = zone->box.contains({a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t});
                roadsMet += meets;
            }
        EXPECT_GE(roadsMet, 2) << "a zone away from a crossing";
    }
}

// The tractors drive the middle of a road (about 1.3 m either side of its centre line); traffic
// keeps to lanes beside it, so it passes a tractor rather than runs into it.
TEST_F(FarmRoadTest, TrafficLanesLeaveTheMiddleOfTheRoadFree) {
    constexpr double kTractorHalfWidth = 1.3, kCarHalfWidth = 1.2, kSpare = 0.2;
    const auto& groups = layout().traffic.groups;
    ASSERT_GE(groups.size(), 11u) << "the traffic zones switch eleven groups";
    for (const TrafficGroup& g : groups) {
        SCOPED_TRACE(g.name);
        int vehicles = 0;
        for (const TrafficLoop& loop : g.loops) {
            vehicles += static_cast<int>(loop.cars.size());
            double halfRoad = 0;
            for (const Road& r : layout().roads)
                if (r.name == loop.road) halfRoad = r.width / 2;
            EXPECT_GE(loop.lane - kCarHalfWidth, kTractorHalfWidth + kSpare);
            EXPECT_LE(loop.lane, halfRoad) << "the lane runs off the road";
            EXPECT_GT(loop.speed, 0);
        }
        EXPECT_GE(vehicles, 1) << "a group with nothing on the road";
    }
}

// What the zones switch: each group a moving vehicle a tractor bumps into, on a loop of its own.
TEST_F(FarmRoadTest, EveryTrafficGroupMovesVehiclesThatCanBeBumped) {
    const Json& traffic = object("Traffic")["children"];
    std::set<std::string> groups;
    for (const std::string& path : trafficGroupPaths(layout())) groups.insert(path);
    int found = 0;
    for (const Json& g : traffic) {
        if (!groups.count("/Traffic/" + g["name"].get<std::string>())) continue;
        ++found;
        SCOPED_TRACE(g["name"].get<std::string>());
        int moving = 0;
        for (const Json& v : g["children"]) {
            if (!v.contains("prefab")) continue;
            Json prefab = Json::parse(
                readFile(std::string(FURROW_ASSETS_DIR) + "/" + v["prefab"].get<std::string>()));
            const Json& root = prefab["root"];
            bool kinematic = false, solid = false, loops = false;
            for (const Json& c : root["components"]) {
                if (c["type"] == "Rigidbody") kinematic = c.value("isKinematic", false);
                if (c["type"] == "BoxCollider") solid = !c.value("isTrigger", false);
                if (c["type"] == "PathFollower") loops = c.value("loop", false);
            }
            std::string route;
            for (const Json& o : v.value("overrides", Json::array()))
                if (o.value("component", "") == "PathFollower") route = o["fields"]["route"];
            EXPECT_TRUE(kinematic && solid && loops) << v["name"];
            EXPECT_EQ(route.rfind("/Traffic/" + g["name"].get<std::string>() + "/", 0), 0u)
                << v["name"] << " follows another group's route";
            ++moving;
        }
        EXPECT_GE(moving, 1);
    }
    EXPECT_EQ(found, static_cast<int>(groups.size()));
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
