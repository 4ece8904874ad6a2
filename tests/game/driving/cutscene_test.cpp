// The cutscenes: attach points (the cover for half a second, level 1's cutscene with its controls
// back at 10.5 s), each level's cutscene trigger with its objects and timeline, and the hitched
// parts hidden by a scene binding.
#include <gmock/gmock.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "tests/game/driving/level_scripts_fixture.h"

namespace furrow::test {
namespace {

using ::testing::IsEmpty;

// Drives the tractor into attach points and cutscene triggers, then steps the clock to either side
// of each deadline to pin when things change. A test plays a level, clears the log, meets a
// trigger, and checks what the contact did before running any further time. The times given to
// runJustBefore() and runTo() share one origin and are not added up, so 10.5 after 0.5 means ten
// seconds more. The tree snapshots serve the levels where exactly one object may change. Each test
// that steps through a cutscene ends by requiring that no error code was raised.
class CutsceneTest : public LevelScriptTest {
protected:
    // Active flags of every object under level root i.
    std::vector<std::string> levelState(int i) {
        std::vector<std::string> out;
        // An explicit stack replaces recursion. The level root is itself the first entry, and the
        // order depends only on the tree, so two snapshots can be compared entry by entry as long
        // as no object is added, removed or moved between them.
        std::vector<SceneObject*> open{&levelRoot(i)};
        while (!open.empty()) {
            SceneObject* o = open.back();
            open.pop_back();
            for (SceneObject* c : o->children()) open.push_back(c);
            // The object's own flag is recorded, not whether its parents are on, so switching one
            // object changes one entry and leaves those of its descendants alone.
            out.push_back(o->path() + (o->activeSelf() ? " on" : " off"));
        }
        return out;
    }
    // `state` with `o` switched on.
    static std::vector<std::string> withOn(std::vector<std::string> state, const SceneObject& o) {
        // The list was taken by value, so the caller's snapshot stays as it was. Entries are
        // matched by full path, and an object that is already on leaves the list unchanged.
        for (std::string& entry : state)
            if (entry == o.path() + " off") entry = o.path() + " on";
        return state;
    }
    // The tractor met a cutscene trigger: parked, frozen, the lever at neutral.
    SceneObject& startCutscene() {
        SceneObject& t = trigger(tags::kCutsceneTrigger);
        // Cleared after play() and right before the contact, so that the first line checked below
        // is the first one the contact wrote.
        logs.clear();
        meet(t);
        EXPECT_FALSE(t.activeSelf());
        expectPose(selected(), t);
        EXPECT_FLOAT_EQ(lever(), 0.2f);
        EXPECT_EQ(logs.lines().front(), "count cutseentrigger");
        EXPECT_TRUE(logs.contains("count Animation"));
        return t;
    }
};

// ---- attach points ----

class AttachTest : public CutsceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(AttachTest, OutsideLevelOneTheControlsComeBackAtOnceAndTheTractorIsHeldHalfASecondLater) {
    const int l = GetParam();
    play(l, 1);
    SceneObject& point = trigger(tags::kAttachTrigger);
    // Switched off beforehand, so finding it on after the contact proves that the contact itself
    // switched it on.
    g().RccKaCanvas->setActive(false);
    logs.clear();
    meet(point);

    EXPECT_TRUE(g().cutseenimg->activeSelf());
    EXPECT_FALSE(point.activeSelf());
    expectPose(selected(), point);
    EXPECT_TRUE(g().RccKaCanvas->activeSelf());
    EXPECT_FALSE(canControl(selected()));
    // The body is still free here, which makes the hold at 0.5 s visible as a change of its own.
    EXPECT_FALSE(kinematic(selected()));
    // Level 0 shows no objectives here: the tractor ends held with nothing to release it.
    EXPECT_EQ(objectivesPanel().activeSelf(), l >= 1);
    // The whole list is compared, so an extra line, a missing one or another order fails.
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"no waittt", "always wwww"}));

    // Checking just before and then at the deadline pins it from both sides: a cover that goes
    // early fails the first check, one that stays too long fails the second.
    runJustBefore(0.5);
    EXPECT_TRUE(g().cutseenimg->activeSelf());
    EXPECT_FALSE(kinematic(selected()));
    runTo(0.5);
    EXPECT_FALSE(g().cutseenimg->activeSelf());
    EXPECT_TRUE(kinematic(selected()));
    EXPECT_FALSE(canControl(selected()));
    EXPECT_THAT(errorCodes(), IsEmpty());
}

// Level 1 is left out because its attach point takes a different course, tested next.
INSTANTIATE_TEST_SUITE_P(Levels, AttachTest, ::testing::Values(0, 2, 3, 4));

