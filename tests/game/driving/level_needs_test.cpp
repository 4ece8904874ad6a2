// What the validator reports for the level scripts: the test scene built as the content must be
// meets every need, and each way a level, a trailer, a tractor or a road can be built wrong is
// reported at the object where it is wrong.
#include <gmock/gmock.h>

#include <functional>
#include <memory>

#include "engine/core/registry.h"
#include "tests/game/driving/level_scripts_fixture.h"

namespace furrow::test {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

class LevelNeedsTest : public LevelScriptTest {
protected:
    using Edit = std::function<void(World&, LevelSceneRefs&)>;

    // The scene in a World of its own, never woken, as the validator sees it; an edit's
    // destroyed objects are gone after one frame.
    struct Scratch {
        std::unique_ptr<World> world = std::make_unique<World>();
        LevelSceneRefs scene;
    };
    static std::unique_ptr<Scratch> built(const Edit& edit) {
        auto s = std::make_unique<Scratch>();
        s->world->declareTags(allTags());
        LevelScene(*s->world, s->scene).build(1, 0);
        if (edit) edit(*s->world, s->scene);
        s->world->step(kFrame);
        return s;
    }
    static void add(std::vector<std::string>& out, const std::vector<NeedIssue>& issues) {
        for (const NeedIssue& i : issues)
            out.push_back(i.code + " " + i.field + " at " + i.objectPath);
    }
    // What the level scripts' needs and every Player's report, as "code field at path".
    static std::vector<std::string> issuesOf(const Edit& edit) {
        auto s = built(edit);
        Needs n;
        levelScriptNeeds(*s->scene.handler, n);
        std::vector<std::string> out;
        add(out, n.issues);
        for (int t = 0; t < 4; ++t)
            add(out,
                needsOf(
                    s->scene.tractors[static_cast<std::size_t>(t)]->requireComponent<Player>()));
        return out;
    }
    // A trigger tagged `tag` under level root `level`.
    static Edit triggerIn(int level, const char* tag) {
        return [level, tag](World& w, LevelSceneRefs& s) {
            w.createObject(tag, &*s.levels[static_cast<std::size_t>(level)]).setTag(tag);
        };
    }
};

TEST_F(LevelNeedsTest, TheSceneBuiltAsTheContentMustBeMeetsEveryNeed) {
    EXPECT_THAT(issuesOf(nullptr), IsEmpty());
}

// The validator runs the controller's needs: a level root that lost a child the scripts reach is
// reported there, not only by the level scripts' own check.
TEST_F(LevelNeedsTest, TheControllerReportsTheLevelScriptsNeedsWithItsOwn) {
    auto s = built(
        [](World& w, LevelSceneRefs& scene) { w.destroy(scene.levels[3]->child(12).child(2)); });
    std::vector<std::string> issues;
    add(issues, needsOf(*s->scene.handler));
    EXPECT_THAT(issues, Contains("scene.need-child mainLevels at /Levels/Level3/L3.12"));
}

TEST_F(LevelNeedsTest, EachWayTheContentCanBeWrongIsReportedWhereItIs) {
    struct Case {
        const char* what;
        Edit edit;
        const char* issue;
    };
    const Case cases[] = {
        {"ten traffic groups",
         [](World&, LevelSceneRefs& s) {
             s.tractors[1]->requireComponent<Player>().trafficArray.resize(10);
         },
         "scene.need-entries trafficArray at /Tractors/Tractor1"},
        {"an arrow that does not turn",
         [](World& w, LevelSceneRefs& s) {
             w.destroy(*s.rig->child(1).getComponent<DirectionArrow>());
         },
         "scene.need-component rcc_Camera at /RccCamera/Arrow"},
        {"an arrow without its model",
         [](World& w, LevelSceneRefs& s) { w.destroy(s.rig->child(1).child(0)); },
         "scene.need-child rcc_Camera at /RccCamera/Arrow"},
        {"a tractor without its minimap marker",
         [](World& w, LevelSceneRefs& s) {
             w.destroy(*s.tractors[2]->getComponent<MinimapMarker>());
         },
         "scene.need-component (object) at /Tractors/Tractor2"},
        {"level 3's cutscene set short of a piece",
         [](World& w, LevelSceneRefs& s) { w.destroy(s.levels[3]->child(12).child(2)); },
         "scene.need-child mainLevels at /Levels/Level3/L3.12"},
        {"level 4's cargo swap short of its third child",
         [](World& w, LevelSceneRefs& s) { w.destroy(s.levels[4]->child(9).child(2)); },
         "scene.need-child mainLevels at /Levels/Level4/L4.9"},
        {"level 2's figure without its animator",
         [](World& w, LevelSceneRefs& s) {
             w.destroy(*s.levels[2]->child(5).child(0).getComponent<Animator>());
         },
         "scene.need-component mainLevels at /Levels/Level2/L2.5/L2.5.0"},
        {"level 1's trailer marker missing",
         [](World& w, LevelSceneRefs& s) {
             w.destroy(*s.levels[1]->child(5).getComponent<MinimapMarker>());
         },
         "scene.need-component mainLevels at /Levels/Level1/L1.5"},
        {"a trailer among the children the scripts count",
         [](World&, LevelSceneRefs& s) { s.trailers[0]->setSiblingIndex(6); },
         "scene.need-value mainLevels at /Levels/Level0/Trailer0"},
        {"a trailer whose trigger carries another tag",
         [](World&, LevelSceneRefs& s) {
             s.trailers[1]->findChild("HitchTrigger")->setTag(tags::kUntag);
         },
         "scene.need-child allTrailor[1] at /Levels/Level1/Trailer1"},
        {"a trailer without its joint",
         [](World& w, LevelSceneRefs& s) { w.destroy(*s.trailers[2]->getComponent<Joint>()); },
         "scene.need-component allTrailor[2] at /Levels/Level2/Trailer2"},
        {"a broken-down tractor without its marker",
         [](World& w, LevelSceneRefs& s) {
             w.destroy(*s.brokenDown->getComponent<MinimapMarker>());
         },
         "scene.need-component AccidentTractorRb at /Levels/Level3/BrokenDownTractor"},
        {"an attach point in level 0", triggerIn(0, tags::kAttachTrigger),
         "scene.need-value mainLevels at /Levels/Level0/AttachTrigger"},
        {"a workshop in level 1", triggerIn(1, tags::kWorkshop),
         "scene.need-value mainLevels at /Levels/Level1/Workshop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(issuesOf(c.edit), Contains(c.issue));
    }
}

TEST_F(LevelNeedsTest, TriggersEveryRoadCanLeaveAreFine) {
    for (const Edit& edit : {triggerIn(3, tags::kWorkshop), triggerIn(1, tags::kAttachTrigger),
                             triggerIn(0, tags::kCutsceneTrigger), triggerIn(4, tags::kCargo1)})
        EXPECT_THAT(issuesOf(edit), IsEmpty());
}

}  // namespace
}  // namespace furrow::test
