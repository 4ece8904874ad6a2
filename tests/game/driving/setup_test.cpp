// The driving scene's set-up: what the player finds in cargo level 0 (behind the intro), in a
// later level and in jeep mode; the chase camera of each vehicle; a selection the scene cannot
// serve; the objectives OK button of each level; the camera's culling; and the scene needs that
// make a broken level a validator error.
#include <gmock/gmock.h>

#include <glm/gtc/quaternion.hpp>

#include "driving_fixture.h"

namespace furrow::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Starts the driving scene with a chosen mode, level and vehicle, and checks what the set-up
// shows, hides, places and saves before the player acts. Further tests call single steps of the
// controller again, such as the camera setting or the objectives button, and the last group builds
// scenes with one thing broken and reads the reported needs. A vehicle counts as frozen here only
// if its controls are off and its body is kinematic, so one that is half released does not.
// Selections live in global values, which the set-up itself may correct.
bool frozen(const SceneObject& v) {
    return !v.requireComponent<VehicleController>().canControl &&
           v.requireComponent<Rigidbody>().isKinematic;
}

// One entry per cargo level, in list order, taken from each root's own flag and not from its
// parents.
std::vector<bool> levelsShown(const GamePlayHandler& g) {
    std::vector<bool> out;
    for (const CargoLevel& level : g.cargoLevels) out.push_back(level.LevelObj->activeSelf());
    return out;
}

class SetUpTest : public DrivingGame {};

