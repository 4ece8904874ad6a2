// The rescue of level 3: the broken-down tractor hitched behind each tractor, the objective at
// once and the lever and camera 3 s later, the same contact outside level 3, the workshop that
// wins the level 5 s later, a workshop met in another level, and the repair routine left for a
// scene binding.
#include <gmock/gmock.h>

#include "engine/audio/audio_source.h"
#include "engine/physics/joint.h"
#include "services/minimap/minimap.h"
#include "services/vehicle/trailer.h"
#include "tests/game/driving/level_scripts_fixture.h"

namespace furrow::test {
namespace {

using ::testing::IsEmpty;

// Follows the tow in level 3 from the first contact to the win, and tries the same contacts in
// levels where they must count for less. A test starts a level, drives the tractor into a trigger,
// checks what changes within the contact, and then steps to just before and exactly onto each
// delayed change. The workshop and repair tests first hitch the broken-down tractor and let its
// three-second step finish, because they start from that state. Level parts are addressed by child
// position, so the order of objects in the scene matters.
class RescueTest : public LevelScriptTest {};
// Runs the tow once for each tractor index given by the suite below.
class TowTest : public LevelScriptTest, public ::testing::WithParamInterface<int> {};

TEST_P(TowTest, TheBrokenDownTractorIsHitchedAndTheLeverGoesToNeutralThreeSecondsLater) {
    const int t = GetParam();
    play(3, t);
    SceneObject& towed = brokenDown();
    SceneObject& hitch = brokenDownTrigger();
    // Read before the contact, to tell the camera values that change from the one that must not.
    const float placedHeight = chase().height;
    const float placedPitch = chase().pitchAngle;
    hitchBrokenDown();

    EXPECT_EQ(hitch.tag(), tags::kUntag);
    EXPECT_FALSE(hitch.requireComponent<BoxCollider>().isTrigger);
    EXPECT_TRUE(hitch.requireComponent<BoxCollider>().enabled());
    EXPECT_TRUE(logs.contains("count Accident"));
    EXPECT_FALSE(towed.requireComponent<MinimapMarker>().enabled());
    ASSERT_EQ(towed.parent(), &selected());
    // The towed tractor is appended behind the tractor's own parts, so its index equals their
    // number: 27 for tractor 2, whose own parts take 0 to 26. Existing indexes stay valid.
    EXPECT_EQ(towed.siblingIndex(), kOwnChildren[t]);
    // Being a child alone would not make it follow in the physics; the joint has to hold the
    // tractor's body, and the towed body must no longer be kinematic.
    EXPECT_EQ(towed.requireComponent<Joint>().connectedBody.get(),
              selected().getComponent<Rigidbody>());
    EXPECT_TRUE(towed.requireComponent<Trailer>().enabled());
    EXPECT_FALSE(kinematic(towed));
    EXPECT_TRUE(towed.child(12).activeSelf());
    EXPECT_FALSE(towed.child(1).activeSelf());
    EXPECT_FALSE(g().Lvl4P1->activeSelf());
    EXPECT_TRUE(g().Lvl4P2->activeSelf());
    EXPECT_FLOAT_EQ(selected().requireComponent<VehicleController>().maxEngineTorque, 10000.0f);
    // The fade is gone within the contact; the objective shows and the tractor drives on.
    EXPECT_FALSE(g().fadeScreen->activeSelf());
    EXPECT_TRUE(objectivesPanel().activeSelf());
    EXPECT_TRUE(page(3).activeSelf());
    EXPECT_TRUE(line(3, 1).activeSelf());
    EXPECT_TRUE(canControl(selected()));
    EXPECT_FALSE(kinematic(selected()));

    runJustBefore(3.0);
    // The contact itself leaves the lever alone; it drops to neutral together with the camera and
    // arrow change.
    EXPECT_FLOAT_EQ(lever(), 0.7f);
    EXPECT_EQ(arrowTarget(), &part(3, {4}).transform());
    runTo(3.0);
    EXPECT_FLOAT_EQ(lever(), 0.2f);
    EXPECT_FLOAT_EQ(chase().distance, 35.0f);
    EXPECT_FLOAT_EQ(chase().height, 14.0f);
    // Makes sure the camera was not already at 14, which would let the check above pass without
    // any change.
    EXPECT_NE(chase().height, placedHeight);
    EXPECT_FLOAT_EQ(chase().pitchAngle, placedPitch) << "the pitch is left as it was";
    EXPECT_EQ(arrowTarget(), &part(3, {6}).transform());
    EXPECT_TRUE(canControl(selected()));
    EXPECT_THAT(errorCodes(), IsEmpty());
}

// Range() leaves out its end, so this gives tractors 0 to 3 and not the jeep, index 4.
INSTANTIATE_TEST_SUITE_P(Tractors, TowTest, ::testing::Range(0, 4));

TEST_F(RescueTest, OutsideTheRescueTheHitchKeepsTheTagButTheTriggerCannotFireAgain) {
    play(1);
    // Level 3's objects are hidden while level 1 is played, so they are switched on by hand to
    // make the contact possible.
    levelRoot(3).setActive(true);
    SceneObject& hitch = brokenDownTrigger();
    hitchBrokenDown();
    EXPECT_EQ(hitch.tag(), tags::kAccidentTractor);
    EXPECT_FALSE(hitch.requireComponent<BoxCollider>().isTrigger);
    EXPECT_EQ(brokenDown().parent(), &selected());
    // Driven into again: a solid collider reports no trigger contact.
    SceneObject& road = trigger(tags::kUntagged, {-300.0f, 0.0f, 0.0f});
    teleportInto(selected(), road);
    frames(4);
    teleportInto(selected(), hitch);
    frames(4);
    EXPECT_EQ(logCount("count Accident"), 1);
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(RescueTest, TheWorkshopParksBothTractorsAndWinsTheLevelFiveSecondsLater) {
    play(3, 1);
    hitchBrokenDown();
    runTo(3.0);
    SceneObject& workshop = trigger(tags::kWorkshop);
    // Cleared so that the exact list compared below holds the workshop's lines alone.
    logs.clear();
    meet(workshop);

    expectPose(selected(), workshop);
    EXPECT_FALSE(workshop.activeSelf());
    EXPECT_TRUE(kinematic(brokenDown()));
    EXPECT_TRUE(kinematic(selected()));
    EXPECT_TRUE(canControl(selected())) << "only the body is held";
    EXPECT_TRUE(part(3, {2}).activeSelf());
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"count Workshop", "why"}));
    EXPECT_TRUE(g().winnSound->isPlaying());
    EXPECT_FALSE(g().bgAudio->isPlaying());

