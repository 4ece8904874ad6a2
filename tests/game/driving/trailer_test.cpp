// Hauling: each level's trailer hitch for each tractor (its child index, its snap pose, the
// objective and indicators after it), the 0.3 s under physics and each level's next leg, the
// unload that wins the level 5 s later (5.5 s in level 0), the first cargo drop of level 4, a
// consumed trigger met again, and the operations left for scene bindings.
#include <gmock/gmock.h>

#include <tuple>

#include "engine/audio/audio_source.h"
#include "engine/physics/joint.h"
#include "services/vehicle/trailer.h"
#include "tests/game/driving/level_scripts_fixture.h"

namespace furrow::test {
namespace {

using ::testing::IsEmpty;

// This is a position in the tractor's own space: the tests compare it with localPosition, so it
// holds wherever the tractor stands and however it is turned.
constexpr glm::vec3 kSnap{0.0f, -0.5f, -5.25f};

// Each axis is checked separately to within 0.001, and since EXPECT does not stop the test, one
// failure can report all the axes that are off. The text in what tells apart the several calls
// made in one test.
void expectNear(glm::vec3 a, glm::vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

// ---- the hitch, every level with every tractor ----

class HitchTest : public LevelScriptTest,
                  public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    int level() const { return std::get<0>(GetParam()); }
    int tractorIndex() const { return std::get<1>(GetParam()); }
};

// The checks run in three stages that must keep their order: the state right after the hitch, the
// body turning kinematic at 0.3 s, then the objective and indicators. Logs are counted over all
// three, so clearing them in between would break the counts.
TEST_P(HitchTest, TheTrailerHitchesAfterTheTractorsOwnChildrenAndHoldsItForTheObjective) {
    const int l = level(), t = tractorIndex();
    play(l, t);
    // The rescue level tows the broken-down tractor first; its trailer comes second.
    if (l == 3) hitchBrokenDown();
    // A towed object is appended after the children the tractor already has, so its index equals
    // their number. In level 3 the broken-down tractor has taken that index, which puts the
    // trailer one further: with n own children it sits at n + 1.
    const int slot = kOwnChildren[t] + (l == 3 ? 1 : 0);
    SceneObject& towed = trailer(l);
    SceneObject& hitch = trailerTrigger(l);
    // Cleared after the broken-down tractor's hitch, so that in level 3 the counts below cover the
    // trailer's hitch alone.
    logs.clear();
    hitchTrailer(l);

    // Hitched: under this tractor at its slot, the joint on this tractor's body, rolling.
    ASSERT_EQ(towed.parent(), &selected());
    EXPECT_EQ(towed.siblingIndex(), slot);
    EXPECT_EQ(&selected().child(slot), &towed);
    const Joint& joint = towed.requireComponent<Joint>();
    EXPECT_EQ(joint.connectedBody.get(), selected().getComponent<Rigidbody>());
    EXPECT_TRUE(joint.enabled());
    EXPECT_TRUE(towed.requireComponent<Trailer>().enabled());
    EXPECT_FALSE(kinematic(towed));
    // The trigger loses its tag and its collider is switched off, so driving through the same spot
    // again cannot hitch a second time.
    EXPECT_EQ(hitch.tag(), tags::kUntag);
    EXPECT_FALSE(hitch.requireComponent<BoxCollider>().enabled());

    // The same three engine values are expected for every level and tractor, including the cases
    // where the trailer does not snap.
    const VehicleController& engine = selected().requireComponent<VehicleController>();
    EXPECT_FLOAT_EQ(engine.maxEngineTorque, 10000.0f);
    EXPECT_FLOAT_EQ(engine.maxEngineTorqueAtRPM, 12000.0f);
    EXPECT_FLOAT_EQ(engine.maxEngineRPM, 12000.0f);

    // Snapped behind tractors 1 to 3 outside level 0; in level 3 the snap takes the first
    // object towed. Level 0, and tractor 0, leave the trailer where it was met.
    const bool snaps = l != 0 && t != 0;
    // Level 2 with tractor 1 takes this branch. Level 2 with tractor 0, level 0 with any tractor
    // and all of level 3 take the other, which compares world positions instead of local ones.
    if (snaps && l != 3) {
        expectNear(towed.transform().localPosition(), kSnap, "snapped");
        // A w of 1 or -1 means no rotation relative to the tractor. Both signs describe the same
        // rotation, hence the absolute value.
        EXPECT_NEAR(std::abs(towed.transform().localRotation().w), 1.0f, 1e-5f);
    } else {
        expectNear(towed.transform().position(), trailerSpot(l), "where it was met");
    }
    if (snaps && l == 3)
        expectNear(brokenDown().transform().localPosition(), kSnap, "first towed snapped");

    // No control until the objective is closed; the body is free for the first 0.3 s.
    EXPECT_FALSE(canControl(selected()));
    // This has to be checked before time advances, because at 0.3 s the same body is expected to
    // be kinematic.
    EXPECT_FALSE(kinematic(selected()));
    runTo(0.3);
    EXPECT_TRUE(kinematic(selected()));

    // The objective after the hitch.
    const bool panel = l >= 2;
    // Levels 0 and 1 keep the panel hidden, yet the page's own active flag is still expected to be
    // set in every level.
    EXPECT_EQ(objectivesPanel().activeSelf(), panel);
    EXPECT_TRUE(page(l).activeSelf());
    EXPECT_EQ(line(l, 1).activeSelf(), l != 4);
    EXPECT_EQ(line(l, 2).activeSelf(), l == 4);
    EXPECT_EQ(line(l, 3).activeSelf(), l == 3);
    EXPECT_EQ(logCount("count Trailor 0,1,2,4"), l == 3 ? 0 : 1);
    EXPECT_EQ(logCount("count Pos"), l == 0 ? 0 : 1);
    EXPECT_EQ(logCount("count Pos 1"), l != 0 && t == 1 ? 1 : 0);

    // Indicators: child 1 in levels 0 to 3, child 2 in level 4 (tractor 2's stays).
    EXPECT_EQ(towed.child(1).activeSelf(), l == 4);
    // Child 2 goes dark only in level 4, and there not for tractor 2: level 4 with tractor 1
    // expects false, level 4 with tractor 2 and level 1 with any tractor expect true.
    EXPECT_EQ(towed.child(2).activeSelf(), l != 4 || t == 2);
    if (l == 3) EXPECT_FALSE(brokenDown().child(1).activeSelf());
    EXPECT_EQ(logCount("count Indicator"), 2) << "run at the hitch and again as it settles";
    // Both runs of the indicator step log this line for tractor 1, so level 2 expects 2, while
    // level 4 expects 0.
    EXPECT_EQ(logCount("count Indicator 1"), t == 1 && l <= 3 ? 2 : 0);
    EXPECT_THAT(errorCodes(), IsEmpty());
}

// Combine yields 5 x 4 = 20 cases, with the level first in the tuple, the order that level() and
// tractorIndex() rely on. The generator gives each a unique name such as level3_tractor2.
INSTANTIATE_TEST_SUITE_P(LevelsAndTractors, HitchTest,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Range(0, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return "level" + std::to_string(std::get<0>(info.param)) + "_tractor" +
                                    std::to_string(std::get<1>(info.param));
                         });

// ---- the next leg of each level ----

struct LegCase {
    int level;
    std::vector<int> swapOff, swapOn;  // child paths under the level root
    // GoogleTest finds this through argument-dependent lookup and prints it for a failing case
    // instead of the raw bytes of the struct.
    friend void PrintTo(const LegCase& c, std::ostream* os) { *os << "level " << c.level; }
};

class NextLegTest : public LevelScriptTest, public ::testing::WithParamInterface<LegCase> {
protected:
    // Walks down from the level root one child index at a time, so {6, 1} is the second child of
    // the root's seventh child, and an empty path gives the root itself.
    SceneObject& at(const std::vector<int>& path) const {
        SceneObject* o = &levelRoot(GetParam().level);
        for (int i : path) o = &o->child(i);
        return *o;
    }
};

TEST_P(NextLegTest, ThreeTenthsOfASecondAfterTheHitchTheCameraArrowAndLevelMoveOn) {
    const LegCase& c = GetParam();
    play(c.level, 3);
    if (c.level == 3) hitchBrokenDown();
    // Read before the hitch, since the move to the next leg raises the arrow by 0.01 and the check
    // needs the height from before.
    const float arrowHeight = arrowModel().transform().position().y;
    logs.clear();
    hitchTrailer(c.level);
    EXPECT_TRUE(logs.contains(std::to_string(c.level) + "selected level"));
    EXPECT_TRUE(logs.contains("count attach"));

    runJustBefore(0.3);
    EXPECT_FALSE(kinematic(selected()));
    // A freshly constructed ChaseCamera supplies the expected default, which shows that the hitch
    // itself has not yet touched the camera.
    EXPECT_FLOAT_EQ(chase().distance, ChaseCamera().distance) << "as placed";
    EXPECT_TRUE(at(c.swapOff).activeSelf());
    EXPECT_FALSE(at(c.swapOn).activeSelf());

    runTo(0.3);
    EXPECT_TRUE(kinematic(selected()));
    EXPECT_FLOAT_EQ(chase().distance, 35.0f);
    EXPECT_FLOAT_EQ(chase().height, 15.0f);
    EXPECT_FLOAT_EQ(chase().pitchAngle, -9.0f);
    EXPECT_TRUE(logs.contains("count attach end 1"));
    EXPECT_EQ(arrowTarget(), &part(c.level, {1}).transform());
    EXPECT_FALSE(at(c.swapOff).activeSelf());
    EXPECT_TRUE(at(c.swapOn).activeSelf());
    EXPECT_EQ(g().tralaTwo->activeSelf(), c.level != 1);
    EXPECT_EQ(logs.contains("count enetr 1"), c.level == 1);
    // Level 0 is left out because its arrow rises two seconds later, with the cutscene, and its
    // control canvas is hidden at this point.
    if (c.level != 0) {
        EXPECT_NEAR(arrowModel().transform().position().y, arrowHeight + 0.01f, 1e-5f);
        EXPECT_TRUE(g().RccKaCanvas->activeSelf());
    }
    EXPECT_THAT(errorCodes(), IsEmpty());
}

// Each pair names the sibling switched off and the one switched on in its place: level 3 hides {9,
// 2} and shows {9, 3}, while the other levels go from child 0 to child 1.
INSTANTIATE_TEST_SUITE_P(Levels, NextLegTest,
                         ::testing::Values(LegCase{0, {6, 0}, {6, 1}}, LegCase{1, {2, 0}, {2, 1}},
                                           LegCase{2, {6, 0}, {6, 1}}, LegCase{3, {9, 2}, {9, 3}},
                                           LegCase{4, {9, 0}, {9, 1}}));

class TrailerTest : public LevelScriptTest {};

TEST_F(TrailerTest, LevelZerosHitchHidesTheControlsThenStartsTheTrailerCutsceneTwoSecondsLater) {
    play(0, 1);
    const float arrowHeight = arrowModel().transform().position().y;
    hitchTrailer(0);
    runTo(0.3);
    EXPECT_FALSE(g().RccKaCanvas->activeSelf());
    EXPECT_TRUE(part(0, {7}).activeSelf());
    EXPECT_TRUE(logs.contains("count enetr 0"));
    EXPECT_TRUE(logs.contains("count enetr end"));

    // The cutscene is due at 0.3 + 2.0 = 2.3 s after the hitch. Until then the rig stays on and
    // the arrow keeps its exact height.
    runJustBefore(2.3);
    EXPECT_TRUE(g().tralaOne->activeSelf());
    EXPECT_TRUE(refs.rig->activeSelf());
    EXPECT_FALSE(g().CutseenOne[4]->activeSelf());
    EXPECT_FLOAT_EQ(arrowModel().transform().position().y, arrowHeight);

    runTo(2.3);
    EXPECT_FALSE(g().tralaOne->activeSelf());
    EXPECT_FALSE(g().RccKaCanvas->activeSelf());
    EXPECT_FALSE(refs.rig->activeSelf());
    EXPECT_TRUE(g().CutseenOne[4]->activeSelf()) << "left running for its hand-over";
    EXPECT_NEAR(arrowModel().transform().position().y, arrowHeight + 0.01f, 1e-5f);
    EXPECT_TRUE(kinematic(selected()));
    EXPECT_FALSE(canControl(selected()));
    EXPECT_THAT(errorCodes(), IsEmpty());
}

// ---- unloading ----

struct UnloadCase {
    // Seconds are counted from meeting the unload trigger, not from the hitch: 5.0, or 0.5 + 5.0 =
    // 5.5 in level 0.
    int level, tractor;
    double completesAfter;
    friend void PrintTo(const UnloadCase& c, std::ostream* os) {
        *os << "level " << c.level << " tractor " << c.tractor;
    }
};

class UnloadTest : public LevelScriptTest, public ::testing::WithParamInterface<UnloadCase> {};

TEST_P(UnloadTest, TheUnloadParksTheTractorPlaysTheJingleAndCompletesTheLevel) {
    const UnloadCase& c = GetParam();
    play(c.level, c.tractor);
    if (c.level == 3) hitchBrokenDown();
    hitchTrailer(c.level);
    // Three seconds lie past the 0.3 s settling and past level 0's cutscene step at 2.3 s, so
    // neither falls into the period timed after the unload.
    runTo(3.0);
    g().Ok_Objectives();
    SceneObject& unload = trigger(tags::kUnload);
    const AudioSource& jingle = *g().winnSound;
    const AudioSource& music = *g().bgAudio;
    // Without music playing beforehand, the later check that the unload stops it would pass for
    // nothing, so the test ends here if it is silent.
    ASSERT_TRUE(music.isPlaying());
    logs.clear();
    meet(unload);

    EXPECT_FALSE(unload.activeSelf());
    EXPECT_FALSE(g().fadeScreen->activeSelf()) << "shown only within the contact";
    EXPECT_FALSE(g().RccKaCanvas->activeSelf());
    expectPose(selected(), unload);
    EXPECT_TRUE(frozen(selected()));
    EXPECT_TRUE(part(c.level, {2}).activeSelf());
    EXPECT_TRUE(part(c.level, {3}).activeSelf());
    EXPECT_EQ(logs.lines().front(), "count Unload");
    EXPECT_TRUE(logs.contains("count lvl 2 inner"));
    EXPECT_TRUE(logs.contains("count lvl  outer" + std::to_string(c.level)));
    EXPECT_EQ(logs.contains("count Pos"), c.level != 0);

    // Level 0 delays the jingle, so the shared checks after this block run at 0.5 s there and
    // straight after the contact in the other levels.
    if (c.level == 0) {
        // Level 0's trailer settles for half a second before the jingle.
        EXPECT_TRUE(kinematic(trailer(0)));
        EXPECT_FALSE(jingle.isPlaying());
        runJustBefore(0.5);
        EXPECT_TRUE(kinematic(trailer(0)));
        EXPECT_TRUE(music.isPlaying());
        runTo(0.5);
        EXPECT_FALSE(kinematic(trailer(0)));
    }
    EXPECT_TRUE(jingle.isPlaying());
    EXPECT_FALSE(music.isPlaying());
    EXPECT_FALSE(refs.rig->activeSelf());

    runJustBefore(c.completesAfter);
    EXPECT_FALSE(levelCompleted());
    runTo(c.completesAfter);
    EXPECT_TRUE(levelCompleted());
    EXPECT_EQ(prefs().getInt(keys::kCoins), 100);
    EXPECT_FALSE(jingle.isPlaying());
    EXPECT_THAT(errorCodes(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Levels, UnloadTest,
                         ::testing::Values(UnloadCase{0, 0, 5.5}, UnloadCase{0, 2, 5.5},
                                           UnloadCase{1, 1, 5.0}, UnloadCase{2, 0, 5.0},
                                           UnloadCase{3, 2, 5.0}, UnloadCase{4, 3, 5.0}));

TEST_F(TrailerTest, ConsumedTriggersDrivenThroughAgainDoNothing) {
    play(0);
    // The road trigger lies 100 units from the unload, so each teleport to it takes the tractor
    // out and the next one is a new entry instead of a continued stay.
    SceneObject& road = trigger(tags::kUntagged, {-300.0f, 0.0f, 0.0f});
    SceneObject& unload = trigger(tags::kUnload, {-300.0f, 0.0f, 100.0f});
    meet(unload);
    for (int pass = 0; pass < 2; ++pass) {
        teleportInto(selected(), road);
        frames(4);
        teleportInto(selected(), unload);
        frames(4);
    }
    // The logs are not cleared in this test, so the 1 comes from the first meeting and the two
    // extra passes must add nothing.
    EXPECT_EQ(logCount("count Unload"), 1);

    // The hitched trailer's trigger is renamed and switched off: a second meeting hitches nothing.
    hitchTrailer(0);
    // Taken after the first hitch, when the trailer is already a child; a second hitch would show
    // up as a change in this count.
    const int children = selected().childCount();
    hitchTrailer(0);
    EXPECT_EQ(logCount("count trailor"), 1);
    EXPECT_EQ(selected().childCount(), children);
    EXPECT_THAT(errorCodes(), IsEmpty());
}

// ---- the first cargo drop of level 4 ----

class FirstCargoTest : public LevelScriptTest, public ::testing::WithParamInterface<int> {};

// The contact shows its effects at once, and the objective follows in a second step at 6 s.
// Checking just before and at that time pins the step down from both sides.
TEST_P(FirstCargoTest, TheDropHoldsTheTractorSixSecondsThenShowsTheNextObjective) {
    const int t = GetParam();
    play(4, t);
    hitchTrailer(4);
    runTo(1.0);
    g().Ok_Objectives();
    SceneObject& drop = trigger(tags::kCargo1);
    logs.clear();
    meet(drop);

    EXPECT_EQ(logs.lines().front(), "unload cargo 1");
    EXPECT_TRUE(g().fadeScreen->activeSelf());
    EXPECT_FALSE(drop.activeSelf());
    expectPose(selected(), drop);
    EXPECT_TRUE(frozen(selected()));
    for (int child : {4, 5, 6}) EXPECT_TRUE(part(4, {child}).activeSelf()) << child;
    // The hitch had switched {9, 1} on in this level, and the drop moves on to the next sibling,
    // {9, 2}.
    EXPECT_FALSE(part(4, {9, 1}).activeSelf());
    EXPECT_TRUE(part(4, {9, 2}).activeSelf());

    runJustBefore(6.0);
    EXPECT_TRUE(g().fadeScreen->activeSelf());
    EXPECT_FALSE(objectivesPanel().activeSelf());
    EXPECT_FALSE(part(4, {10}).activeSelf());

    runTo(6.0);
    EXPECT_FALSE(g().fadeScreen->activeSelf());
    EXPECT_TRUE(objectivesPanel().activeSelf());
    EXPECT_TRUE(page(4).activeSelf());
    EXPECT_TRUE(line(4, 1).activeSelf());
    EXPECT_FALSE(part(4, {5}).activeSelf()) << "shown only within the step";
    EXPECT_TRUE(part(4, {10}).activeSelf());
    EXPECT_EQ(arrowTarget(), &part(4, {4}).transform());
    // Tractors 0 and 2 unload the trailer's cargo; 1 and 3 keep it in this level.
    EXPECT_EQ(trailer(4).child(0).activeSelf(), t == 1 || t == 3);
    EXPECT_TRUE(frozen(selected())) << "until the objective is closed";
    EXPECT_THAT(errorCodes(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tractors, FirstCargoTest, ::testing::Range(0, 4));

// ---- for scene bindings ----

class TractorPosTest : public LevelScriptTest, public ::testing::WithParamInterface<int> {};

// The trailer hangs under the selected tractor t but is placed relative to tractor 0, so the two
// differ for every case except t = 0.
TEST_P(TractorPosTest, TheHitchedTrailerIsPutTwentyMetresAheadOfTractorZero) {
    const int t = GetParam();
    play(2, t);
    hitchTrailer(2);
    runTo(0.5);
    logs.clear();
    // Called by its name as text, the way a scene binding reaches it, so renaming the operation
    // breaks this test at run time and not at compile time.
    callOperation(player(), "TractorPos");
    const Transform& tractor0 = tractor(0).transform();
    SceneObject& towed = selected().child(kOwnChildren[t]);
    EXPECT_EQ(&towed, &trailer(2));
    EXPECT_TRUE(kinematic(towed));
    // For unit quaternions a dot product of 1 or -1 means the same rotation, so the absolute value
    // accepts either sign.
    EXPECT_NEAR(std::abs(glm::dot(towed.transform().rotation(), tractor0.rotation())), 1.0f, 1e-4f);
    // Tractor 2's trailer stays on tractor 0's own spot.
    const glm::vec3 ahead = t == 2 ? glm::vec3(0.0f) : glm::vec3(0.0f, 0.5f, 20.0f);
    // The offset is added in world axes: for tractors 0, 1 and 3 the trailer ends 0.5 up and 20
    // along world z from tractor 0, whichever way that tractor faces.
    expectNear(towed.transform().position(), tractor0.position() + ahead, "placed");
    // Comparing the complete list means the operation may log this one line and nothing else.
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"count TractrPos"});
    EXPECT_THAT(errorCodes(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tractors, TractorPosTest, ::testing::Range(0, 4));

TEST_F(TrailerTest, TheBindableOperationsDoWhatTheirNamesSay) {
    play(1, 1);
    // The snapshot is compared after TrailerUnload, which is expected to log its line and leave
    // the captured state as it was.
    const std::vector<std::string> before = snapshot();
    callOperation(player(), "TrailerUnload");
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(logs.contains("count TrilrUnload"));

    // The argument becomes the body's kinematic flag directly, true for held and false for free,
    // despite what the operation's name suggests. Trying true first makes the later false a real
    // change.
    callOperation(player(), "NonKinmtc", Value(true));
    EXPECT_TRUE(kinematic(selected()));
    callOperation(player(), "NonKinmtc", Value(false));
    EXPECT_FALSE(kinematic(selected()));
    EXPECT_THAT(errorCodes(), IsEmpty());
}

}  // namespace
}  // namespace furrow::test