TEST_F(SetUpTest, CargoLevelZeroStartsTheIntroAndWaitsFrozenAtTheStartBehindIt) {
    // Raised beforehand, so that the 0 found at the end shows the cargo set-up cleared it.
    prefs().setInt(keys::kCargoNext, 1);
    play(kModeCargo, 0);
    GamePlayHandler& h = g();

    EXPECT_TRUE(shown(h.CutseenOne[0]));
    EXPECT_FALSE(shown(h.RccKaCanvas));
    EXPECT_FALSE(shown(h.gameCanvas));
    EXPECT_FALSE(shown(h.rcc_Camera));
    SceneObject& tractor = vehicle(0);
    EXPECT_TRUE(tractor.activeSelf());
    EXPECT_TRUE(frozen(tractor));
    EXPECT_FLOAT_EQ(tractor.transform().position().x, startPosition(0).x);
    EXPECT_FLOAT_EQ(tractor.transform().position().z, startPosition(0).z);
    // The angle is converted back from the stored rotation, so it is compared with a small
    // tolerance.
    EXPECT_NEAR(tractor.transform().eulerAngles().y, startYaw(0), 1e-3);
    // The objectives wait inside the hidden game canvas until the intro hands over.
    EXPECT_TRUE(objectivesPanel().activeSelf());
    EXPECT_TRUE(page(0).activeSelf());
    EXPECT_TRUE(page(0).child(0).activeSelf());
    EXPECT_FALSE(page(0).child(1).activeSelf());
    // The panel's own flag is on while its parent canvas is off: showing the canvas is enough to
    // bring the objectives up.
    EXPECT_FALSE(objectivesPanel().activeInHierarchy());
    EXPECT_THAT(levelsShown(h), ElementsAre(true, false, false, false, false));
    EXPECT_EQ(pref(keys::kCargoNext), 0);

    EXPECT_EQ(h.carController.get(), tractor.getComponent<VehicleController>());
    // The camera rig has to follow the very vehicle the controller drives, so both references are
    // compared with the same component.
    EXPECT_EQ(h.rccTarget->target, h.carController);
    EXPECT_TRUE(h.trailerPosMap->highlighted);
    EXPECT_TRUE(h.unloadMap->highlighted);
    EXPECT_EQ(AdService::Instance().bannersShowing(), std::vector<int>{1});
    EXPECT_EQ(RenderSettings::require(world()).skybox.path, kNightSky);
    EXPECT_FLOAT_EQ(h.directionalLight->requireComponent<Light>().intensity, 0.5f);
    EXPECT_TRUE(logs.contains("0 noooo"));
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(SetUpTest, ALaterLevelShowsTheControlsAndOnlyItsOwnLevel) {
    // Level 2 with tractor 1: two different numbers, so mixing up the two indexes would show.
    play(kModeCargo, 2, 1);
    GamePlayHandler& h = g();

    EXPECT_FALSE(shown(h.CutseenOne[0]));
    EXPECT_TRUE(shown(h.RccKaCanvas));
    EXPECT_TRUE(shown(h.gameCanvas));
    EXPECT_TRUE(shown(h.rcc_Camera));
    EXPECT_THAT(levelsShown(h), ElementsAre(false, false, true, false, false));
    SceneObject& tractor = vehicle(1);
    EXPECT_TRUE(tractor.activeInHierarchy());
    EXPECT_FALSE(vehicle(0).activeSelf());
    // The tractor stays frozen here as well, until the objectives are closed with OK.
    EXPECT_TRUE(frozen(tractor));
    EXPECT_FLOAT_EQ(tractor.transform().position().x, startPosition(2).x);
    EXPECT_NEAR(tractor.transform().eulerAngles().y, startYaw(2), 1e-3);
    // Visible through its parents this time, because no intro hides the game canvas.
    EXPECT_TRUE(page(2).activeInHierarchy());
    EXPECT_TRUE(page(2).child(0).activeInHierarchy());
    // Only level 0 points the minimap at the wired markers.
    EXPECT_FALSE(h.trailerPosMap->highlighted);
    EXPECT_FALSE(h.unloadMap->highlighted);
    // The number logged is the tractor's and not the level's: 1 here, although level 2 is played.
    EXPECT_TRUE(logs.contains("1 noooo"));
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(SetUpTest, JeepModeDrivesTheJeepWithItsNoticeFromThreeToSixSeconds) {
    prefs().setInt(keys::kCargoNext, 1);
    play(kModeJeep, 0, 4);
    GamePlayHandler& h = g();
    // Found by position, so an object inserted ahead of it in the game canvas would shift it.
    SceneObject& notice = h.gameCanvas->child(6);

    EXPECT_TRUE(vehicle(4).activeSelf());
    EXPECT_FALSE(h.rcc_Camera->child(1).activeSelf()) << "the direction arrow is hidden";
    EXPECT_EQ(h.rccTarget->target.get(), vehicle(4).getComponent<VehicleController>());
    // Jeep mode leaves the level roots alone, where cargo mode keeps just the selected one.
    EXPECT_THAT(levelsShown(h), ElementsAre(true, true, true, true, true)) << "as placed";
    EXPECT_FALSE(objectivesPanel().activeSelf());
    // There is no objectives panel to close in this mode, so the jeep has to be free from the
    // start.
    EXPECT_FALSE(frozen(vehicle(4)));
    // The flag belongs to the cargo set-up, which does not run here, so it keeps the 1 stored
    // above.
    EXPECT_EQ(pref(keys::kCargoNext), 1);
    // Still level 0 from the menu: the intro is started as in cargo level 0.
    EXPECT_TRUE(shown(h.CutseenOne[0]));

    // The runs add up to 2.9, 3.1, 5.8 and 6.0 s, which places the notice's start at 3 s and its
    // end at 6 s.
    run(2.9);
    EXPECT_FALSE(notice.activeSelf());
    run(0.2);
    EXPECT_TRUE(notice.activeSelf());
    run(2.7);
    EXPECT_TRUE(notice.activeSelf());
    run(0.2);
    EXPECT_FALSE(notice.activeSelf());
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(SetUpTest, TheSceneMusicPlaysAtHalfTheSavedMusicVolume) {
    struct Case {
        // Empty means that nothing has been saved yet, and the music is then silent.
        std::optional<float> saved;
        float volume;
    };
    // The unsaved case has to come first, because the pref written by a later case stays for the
    // ones after it. Half of 0.8 gives 0.4, half of 0.2 gives 0.1.
    for (const Case& c : {Case{std::nullopt, 0.0f}, Case{0.8f, 0.4f}, Case{0.2f, 0.1f}}) {
        if (c.saved) prefs().setFloat(keys::kBgMusic, *c.saved);
        play(kModeCargo, 1);
        // A -1 in the failure text marks the case with nothing saved.
        EXPECT_FLOAT_EQ(g().bgAudio->volume(), c.volume) << (c.saved ? *c.saved : -1.0f);
    }
}

TEST_F(SetUpTest, ANewDrivingSceneRegistersItsOwnController) {
    play(kModeCargo, 1);
    const std::uint64_t first = GamePlayHandler::Instance.id();
    g().RestartButton();
    // One frame for the load and one for the new scene's set-up.
    frames(2);
    // An assertion, since the lines below read through the reference.
    ASSERT_NE(GamePlayHandler::Instance, none);
    EXPECT_NE(GamePlayHandler::Instance.id(), first);
    EXPECT_TRUE(GamePlayHandler::Instance->object().activeInHierarchy());
}

// ---- the chase camera of each vehicle ----

struct CameraRowCase {
    // 0 to 3 are the tractors, 4 is the jeep.
    int tractor;
    float distance, height, offset, pitch;
};

void PrintTo(const CameraRowCase& c, std::ostream* os) {
    *os << "tractor " << c.tractor;
}

class CameraRowTest : public DrivingGame, public ::testing::WithParamInterface<CameraRowCase> {};

TEST_P(CameraRowTest, TheSelectedVehicleGetsItsThirdPersonValues) {
    const CameraRowCase& c = GetParam();
    // Level 1 is used because level 0 would open behind its intro.
    play(kModeCargo, 1, c.tractor);
    const ChaseCamera& camera = g().rcc_Camera->requireComponent<ChaseCamera>();
    EXPECT_FLOAT_EQ(camera.distance, c.distance);
    EXPECT_FLOAT_EQ(camera.height, c.height);
    EXPECT_FLOAT_EQ(camera.heightOffset, c.offset);
    EXPECT_FLOAT_EQ(camera.pitchAngle, c.pitch);
}

// Vehicles 0 to 2 keep the height offset placed in the scene; 3 and 4 bring their own, 1 and 2.5.
// The other three values are set for each vehicle.
INSTANTIATE_TEST_SUITE_P(Vehicles, CameraRowTest,
                         ::testing::Values(CameraRowCase{0, 33, 12, kPlacedOffset, -4.5f},
                                           CameraRowCase{1, 26, 10, kPlacedOffset, -2.6f},
                                           CameraRowCase{2, 26, 10, kPlacedOffset, -6},
                                           CameraRowCase{3, 23, 11.5f, 1, -2.6f},
                                           CameraRowCase{4, 18, 8, 2.5f, -2.6f}));

TEST_F(SetUpTest, AnIndexOutsideTheVehiclesLeavesTheCameraAsItIs) {
    // Tractor 3's row sets the offset to 1, which is then left alone and expected again below.
    play(kModeCargo, 1, 3);
    ChaseCamera& camera = g().rcc_Camera->requireComponent<ChaseCamera>();
    // Values found in no vehicle's row, so a row applied by mistake would be noticed.
    camera.distance = 40.0f;
    camera.height = 20.0f;
    camera.pitchAngle = -9.0f;
    // 5 is the first index past the last vehicle, -1 lies below the first, and 12 is well beyond.
    for (int outside : {5, -1, 12}) {
        GlobalScript::selectedTractor = outside;
        g().TPSCameraSetting();
        EXPECT_FLOAT_EQ(camera.distance, 40.0f) << outside;
        EXPECT_FLOAT_EQ(camera.height, 20.0f) << outside;
        EXPECT_FLOAT_EQ(camera.heightOffset, 1.0f) << outside;
        EXPECT_FLOAT_EQ(camera.pitchAngle, -9.0f) << outside;
    }
    // Calling it again for the selected vehicle restores its row after a hitch changed it.
    GlobalScript::selectedTractor = 3;
    g().TPSCameraSetting();
    // Back to tractor 3's row, 23 and -2.6, which also shows that the out-of-range calls did no
    // lasting harm.
    EXPECT_FLOAT_EQ(camera.distance, 23.0f);
    EXPECT_FLOAT_EQ(camera.pitchAngle, -2.6f);
}

// ---- a selection the scene cannot serve ----

struct SelectionCase {
    // What was asked for; the next pair is what the set-up settles on.
    int level, tractor;
    int playedLevel, drivenTractor;
    const char* logged;  // "" when nothing is wrong
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << "level " << c.level << ", tractor " << c.tractor;
}

class SelectionTest : public DrivingGame, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, TheSetUpPlaysTheNearestLevelWithAVehicleThatExists) {
    const SelectionCase& c = GetParam();
    play(kModeCargo, c.level, c.tractor);
    // The global selection itself is corrected, so code that reads it later gets a level and a
    // vehicle that exist.
    EXPECT_EQ(GlobalScript::selectedLevel, c.playedLevel);
    EXPECT_EQ(GlobalScript::selectedTractor, c.drivenTractor);
    std::vector<bool> expected(5, false);
    expected[static_cast<std::size_t>(c.playedLevel)] = true;
    EXPECT_EQ(levelsShown(g()), expected);
    EXPECT_TRUE(vehicle(c.drivenTractor).activeSelf());
    EXPECT_TRUE(page(c.playedLevel).activeSelf());
    // Falling back is a log line and not an error code.
    EXPECT_THAT(errorCodes(), IsEmpty());
    int notes = 0;
    // Both fallback messages contain "has no", so this counts them whichever selection was wrong.
    for (const std::string& line : logs.lines())
        if (line.find("has no") != std::string::npos) ++notes;
    if (*c.logged) {
        EXPECT_TRUE(logs.contains(c.logged)) << ::testing::PrintToString(logs.lines());
        EXPECT_EQ(notes, 1) << "one line per scene start";
    } else {
        EXPECT_EQ(notes, 0);
    }
}

// A level out of range goes to the nearest end: 7 and 5 become 4, -2 becomes 0. A tractor out of
// range goes to 0 from either side, so 9 does not become 4. Each row has at most one bad number,
// which is why a single line is expected.
INSTANTIATE_TEST_SUITE_P(
    Selections, SelectionTest,
    ::testing::Values(
        SelectionCase{4, 3, 4, 3, ""},
        SelectionCase{7, 0, 4, 0, "selectedLevel 7 has no cargo level (5 levels): playing level 4"},
        SelectionCase{5, 1, 4, 1, "selectedLevel 5 has no cargo level (5 levels): playing level 4"},
        SelectionCase{-2, 0, 0, 0,
                      "selectedLevel -2 has no cargo level (5 levels): playing level 0"},
        SelectionCase{1, 9, 1, 0,
                      "selectedTractor 9 has no vehicle under Tractors (5): driving tractor 0"},
        SelectionCase{1, -1, 1, 0,
                      "selectedTractor -1 has no vehicle under Tractors (5): driving tractor 0"}));

// ---- the objectives OK button ----

struct ObjectivesCase {
    int level;
    std::vector<bool> linesAfter;  // lines 0..3 of the level's page after OK
};

void PrintTo(const ObjectivesCase& c, std::ostream* os) {
    *os << "level " << c.level;
}

class ObjectivesTest : public DrivingGame, public ::testing::WithParamInterface<ObjectivesCase> {};

TEST_P(ObjectivesTest, OkHidesTheLevelsLinesAndReleasesTheTractor) {
    const ObjectivesCase& c = GetParam();
    play(kModeCargo, c.level, 2);
    // Every line is lit first, so the ones still on afterwards are those the button leaves alone.
    for (int k = 0; k < kObjectiveLines; ++k) page(c.level).child(k).setActive(true);
    page(3).child(2).setActive(true);  // another page keeps its lines

    g().Ok_Objectives();

    EXPECT_FALSE(shown(g().blackimg));
    EXPECT_FALSE(objectivesPanel().activeSelf());
    EXPECT_FALSE(page(c.level).activeSelf());
    std::vector<bool> lines;
    // Reads each line's own flag; the page above is hidden by now, so visibility through the
    // parents would be false for all of them.
    for (int k = 0; k < kObjectiveLines; ++k) lines.push_back(page(c.level).child(k).activeSelf());
    EXPECT_EQ(lines, c.linesAfter);
    // For level 3 that line is on the page being closed and is expected to go off, so the check
    // would contradict the table.
    if (c.level != 3) EXPECT_TRUE(page(3).child(2).activeSelf());
    EXPECT_FALSE(frozen(vehicle(2)));
    // frozen() turns false as soon as one half is released, so both halves are checked separately.
    EXPECT_TRUE(vehicle(2).requireComponent<VehicleController>().canControl);
    EXPECT_FALSE(vehicle(2).requireComponent<Rigidbody>().isKinematic);
}

INSTANTIATE_TEST_SUITE_P(Levels, ObjectivesTest,
                         ::testing::Values(ObjectivesCase{0, {false, false, true, true}},
                                           ObjectivesCase{1, {false, false, true, true}},
                                           ObjectivesCase{2, {false, false, true, true}},
                                           ObjectivesCase{3, {false, false, false, false}},
                                           ObjectivesCase{4, {false, false, false, true}}));

TEST_F(SetUpTest, EachOkPressReleasesTheTractorAgainAfterTheLevelScriptsFreezeIt) {
    play(kModeCargo, 1);
    g().Ok_Objectives();
    // Shows the objectives again in the middle of a level, which freezes the tractor a second
    // time; the button must not work just once per scene.
    g().Objectives_Start();
    EXPECT_TRUE(frozen(vehicle(0)));
    EXPECT_TRUE(objectivesPanel().activeInHierarchy());
    g().Ok_Objectives();
    EXPECT_FALSE(frozen(vehicle(0)));
    EXPECT_FALSE(objectivesPanel().activeSelf());
}

// ---- the camera's culling ----

TEST_F(SetUpTest, TheMainCameraStopsDrawingEachLayerBeyondItsDistance) {
    play(kModeCargo, 1);
    const Camera& camera = world().find("Main Camera")->requireComponent<Camera>();
    // One entry per layer, with the layer number as index. An entry of 0 sets no distance of its
    // own, and the layer is drawn up to the far plane.
    std::vector<float> expected(32, 0.0f);
    expected[13] = 400;
    expected[14] = 1500;
    expected[15] = 1000;
    expected[16] = 300;
    expected[17] = 800;
    EXPECT_EQ(camera.layerCullDistances, expected);
    // Straight ahead of the camera at its origin, looking along +z.
    auto visible = [&](float distance, int layer) {
        return camera.isVisible({0.0f, 0.0f, distance}, 1.0f, layer, 1920, 1080);
    };
    // Layer 16 ends at 300, so 350 is hidden and 250 is drawn; layer 14 ends at 1500, between 1400
    // and 1600.
    EXPECT_FALSE(visible(350, 16));
    EXPECT_TRUE(visible(250, 16));
    EXPECT_TRUE(visible(1400, 14));
    EXPECT_FALSE(visible(1600, 14));
    // 3000 is beyond all five distances in the table, so a cut borrowed from another layer would
    // hide it.
    EXPECT_TRUE(visible(3000, 0)) << "other layers reach the far plane";
}

// ---- what the scene must provide ----

class SceneNeedsTest : public DrivingGame {
protected:
    // Builds the scene into a World of its own, never woken, as the validator does; an edit's
    // destroyed objects are gone after one frame.
    static std::vector<std::string> needsOf(std::function<void(World&, GamePlayHandler&)> edit) {
        World scratch;
        scratch.declareTags({"MainCamera"});
        SceneOptions options;
        // The edits below include removing a tractor's Player component, so the level scripts have
        // to be part of the scene.
        options.levelScripts = true;
        options.edit = std::move(edit);
        SceneBuilder(scratch).build(options);
        // One step is needed before reading the needs, or objects an edit destroyed could still be
        // counted as present.
        scratch.step(kFrame);
        return needIssues(scratch);
    }
};

TEST_F(SceneNeedsTest, TheTestSceneMeetsEveryNeedOutsideTheLevelContents) {
    // What the level roots hold (triggers, props, trailers) is the level scripts' need; this
    // scene builds only what the controller itself reaches.
    std::vector<std::string> issues;
    // nullptr becomes an empty function, so the scene is built without an edit. Needs under
    // /Levels/ are filtered out by the path in the message.
    for (const std::string& issue : needsOf(nullptr))
        if (issue.find(" at /Levels/") == std::string::npos) issues.push_back(issue);
    EXPECT_THAT(issues, IsEmpty());
}

TEST_F(SceneNeedsTest, AModelEditThatBreaksALevelIsReported) {
    struct Case {
        const char* what;
        std::function<void(World&, GamePlayHandler&)> edit;
        // Built as code, controller field and path. The path names the object that lacks
        // something, not the missing thing: without the jeep it is /Tractors.
        const char* issue;
    };
    // Each case makes one edit to a fresh scene. Both a removed and an added tractor part are
    // reported, because parts are reached by child index and either change alters the count. A
    // missing child, component, list entry or reference and a wrong value each have a code of
    // their own.
    const Case cases[] = {
        {"a tractor part removed",
         [](World& w, GamePlayHandler& g) { w.destroy(g.Tractors->child(2).child(20)); },
         "scene.need-children Tractors at /Tractors/Tractor2"},
        {"a tractor part added",
         [](World& w, GamePlayHandler& g) { w.createObject("Extra", &g.Tractors->child(3)); },
         "scene.need-children Tractors at /Tractors/Tractor3"},
        {"no jeep", [](World& w, GamePlayHandler& g) { w.destroy(g.Tractors->child(4)); },
         "scene.need-child Tractors at /Tractors"},
        {"a vehicle without its alternate camera",
         [](World& w, GamePlayHandler& g) {
             // The list of children is copied before the loop, because destroying a child can
             // change the list being walked.
             SceneObject& jeep = g.Tractors->child(4);
             for (SceneObject* c : std::vector<SceneObject*>(jeep.children())) w.destroy(*c);
         },
         "scene.need-child Tractors at /Tractors/Jeep"},
        {"a tractor without its level scripts",
         [](World& w, GamePlayHandler& g) {
             // Destroys the component and keeps the tractor, so the report can name the tractor as
             // the place.
             w.destroy(*g.Tractors->child(1).getComponent<Player>());
         },
         "scene.need-component Tractors at /Tractors/Tractor1"},
        {"the rescue page without line 3",
         [](World& w, GamePlayHandler& g) {
             w.destroy(g.gameCanvas->child(5).child(0).child(3).child(3));
         },
         "scene.need-child gameCanvas at /GameCanvas/Objectives/Pages/Page3"},
        {"a level without its page",
         [](World& w, GamePlayHandler& g) { w.destroy(g.gameCanvas->child(5).child(0).child(4)); },
         "scene.need-child gameCanvas at /GameCanvas/Objectives/Pages"},
        {"no jeep notice", [](World& w, GamePlayHandler& g) { w.destroy(g.gameCanvas->child(6)); },
         "scene.need-child gameCanvas at /GameCanvas"},
        {"a lever that reaches 2", [](World&, GamePlayHandler& g) { g.FSlider->maxValue = 2.0f; },
         "scene.need-value FSlider at /RccKaCanvas/FSlider"},
        {"nine cutscene entries", [](World&, GamePlayHandler& g) { g.CutseenOne.pop_back(); },
         "scene.need-entries CutseenOne at /GamePlayHandler"},
        {"one horn", [](World&, GamePlayHandler& g) { g.Sounds.pop_back(); },
         "scene.need-entries Sounds at /GamePlayHandler"},
        {"a toggle with one image",
         [](World& w, GamePlayHandler& g) { w.destroy(g.daynNightButton->child(1)); },
         "scene.need-child daynNightButton at /DayNight"},
        {"a radio without its panel",
         [](World& w, GamePlayHandler& g) { w.destroy(g.radio->child(0)); },
         "scene.need-child radio at /Radio"},
        {"a level without a start pose",
         [](World&, GamePlayHandler& g) { g.cargoLevels[2].startPos = none; },
         "scene.need-reference cargoLevels[2].startPos at /GamePlayHandler"},
        {"a pedal without its control",
         [](World& w, GamePlayHandler& g) { w.destroy(*g.Gas->getComponent<PedalControl>()); },
         "scene.need-component Gas at /RccKaCanvas/Gas"},
        {"no win jingle", [](World&, GamePlayHandler& g) { g.winnSound = none; },
         "scene.need-reference winnSound at /GamePlayHandler"},
        {"the chase target on another rig",
         [](World& w, GamePlayHandler& g) {
             // The reference is set and of the right type but belongs to another rig, so the
             // report speaks of a value and not of a missing reference.
             g.rccTarget = &w.createObject("OtherRig").addComponent<ChaseCamera>();
         },
         "scene.need-value rccTarget at /GamePlayHandler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Looks for the expected issue among others, since this scene also reports the unfilled
        // contents of its level roots.
        EXPECT_THAT(needsOf(c.edit), Contains(c.issue));
    }
}

}  // namespace
}  // namespace furrow::test