    runJustBefore(5.0);
    EXPECT_FALSE(levelCompleted());
    runTo(5.0);
    EXPECT_TRUE(levelCompleted());
    // Starting from nothing, 100 coins mean the level was completed once, not twice.
    EXPECT_EQ(prefs().getInt(keys::kCoins), 100);
    EXPECT_THAT(errorCodes(), IsEmpty());
}

TEST_F(RescueTest, AWorkshopInAnotherLevelIsPassedBy) {
    for (int level : {0, 2, 4}) {
        restart();
        play(level, 2);
        SceneObject& workshop = trigger(tags::kWorkshop);
        // The whole state is compared later, after 15 s, which is past both the five-second win
        // and the twelve-second repair.
        const std::vector<std::string> before = snapshot();
        logs.clear();
        meet(workshop);
        runTo(15.0);
        EXPECT_EQ(snapshot(), before) << level;
        EXPECT_EQ(logs.lines(), std::vector<std::string>{"count Workshop"}) << level;
        EXPECT_TRUE(canControl(selected())) << level;
        EXPECT_FALSE(kinematic(selected())) << level;
        EXPECT_FALSE(levelCompleted()) << level;
        EXPECT_THAT(errorCodes(), IsEmpty()) << level;
    }
}

TEST_F(RescueTest, TheRepairRoutineOpensTheStageAfterTheWorkshopTwelveSecondsLater) {
    play(3, 2);
    hitchBrokenDown();
    runTo(3.0);
    const int ownLast = kOwnChildren[2] - 2;  // tractor 2's own child 25
    // No contact starts this routine, so the clock is marked by hand just before the call by name.
    mark();
    callOperation(player(), "Tractor_Workshop");
    runJustBefore(12.0);
    EXPECT_TRUE(part(3, {4}).activeSelf());
    EXPECT_TRUE(brokenDown().activeSelf());

    runTo(12.0);
    EXPECT_FALSE(part(3, {4}).activeSelf());
    EXPECT_TRUE(part(3, {7}).activeSelf());
    EXPECT_TRUE(part(3, {5, 1}).activeSelf());
    EXPECT_TRUE(part(3, {10}).activeSelf());
    EXPECT_FALSE(frozen(selected()));
    EXPECT_TRUE(canControl(selected()));
    EXPECT_EQ(arrowTarget(), &part(3, {5}).transform());
    EXPECT_FALSE(g().fadeScreen->activeSelf());
    EXPECT_TRUE(line(3, 2).activeSelf());
    EXPECT_FLOAT_EQ(chase().distance, 26.0f) << "tractor 2's own camera row again";
    // The towed tractor leaves; tractor 2's own parts stay.
    EXPECT_FALSE(brokenDown().activeSelf());
    // The towed tractor sits at index 27, behind these parts; hiding by a wrong index would take
    // one of them away.
    EXPECT_TRUE(selected().child(ownLast).activeSelf());
    EXPECT_FALSE(g().Lvl4P2->activeSelf());
    EXPECT_TRUE(g().Lvl4P3->activeSelf());
    EXPECT_THAT(errorCodes(), IsEmpty());
}

}  // namespace
}  // namespace furrow::test
