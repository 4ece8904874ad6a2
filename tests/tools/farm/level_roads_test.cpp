// The cargo levels as generated, played with the real level scripts: the scene meets every need
// of the scripts, and each level's scripted road, met trigger after trigger by each garage
// tractor, hitches what it tows, plays its cutscenes, hands control back and is won, with no
// scene error on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_builder.h"
#include "engine/data/scene_document.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/prefs.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/player.h"
#include "game/state/global_script.h"
#include "game/state/saved_keys.h"
#include "services/vehicle/vehicle_controller.h"
#include "tests/game/game_test_kit.h"
#include "tools/farm/farm_scene.h"

namespace furrow::test {
namespace {

using farm::Layout;
using farm::Level;
using farm::LevelChild;

const Layout& layout() {
    static const Layout l =
        farm::readLayoutFile(std::string(FURROW_SOURCE_DIR) + "/" + farm::kLayoutFile);
    return l;
}

// The object of that name anywhere beneath `root`, active or not.
SceneObject* below(SceneObject& root, const std::string& name) {
    for (SceneObject* c : root.children()) {
        if (c->name() == name) return c;
        if (SceneObject* found = below(*c, name)) return found;
    }
    return nullptr;
}

const LevelChild* childNamed(const std::vector<LevelChild>& children, const std::string& name) {
    for (const LevelChild& c : children) {
        if (c.name == name) return &c;
        if (const LevelChild* found = childNamed(c.children, name)) return found;
    }
    return nullptr;
}

bool isZone(const std::string& name) {
    return name.size() == 2 && name[0] == 'T' && name[1] >= '1' && name[1] <= '5';
}

// ---- the scene as the validator sees it ----

TEST(LevelContentTest, TheGeneratedSceneMeetsEveryNeedOfTheLevelScripts) {
    registerAllTypes();
    const std::string assets = FURROW_ASSETS_DIR;
    SceneDocument doc = readSceneDocument(assets + "/" + farm::kScenePath, assets);
    ASSERT_TRUE(doc.usable);
    World scratch;
    scratch.declareTags(readProjectFile(assets + "/project.json", assets).tags);
    BuildOptions options;
    options.assetsDir = assets;
    Diagnostics problems;
    buildSceneDocument(scratch, doc, options, problems);
    for (const Diagnostic& d : problems) ADD_FAILURE() << d.text();

    auto handlers = scratch.findObjectsOfType<GamePlayHandler>();
    ASSERT_EQ(handlers.size(), 1u);
    Needs needs;
    levelScriptNeeds(*handlers[0], needs);
    for (Player* p : scratch.findObjectsOfType<Player>())
        for (const auto& check : p->type()->needs) check(*p, needs);
    for (const NeedIssue& i : needs.issues)
        ADD_FAILURE() << i.code << " " << i.field << " at " << i.objectPath << ": expected "
                      << i.expected << ", found " << i.found;
}

// ---- the roads, played ----

struct RoadCase {
    int level;
    int tractor;
};

void PrintTo(const RoadCase& c, std::ostream* out) {
    *out << "level " << c.level << ", tractor " << c.tractor;
}

class LevelRoadTest : public GameTestKit, public ::testing::WithParamInterface<RoadCase> {
protected:
    LevelRoadTest() : GameTestKit(1.0 / 64) {}

    GamePlayHandler& handler() { return *GamePlayHandler::Instance; }
    SceneObject& tractor() { return handler().Tractors->child(GetParam().tractor); }
    SceneObject& levelRoot() { return handler().mainLevels->child(GetParam().level); }
    SceneObject& objectivesPanel() { return handler().gameCanvas->child(5); }

    bool released() {
        SceneObject& t = tractor();
        return t.requireComponent<VehicleController>().canControl &&
               !t.requireComponent<Rigidbody>().isKinematic;
    }

    // Plays on as a player would after a trigger: closes the objectives panel whenever it is
    // shown, until the tractor is driven again (or the level is won). False when that never
    // happens within `limit` seconds.
    bool playOn(double limit) {
        for (double t = 0; t < limit; t += 0.25) {
            if (handler().levelCompletePanel->activeInHierarchy()) return true;
            if (objectivesPanel().activeInHierarchy())
                click("/GameCanvas/ObjectivesPanel/OkButton");
            if (released() && !objectivesPanel().activeInHierarchy()) return true;
            seconds(0.25);
        }
        return false;
    }
};

TEST_P(LevelRoadTest, MetTriggerByTriggerTheRoadWinsTheLevel) {
    const RoadCase& c = GetParam();
    const Level& level = layout().levels[static_cast<std::size_t>(c.level)];
    prefs().setInt(keys::kMode, kModeCargo);
    GlobalScript::selectedLevel = c.level;
    GlobalScript::selectedTractor = c.tractor;
    startScene("Gameplay");
    frames(2);
    // Level 0 opens with the intro; its hand-over brings the objectives.
    ASSERT_TRUE(playOn(20)) << "the level's objectives never let the tractor go";

    for (const farm::RoadStep& step : level.road) {
        if (step.trigger.empty()) continue;
        SCOPED_TRACE(step.trigger);
        if (isZone(step.trigger)) {
            teleportInto(tractor(), find("/Traffic/Zones/" + step.trigger));
            frames(2);
            continue;
        }
        const LevelChild* content = childNamed(level.children, step.trigger);
        ASSERT_NE(content, nullptr) << "the road names no child of the level";
        if (content->kind == "trailer" || content->kind == "broken_tractor") {
            // A hitch point before it has already put the tractor on its hitch.
            SceneObject* towed = below(tractor(), step.trigger);
            ASSERT_NE(towed, nullptr) << "not hitched";
            EXPECT_EQ(towed->parent(), &tractor());
            continue;
        }
        SceneObject* object = below(levelRoot(), step.trigger);
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->activeInHierarchy()) << "the road meets a trigger not yet there";
        teleportInto(tractor(), *object);
        frames(3);
        EXPECT_FALSE(object->activeInHierarchy()) << "the trigger was not met";
        ASSERT_TRUE(playOn(40)) << "the tractor is never handed back";
    }
    seconds(7);
    EXPECT_TRUE(handler().levelCompletePanel->activeInHierarchy()) << "the level was not won";
    // The props along the way answered the tractor (and what it tows).
    if (c.level == 0)
        EXPECT_TRUE(below(levelRoot(), "DepotLamps")->child(0).child(0).activeSelf())
            << "the depot's lamps did not come on";
    if (c.level == 3)
        EXPECT_TRUE(below(levelRoot(), "WorkshopWelcome")->child(0).activeSelf())
            << "no steam for the towed tractor";
    EXPECT_TRUE(errorCodes().empty()) << ::testing::PrintToString(errorCodes());
}

std::vector<RoadCase> roadCases() {
    std::vector<RoadCase> out;
    for (int level = 0; level < 5; ++level)
        for (int tractor = 0; tractor < 4; ++tractor) out.push_back({level, tractor});
    return out;
}

INSTANTIATE_TEST_SUITE_P(farmLevels, LevelRoadTest, ::testing::ValuesIn(roadCases()),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level) + "Tractor" +
                                    std::to_string(info.param.tractor);
                         });

}  // namespace
}  // namespace furrow::test