TEST_F(CutsceneTest, LevelOnesAttachPointPlaysItsCutsceneAndGivesTheControlsBackAtTenAndAHalf) {
    play(1, 3);
    SceneObject& point = trigger(tags::kAttachTrigger);
    logs.clear();
    meet(point);
    EXPECT_TRUE(g().cutseenimg->activeSelf());
    EXPECT_FALSE(g().RccKaCanvas->activeSelf());
    EXPECT_TRUE(g().CutseenOne[8]->activeSelf());
    EXPECT_FALSE(refs.rig->activeSelf());
    // The first line differs from the "no waittt" of the other levels and shows that the waiting
    // branch ran; the second is common to both.
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"count waittt", "always wwww"}));

    runTo(0.5);
    EXPECT_FALSE(g().cutseenimg->activeSelf());
    // The hold begins at 0.5 s as in the other levels, but here it is lifted again at 10.5 s.
    EXPECT_TRUE(kinematic(selected()));
    runJustBefore(10.5);
    EXPECT_FALSE(g().RccKaCanvas->activeSelf());
    EXPECT_FALSE(objectivesPanel().activeSelf());
    EXPECT_TRUE(kinematic(selected()));

    runTo(10.5);
    EXPECT_TRUE(g().RccKaCanvas->activeSelf());
    EXPECT_TRUE(objectivesPanel().activeSelf());
    EXPECT_FALSE(kinematic(selected()));
    // Getting the canvas back and being released from the hold do not yet let the vehicle be
    // driven.
    EXPECT_FALSE(canControl(selected()));
    EXPECT_FALSE(refs.rig->activeSelf()) << "the camera comes back with the hand-over only";
    EXPECT_TRUE(g().CutseenOne[8]->activeSelf());
    EXPECT_THAT(errorCodes(), IsEmpty());
}

// ---- cutscene triggers ----

