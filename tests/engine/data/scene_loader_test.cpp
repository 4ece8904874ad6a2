// Loading scene and prefab files into a World: every field kind arrives as written, prefab
// overrides and references land on the right instance, broken pieces are skipped while the rest
// loads, and loads through the SceneManager wake what they built.
#include "engine/data/scene_loader.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "tests/engine/core/error_codes.h"
#include "tests/engine/data/data_test_support.h"

namespace furrow::test {
namespace {

// Drives JsonSceneSource and instantiatePrefabFile against a real World and temporary files, then
// inspects the objects they built. A typical test passes scene text to load, which writes the
// file, prepares it and instantiates it without waking anything; lookups by path then fetch
// objects and components for checking. Load faults do not throw: they collect in
// world.caughtErrors(), so tests either require that list to be empty or compare its codes in
// order. Later tests add nested prefabs, run-time instances and loads through the SceneManager,
// where waking is part of what is checked.
class SceneLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestTypes();
        // Tags must be declared before a load, because a tag the world does not know is reported
        // and the object stays "Untagged".
        world.declareTags({"Untagged", "Player", "Crate"});
    }

    // Prepares and instantiates scenes/<name>.json written with text; not woken.
    void load(const std::string& text) {
        std::string path = assets.write("scenes/test.json", text);
        JsonSceneSource source(assets.dir());
        SceneEntry entry{"Test", path};
        // prepare takes only the entry and has no world to touch; objects and reported errors
        // appear in instantiate.
        auto prepared = source.prepare(entry);
        source.instantiate(world, entry, *prepared);
    }