TEST_F(CutsceneTest, LevelZerosCutsceneTriggerShowsItsPartsAndHandsControlStraightBack) {
    // Level 0 has no timeline to wait for: no further time is run after startCutscene(), so the
    // parts must be on and the freeze lifted already.
    play(0, 2);
    startCutscene();
    // The braces give child indexes from the level root down: {5, 1} is child 1 of the root's
    // child 5.
    EXPECT_TRUE(part(0, {5, 1}).activeSelf());
    EXPECT_TRUE(part(0, {5, 2}).activeSelf());
    EXPECT_FALSE(g().fadeScreen->activeSelf());
    EXPECT_FALSE(frozen(selected()));
    EXPECT_TRUE(canControl(selected()));
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(CutsceneTest, LevelOnesClosingCutsceneWinsTheLevelSevenSecondsLater) {
    play(1, 0);
    startCutscene();
    EXPECT_TRUE(part(1, {1}).activeSelf());
    EXPECT_TRUE(part(1, {5, 0}).activeSelf());
    EXPECT_TRUE(part(1, {7, 1}).activeSelf());
    EXPECT_TRUE(g().fadeScreen->activeSelf());
    EXPECT_FALSE(refs.rig->activeSelf());
    // The win sound replaces the background music at the contact, seven seconds before the level
    // counts as completed.
    EXPECT_TRUE(g().winnSound->isPlaying());
    EXPECT_FALSE(g().bgAudio->isPlaying());
    EXPECT_TRUE(frozen(selected()));

    runJustBefore(7.0);
    EXPECT_TRUE(g().fadeScreen->activeSelf());
    EXPECT_TRUE(frozen(selected()));
    EXPECT_FALSE(levelCompleted());
    runTo(7.0);
    EXPECT_FALSE(g().fadeScreen->activeSelf());
    EXPECT_FALSE(frozen(selected()));
    EXPECT_TRUE(canControl(selected()));
    EXPECT_FALSE(part(1, {7, 1}).activeSelf());
    // Completion, the end of the fade and the return of control all fall on the same deadline;
    // just before it none of them may have happened.
    EXPECT_TRUE(levelCompleted());
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(CutsceneTest, LevelTwosFigureIdlesAtFiveAndAHalfAndTheFadeShowsForItsLastSecond) {
    play(2, 1);
    startCutscene();
    // The reference is taken once and read again at 5.5 s, while the figure's object is still
    // shown; it goes off at 7.5 s.
    const Animator& figure = part(2, {5, 0}).requireComponent<Animator>();
    EXPECT_TRUE(part(2, {1}).activeSelf());
    for (int k : {0, 1, 2}) EXPECT_TRUE(part(2, {5, k}).activeSelf()) << k;
    EXPECT_FALSE(g().fadeScreen->activeSelf()) << "hidden again within the contact";
    EXPECT_TRUE(frozen(selected()));

    runJustBefore(5.5);
    EXPECT_FALSE(figure.getBool("idle"));
    runTo(5.5);
    EXPECT_TRUE(figure.getBool("idle"));
    runJustBefore(7.5);
    EXPECT_FALSE(g().fadeScreen->activeSelf());
    EXPECT_TRUE(frozen(selected()));
    runTo(7.5);
    // The fade comes on as control returns and outlasts the cutscene by a second, from 7.5 to 8.5
    // s.
    EXPECT_TRUE(g().fadeScreen->activeSelf());
    EXPECT_FALSE(frozen(selected()));
    for (int k : {0, 1, 2}) EXPECT_FALSE(part(2, {5, k}).activeSelf()) << k;
    runJustBefore(8.5);
    EXPECT_TRUE(g().fadeScreen->activeSelf());
    runTo(8.5);
    EXPECT_FALSE(g().fadeScreen->activeSelf());
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(CutsceneTest, LevelThreesCutsceneComesFromItsTimelineAloneAndEndsAtTwelveAndAHalf) {
    play(3, 3);
    // Taken before the contact, as the baseline for a comparison of the whole level tree.
    const std::vector<std::string> before = levelState(3);
    startCutscene();
    EXPECT_FALSE(g().fadeScreen->activeSelf());
    // Equality over the whole tree also rules out side effects. The trigger that the contact
    // switches off must therefore lie outside the level root, or its entry would differ too.
    EXPECT_EQ(levelState(3), withOn(before, part(3, {12, 0})))
        << "one object switched on, none by the animations step";

    runJustBefore(12.5);
    EXPECT_TRUE(frozen(selected()));
    EXPECT_FALSE(part(3, {9}).activeSelf());
    runTo(12.5);
    EXPECT_TRUE(part(3, {9}).activeSelf());
    // At the deadline the object shown by the contact goes off and others take over. {12, 1, 1}
    // lies three levels down, and only its own flag is checked, not those of its parents.
    EXPECT_FALSE(part(3, {12, 0}).activeSelf());
    EXPECT_TRUE(part(3, {12, 1, 1}).activeSelf());
    EXPECT_FALSE(part(3, {12, 2}).activeSelf());
    EXPECT_FALSE(frozen(selected()));
    EXPECT_TRUE(canControl(selected()));
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(CutsceneTest, LevelFoursCutsceneRunsTwentySevenAndAHalfSeconds) {
    play(4, 0);
    const std::vector<std::string> before = levelState(4);
    startCutscene();
    EXPECT_FALSE(g().fadeScreen->activeSelf());
    // As in level 3, the only difference allowed in the level tree is the one object that the
    // contact switches on.
    EXPECT_EQ(levelState(4), withOn(before, part(4, {2})))
        << "one object switched on, none by the animations step";

    runJustBefore(27.5);
    EXPECT_TRUE(frozen(selected()));
    EXPECT_FALSE(part(4, {4}).activeSelf());
    runTo(27.5);
    EXPECT_TRUE(part(4, {4}).activeSelf());
    // The object shown at the contact is swapped for child 4 in the same step that lifts the
    // freeze.
    EXPECT_FALSE(part(4, {2}).activeSelf());
    EXPECT_FALSE(frozen(selected()));
    EXPECT_THAT(errorCodes(), IsEmpty());
}

// ---- for scene bindings ----

class OffLevel3Test : public CutsceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(OffLevel3Test, TheFirstTowedObjectHidesTwoPiecesOfItsFirstChild) {
    play(3, GetParam());
    hitchBrokenDown();
    // Hitching may write lines of its own; clearing here leaves only those of the operation for
    // the exact comparison below.
    logs.clear();
    // Called by its name, as a scene binding would, so renaming the operation breaks this test as
    // it would the binding.
    callOperation(player(), "Cutscene_Off_Level3");
    SceneObject& first = brokenDown().child(0);
    EXPECT_FALSE(first.child(0).activeSelf());
    EXPECT_FALSE(first.child(1).activeSelf());
    // Only the two pieces are hidden; their parent must stay on.
    EXPECT_TRUE(first.activeSelf());
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"count lvl3"});
    EXPECT_THAT(errorCodes(), IsEmpty());
}

// The end of the range is excluded, so this runs tractors 0 to 3.
INSTANTIATE_TEST_SUITE_P(Tractors, OffLevel3Test, ::testing::Range(0, 4));

}  // namespace
}  // namespace furrow::test