    SceneObject& object(const std::string& path) {
        SceneObject* o = world.find(path);
        // Throwing fails the test with the path in the message, where returning a reference
        // through a null pointer would be undefined.
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    template <class T>
    T& component(const std::string& path) {
        return object(path).requireComponent<T>();
    }
    std::vector<std::string> errorCodes() const { return errorCodesOf(world); }
    std::string errors() const {
        std::string out;
        for (const CaughtError& e : world.caughtErrors()) out += "  " + e.message + "\n";
        return out;
    }

    TempAssets assets;
    World world;
};

TEST_F(SceneLoaderTest, EveryFieldKindArrivesAsWritten) {
    // The text leans on several conversions: 2.0 is accepted for an int, 4 for a float, and a hex
    // string for a colour. Board refers to Dials, which comes later in the file, so references can
    // only be resolved once the later objects exist.
    load(sceneText(R"(
        {"name": "Board", "tag": "Player", "layer": 5, "position": [1, 2, 3],
         "rotation": [0, 90, 0], "scale": [2, 2, 2],
         "components": [{"type": "Switchboard",
            "flag": true, "count": 2.0, "speed": 4, "label": "go", "size": [3, 4],
            "offset": [5, 6, 7], "tint": "#FF000080",
            "target": "/Board/[1]", "gauge": "/Dials/Left:Gauge", "horn": "sounds/horn.wav",
            "steps": [3, 1, 2], "points": ["/Dials", null, "/Dials/Right"],
            "wave": {"count": 9}, "waves": [{"delaySeconds": 2}, {"count": 4, "delaySeconds": 1}],
            "onPress": [{"target": "/Board", "component": "Switchboard", "method": "SetLevel",
                         "arg": 3},
                        {"target": "/Board", "component": "Switchboard", "method": "SetTitle"},
                        {"target": "/Dials/Left", "component": "Gauge", "method": "Reset"}]}],
         "children": [{"name": "Light", "active": false}, {"name": "Horn"}]},
        {"name": "Dials", "children": [
            {"name": "Left", "components": [{"type": "Gauge", "level": 0.25, "enabled": false}]},
            {"name": "Right", "components": [{"type": "Gauge"}]}]})"));
    ASSERT_TRUE(world.caughtErrors().empty()) << errors();

    SceneObject& board = object("/Board");
    EXPECT_EQ(board.tag(), "Player");
    EXPECT_EQ(board.layer(), 5);
    EXPECT_EQ(board.transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_NEAR(board.transform().localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(board.transform().localScale(), glm::vec3(2));
    EXPECT_FALSE(board.child(0).activeSelf());

    auto& s = component<Switchboard>("/Board");
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.count, 2);
    EXPECT_FLOAT_EQ(s.speed, 4.0f);
    EXPECT_EQ(s.label, "go");
    EXPECT_EQ(s.size, glm::vec2(3, 4));
    EXPECT_EQ(s.offset, glm::vec3(5, 6, 7));
    // The last hex pair is alpha: 80 is 128, giving 128/255, about 0.502.
    EXPECT_EQ(s.tint, glm::vec4(1, 0, 0, 128.0f / 255.0f));
    // "[1]" selects a child by index counted from 0, so "/Board/[1]" is Horn, the second child.
    EXPECT_EQ(s.target.get(), &board.child(1));
    EXPECT_EQ(s.gauge.get(), &component<Gauge>("/Dials/Left"));
    EXPECT_EQ(s.horn.path, "sounds/horn.wav");
    EXPECT_EQ(s.steps, (std::vector<int>{3, 1, 2}));
    ASSERT_EQ(s.points.size(), 3u);
    EXPECT_EQ(s.points[0].get(), &object("/Dials"));
    // A null inside a list keeps its place as an empty handle, so the third entry remains at index
    // 2.
    EXPECT_TRUE(s.points[1] == none);
    EXPECT_EQ(s.points[2].get(), &object("/Dials/Right"));
    EXPECT_EQ(s.wave.count, 9);
    EXPECT_FLOAT_EQ(s.wave.delaySeconds, 0.5f) << "a field left out keeps its default";
    ASSERT_EQ(s.waves.size(), 2u);
    // Each list element starts from Wave's own defaults: the first gives only a delay, so its
    // count is 1.
    EXPECT_EQ(s.waves[0].count, 1);
    EXPECT_FLOAT_EQ(s.waves[0].delaySeconds, 2.0f);
    EXPECT_EQ(s.waves[1].count, 4);
    EXPECT_FALSE(component<Gauge>("/Dials/Left").enabled());
    EXPECT_FLOAT_EQ(component<Gauge>("/Dials/Left").level, 0.25f);

    // load leaves the objects asleep, so both roots are woken before the event is fired.
    world.wake(board);
    world.wake(object("/Dials"));
    // SetLevel has a written arg, so it receives 3 and not this string; SetTitle has none and
    // takes the string. Reset takes no argument and runs although its Gauge was loaded disabled.
    s.onPress.invoke(Value(std::string("from the event")));
    EXPECT_EQ(s.level, 3);
    EXPECT_EQ(s.title, "from the event") << "an absent arg passes the event's own value";
    EXPECT_EQ(component<Gauge>("/Dials/Left").resets, 1);
}

TEST_F(SceneLoaderTest, FieldsLeftOutKeepTheirDefaults) {
    load(sceneText(R"({"name": "A", "components": [{"type": "Switchboard"}]})"));
    auto& s = component<Switchboard>("/A");
    EXPECT_EQ(s.count, 7);
    EXPECT_EQ(s.label, "default");
    EXPECT_EQ(s.tint, glm::vec4(1.0f));
    EXPECT_TRUE(s.target == none);
}

TEST_F(SceneLoaderTest, BrokenPiecesAreSkippedAndTheRestLoads) {
    load(sceneText(R"(
        {"name": "A", "tag": "Enemy", "components": [
            {"type": "Nope", "x": 1},
            {"type": "Gauge", "level": "heavy"},
            {"type": "Switchboard", "count": 3, "speed": "fast", "target": "/Missing",
             "label": "kept"}]},
        {"name": "B", "layer": 99},
        {"tag": "Player"},
        {"name": "C", "components": [{"type": "Gauge", "level": 2}]})"));
    // This order is not file order: B's layer and the nameless object come before the faults of A,
    // and the dangling reference comes last, after the bad fields.
    EXPECT_EQ(errorCodes(),
              (std::vector<std::string>{"data.bad-layer", "data.missing-field", "data.unknown-tag",
                                        "data.unknown-type", "data.bad-kind", "data.bad-kind",
                                        "data.dangling-ref"}))
        << errors();
    SceneObject& a = object("/A");
    EXPECT_EQ(a.tag(), "Untagged");
    // Only the unknown type "Nope" is left out. A component with a bad field is still added, and
    // that field keeps its default, as level and speed show below.
    EXPECT_EQ(a.components().size(), 3u) << "transform, gauge, switchboard";
    EXPECT_FLOAT_EQ(component<Gauge>("/A").level, 0.0f);
    auto& s = component<Switchboard>("/A");
    EXPECT_EQ(s.count, 3);
    EXPECT_FLOAT_EQ(s.speed, 1.5f);
    EXPECT_EQ(s.label, "kept");
    EXPECT_EQ(object("/B").layer(), 0);
    EXPECT_FLOAT_EQ(component<Gauge>("/C").level, 2.0f);
    // A, B and C remain; the object without a name is not built.
    EXPECT_EQ(world.roots().size(), 3u);
}

TEST_F(SceneLoaderTest, ReportedLinesNameFileObjectAndCode) {
    load(sceneText(R"({"name": "A", "components": [{"type": "Gauge", "level": "heavy"}]})"));
    ASSERT_EQ(world.caughtErrors().size(), 1u);
    // The line gives the file as seen from the folder holding assets, the JSON pointer to the
    // value, the object's path in quotes, the explanation, and the code in brackets.
    EXPECT_EQ(world.caughtErrors()[0].message,
              "assets/scenes/test.json: /objects/0/components/0/level (\"/A\"): component "
              "\"Gauge\": field \"level\" expects a number, got \"heavy\" [data.bad-kind]");
}

TEST_F(SceneLoaderTest, AnUnreadableSceneReportsAndBuildsNothing) {
    JsonSceneSource source(assets.dir());
    SceneEntry entry{"Gone", "scenes/gone.json"};
    auto prepared = source.prepare(entry);
    // prepare returns a result even for a file it cannot read; the failure travels in it and
    // reaches the world's error list when instantiate runs.
    ASSERT_NE(prepared, nullptr);
    source.instantiate(world, entry, *prepared);
    EXPECT_EQ(errorCodes(), std::vector<std::string>{"data.unreadable"});
    EXPECT_TRUE(world.roots().empty());
}

class PrefabTest : public SceneLoaderTest {
protected:
    void SetUp() override {
        // This override replaces the base SetUp, so the base has to be called by hand or the types
        // and tags would be missing.
        SceneLoaderTest::SetUp();
        // A truck whose board points into the truck itself, and a wheel with its own hub.
        assets.write("prefabs/wheel.json", prefabText(R"(
            {"name": "Wheel", "components": [{"type": "Switchboard", "target": "/Wheel/Hub"}],
             "children": [{"name": "Hub", "components": [{"type": "Gauge", "level": 1}]}]})"));
        // Two wheels are nested in the truck, each an instance of the same prefab with its own
        // name, so a path such as "/Wheel/Hub" has to resolve separately for Front and Back.
        assets.write("prefabs/truck.json", prefabText(R"(
            {"name": "Truck", "tag": "Crate",
             "components": [{"type": "Switchboard", "target": "/Truck/Body",
                             "gauge": "/Truck/Body", "label": "truck"}],
             "children": [{"name": "Body", "components": [{"type": "Gauge", "level": 1}],
                           "children": [{"prefab": "prefabs/wheel.json", "name": "Front"},
                                        {"prefab": "prefabs/wheel.json", "name": "Back",
                                         "position": [0, 0, -2]}]}]})"));
    }
};

TEST_F(PrefabTest, OverridesChangeOnlyTheirInstance) {
    // Override paths start below the instance's root: "Body/Back" is a grandchild, and the empty
    // path is the root itself. Blue has no overrides and shows that the prefab is unchanged by
    // Red's.
    load(sceneText(R"(
        {"prefab": "prefabs/truck.json", "name": "Red", "position": [10, 0, 0], "tag": "Player",
         "overrides": [{"path": "Body", "component": "Gauge", "fields": {"level": 5}},
                       {"path": "Body/Back", "active": false},
                       {"path": "", "component": "Switchboard", "fields": {"label": "red"}}],
         "children": [{"name": "Flag"}]},
        {"prefab": "prefabs/truck.json", "name": "Blue"})"));
    ASSERT_TRUE(world.caughtErrors().empty()) << errors();
    EXPECT_EQ(object("/Red").transform().localPosition(), glm::vec3(10, 0, 0));
    EXPECT_EQ(object("/Red").tag(), "Player");
    EXPECT_EQ(object("/Blue").tag(), "Crate");
    EXPECT_FLOAT_EQ(component<Gauge>("/Red/Body").level, 5.0f);
    EXPECT_FLOAT_EQ(component<Gauge>("/Blue/Body").level, 1.0f);
    EXPECT_FALSE(object("/Red/Body").findChild("Back")->activeSelf());
    EXPECT_TRUE(object("/Blue/Body/Back").activeSelf());
    EXPECT_EQ(component<Switchboard>("/Red").label, "red");
    EXPECT_EQ(component<Switchboard>("/Blue").label, "truck");
    // Body from the prefab plus Flag from the scene makes 2; Blue has only Body.
    EXPECT_EQ(object("/Red").childCount(), 2);
    EXPECT_EQ(object("/Red").child(1).name(), "Flag") << "children go after the prefab's own";
    EXPECT_EQ(object("/Blue").childCount(), 1);
    EXPECT_EQ(object("/Blue/Body/Back").transform().localPosition(), glm::vec3(0, 0, -2));
}

TEST_F(PrefabTest, ReferencesInsideAPrefabLandOnTheirOwnInstance) {
    load(sceneText(R"(
        {"prefab": "prefabs/truck.json", "name": "Red"},
        {"prefab": "prefabs/truck.json", "name": "Blue"},
        {"name": "Spotter", "components": [{"type": "Switchboard", "target": "/Blue/Body/Back",
                                            "gauge": "/Red/Body/Front/Hub"}]})"));
    ASSERT_TRUE(world.caughtErrors().empty()) << errors();
    // Paths in a prefab begin with its root's own name, which the instance replaces. In Red,
    // "/Truck/Body" means /Red/Body, and the front wheel's "/Wheel/Hub" means /Red/Body/Front/Hub.
    // Checking both trucks with both wheels catches a reference that lands on a sibling instance.
    for (const std::string truck : {"/Red", "/Blue"}) {
        auto& s = component<Switchboard>(truck);
        EXPECT_EQ(s.target.get(), &object(truck + "/Body")) << truck;
        EXPECT_EQ(s.gauge.get(), &component<Gauge>(truck + "/Body")) << truck;
        for (const std::string wheel : {"/Body/Front", "/Body/Back"}) {
            EXPECT_EQ(component<Switchboard>(truck + wheel).target.get(),
                      &object(truck + wheel + "/Hub"))
                << truck + wheel;
        }
    }
    // A scene's own references use the final names and can reach into an instance, even into a
    // prefab nested within it.
    auto& spotter = component<Switchboard>("/Spotter");
    EXPECT_EQ(spotter.target.get(), &object("/Blue/Body/Back"));
    EXPECT_EQ(spotter.gauge.get(), &component<Gauge>("/Red/Body/Front/Hub"));
}

TEST_F(PrefabTest, OverrideReferencesAreReadInTheInstancingFile) {
    // Override references are scene paths, so "/Depot" can point outside the prefab. The instance
    // gives no name and keeps the prefab's, which is why "/Truck/Body" is valid in the scene; for
    // Front it replaces the wheel's own "/Wheel/Hub".
    load(sceneText(R"(
        {"name": "Depot"},
        {"prefab": "prefabs/truck.json", "overrides": [
            {"path": "", "component": "Switchboard", "fields": {"target": "/Depot"}},
            {"path": "Body/Front", "component": "Switchboard",
             "fields": {"target": "/Truck/Body"}}]})"));
    ASSERT_TRUE(world.caughtErrors().empty()) << errors();
    EXPECT_EQ(component<Switchboard>("/Truck").target.get(), &object("/Depot"));
    EXPECT_EQ(component<Switchboard>("/Truck/Body/Front").target.get(), &object("/Truck/Body"));
}

TEST_F(PrefabTest, APrefabBuiltOnAnotherKeepsBothLayersOfOverrides) {
    // A variant: its root is an instance of the truck, renamed, with its own overrides; paths in
    // the variant's file start at the variant's root name.
    assets.write("prefabs/tipper.json", prefabText(R"(
        {"prefab": "prefabs/truck.json", "name": "Tipper",
         "overrides": [{"path": "Body", "component": "Gauge", "fields": {"level": 3}},
                       {"path": "Body/Front", "component": "Switchboard",
                        "fields": {"target": "/Tipper/Body"}}],
         "children": [{"name": "Bed"}]})"));
    load(sceneText(R"(
        {"prefab": "prefabs/tipper.json", "name": "Yellow",
         "overrides": [{"path": "Bed", "active": false},
                       {"path": "Body/Back", "component": "Switchboard",
                        "fields": {"label": "back"}}]})"));
    ASSERT_TRUE(world.caughtErrors().empty()) << errors();
    // The truck says 1, the variant overrides it with 3, and the scene leaves it alone, so 3
    // remains.
    EXPECT_FLOAT_EQ(component<Gauge>("/Yellow/Body").level, 3.0f);
    EXPECT_EQ(component<Switchboard>("/Yellow/Body/Front").target.get(), &object("/Yellow/Body"));
    EXPECT_EQ(component<Switchboard>("/Yellow/Body/Back").label, "back");
    // The truck's own "/Truck/Body" survives two renamings of its root, first to Tipper and then
    // to Yellow.
    EXPECT_EQ(component<Switchboard>("/Yellow").target.get(), &object("/Yellow/Body"));
    EXPECT_FALSE(object("/Yellow").findChild("Bed")->activeSelf());
}

TEST_F(PrefabTest, ARunTimeInstanceIsBuiltUnderItsParentAndWoken) {
    SceneObject& yard = world.createObject("Yard");
    world.wake(yard);
    SceneObject* truck = instantiatePrefabFile(world, assets.dir(), "prefabs/truck.json", &yard);
    ASSERT_NE(truck, nullptr);
    ASSERT_TRUE(world.caughtErrors().empty()) << errors();
    EXPECT_EQ(truck->path(), "/Yard/Truck");
    EXPECT_EQ(component<Switchboard>("/Yard/Truck").target.get(), &object("/Yard/Truck/Body"));
    // The Hub sits in a prefab nested in the truck, so a count of 1 shows that waking reached the
    // deepest level and happened once.
    EXPECT_EQ(component<Gauge>("/Yard/Truck/Body/Front/Hub").wakes, 1);

    // A null parent makes the truck a root, and the final false leaves it asleep, so the Gauge
    // below still counts 0 wakes. The checks go through the returned pointer and not through a
    // path.
    SceneObject* second =
        instantiatePrefabFile(world, assets.dir(), "prefabs/truck.json", nullptr, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->requireComponent<Switchboard>().target.get(), second->findChild("Body"));
    EXPECT_EQ(second->findChild("Body")->requireComponent<Gauge>().wakes, 0);

    // A prefab that is not there gives null and one reported error instead of an exception. As the
    // list holds just this code, the second truck was built without errors too.
    EXPECT_EQ(instantiatePrefabFile(world, assets.dir(), "prefabs/none.json"), nullptr);
    EXPECT_EQ(errorCodes(), std::vector<std::string>{"data.missing-prefab"});
}

TEST_F(SceneLoaderTest, SceneManagerLoadsThroughTheSourceAndWakesEverything) {
    assets.write("scenes/one.json", sceneText(R"({"name": "One", "components": [{"type": "Gauge"}],
        "children": [{"name": "Off", "active": false, "components": [{"type": "Gauge"}]}]})"));
    assets.write("scenes/two.json",
                 sceneText(R"({"name": "Two", "components": [{"type": "Gauge"}]})"));
    world.scenes().setSource(std::make_shared<JsonSceneSource>(assets.dir()));
    // One path is absolute and the other relative to the assets folder; the source has to accept
    // both.
    world.scenes().setBuildList(
        {{"One", assets.path("scenes/one.json")}, {"Two", "scenes/two.json"}});

    // The scene is built and awake when this call returns, with no step in between.
    world.scenes().loadSceneNow(0);
    EXPECT_EQ(component<Gauge>("/One").wakes, 1);
    EXPECT_EQ(object("/One").child(0).requireComponent<Gauge>().wakes, 0)
        << "an inactive object wakes when first activated";

    // This local hides the fixture's load function for the rest of the test.
    auto load = world.scenes().loadSceneAsync("Two");
    // The file is read on a worker thread: give it real time, frame by frame.
    for (int frame = 0; frame < 5000 && !load->isDone(); ++frame) {
        // The loop ends as soon as the load is done. If it hangs, 5000 sleeps of 1 ms stop it
        // after at least 5 seconds, and the ASSERT below reports it.
        world.step(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(load->isDone());
    // Loading Two replaced the first scene, so its root can no longer be found.
    EXPECT_EQ(world.find("/One"), nullptr);
    EXPECT_EQ(component<Gauge>("/Two").wakes, 1);
    EXPECT_TRUE(world.caughtErrors().empty()) << errors();
}

}  // namespace
}  // namespace furrow::test
