// The tractor's trigger dispatcher: registration, the first frame's marker and arrow per level,
// each tag reaching its own branch and consuming its trigger as that branch does, tags that
// reach nothing, and the traffic zones switching groups on every entry.
#include <gmock/gmock.h>

#include <algorithm>

#include "engine/physics/physics_world.h"
#include "services/minimap/minimap.h"
#include "tests/game/driving/level_scripts_fixture.h"

namespace furrow::test {
namespace {

using ::testing::IsEmpty;

// Checks how the tractor's script sets itself up on waking and in its first frame, and how it then
// sorts contacts by the tag of the trigger met. The tests place or look up a trigger, bring the
// tractor to it and read the result from the log, the trigger's own state and the traffic groups.
// One-shot triggers are used up by being switched off or retagged, while traffic zones stay as
// they are and fire again. Tables of cases give the expected outcome per level, tag or zone.
class DispatcherTest : public LevelScriptTest {};

// ---- wake and first frame ----

TEST_F(DispatcherTest, TheFirstTractorToWakeStaysTheRegisteredPlayer) {
    play(1, 2);
    // An assertion that ends the test, since the comparisons after it make sense only with a
    // registered player.
    ASSERT_NE(Player::Instance, none);
    EXPECT_EQ(Player::Instance.get(), &player());
    // Activating a second tractor wakes its script too, and that must not take over the
    // registration.
    tractor(0).setActive(true);
    EXPECT_EQ(Player::Instance.get(), &player()) << "a live instance is kept";
}

struct FirstFrameCase {
    int level;
    int markerChild;     // child of the level root whose marker becomes trailerPosMap
    bool copiesTurning;  // the marker takes the tractor's follow-rotation setting
    const char* logged;  // "" for none
    friend void PrintTo(const FirstFrameCase& c, std::ostream* os) { *os << "level " << c.level; }
};

class FirstFrameTest : public LevelScriptTest,
                       public ::testing::WithParamInterface<FirstFrameCase> {};

TEST_P(FirstFrameTest, TheArrowAndTheTrailerMarkerPointAtTheLevel) {
    const FirstFrameCase& c = GetParam();
    play(c.level);
    // The arrow aims at child 4 in all five levels, whereas the trailer marker sits on child 5 in
    // levels 0 to 2 and on child 4 in levels 3 and 4.
    EXPECT_EQ(arrowTarget(), &part(c.level, {4}).transform());
    MinimapMarker& marker = part(c.level, {c.markerChild}).requireComponent<MinimapMarker>();
    EXPECT_EQ(g().trailerPosMap.get(), &marker);
    EXPECT_EQ(marker.followRotation, c.copiesTurning);
    // All three possible lines are tried each time. For level 1 only "1select lllll" may appear;
    // for levels 3 and 4 no index matches, so none may. The log is not cleared first because the
    // line is written while play() runs.
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(logs.contains(std::to_string(l) + "select lllll"), l == c.level) << l;
    // The arrow turns to its target within that same frame.
    const Transform& arrow = refs.rig->child(1).transform();
    const glm::vec3 towards = glm::normalize(arrowTarget()->position() - arrow.position());
    // The dot product of two unit vectors is the cosine of the angle between them, so a tolerance
    // of 1e-4 allows the arrow to be off by about 0.8 degrees.
    EXPECT_NEAR(glm::dot(arrow.forward(), towards), 1.0f, 1e-4f);
    EXPECT_THAT(errorCodes(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Levels, FirstFrameTest,
                         ::testing::Values(FirstFrameCase{0, 5, true, "0select lllll"},
                                           FirstFrameCase{1, 5, true, "1select lllll"},
                                           FirstFrameCase{2, 5, true, "2select lllll"},
                                           FirstFrameCase{3, 4, true, ""},
                                           FirstFrameCase{4, 4, false, ""}));

// With no script for level 7 the first frame must leave both references as the scene set them,
// without raising an error.
TEST_F(DispatcherTest, ALevelWithoutAScriptKeepsTheArrowAndMarkerAsWired) {
    play(7);
    EXPECT_EQ(arrowTarget(), &world().find("Traffic")->transform());
    EXPECT_EQ(g().trailerPosMap->object().name(), "WiredTrailerMarker");
    EXPECT_THAT(errorCodes(), IsEmpty());
}

// ---- one branch per tag ----

enum class Consumed { Kept, Deactivated, Renamed };

// The logged text has to match an entry of kBranchLines exactly. An empty one matches none, so a
// zone must leave all seven lines unwritten.
struct TagCase {
    const char* tag;
    int level;
    const char* logged;  // the line only this branch writes ("" for the zones)
    Consumed consumed;
    friend void PrintTo(const TagCase& c, std::ostream* os) { *os << c.tag; }
};

// The line each branch writes first; a contact runs exactly one of them.
const char* const kBranchLines[] = {"always wwww",   "count trailor",  "count cutseentrigger",
                                    "count Unload",  "count Accident", "count Workshop",
                                    "unload cargo 1"};

class TagTest : public LevelScriptTest, public ::testing::WithParamInterface<TagCase> {
protected:
    SceneObject& triggerFor(const TagCase& c) {
        // Held as a string so that the comparisons below go by content and not by pointer.
        const std::string tag = c.tag;
        // The trailer and the broken-down tractor have lookups of their own; the other tags go
        // through the general one.
        if (tag == tags::kTrailer) return trailerTrigger(c.level);
        if (tag == tags::kAccidentTractor) return brokenDownTrigger();
        return trigger(c.tag);
    }
};

TEST_P(TagTest, EachTagRunsItsOwnBranchAndConsumesItsTriggerThatWay) {
    const TagCase& c = GetParam();
    play(c.level);
    SceneObject& t = triggerFor(c);
    meet(t);

    // A count of one is required, so a branch that runs twice fails just as a second branch would.
    // The log is not cleared after play(), which means none of these lines may come from the start
    // of the level either.
    for (const char* line : kBranchLines)
        EXPECT_EQ(logCount(line), std::string(line) == c.logged ? 1 : 0) << line;
    switch (c.consumed) {
        case Consumed::Kept:
            EXPECT_TRUE(t.activeSelf());
            EXPECT_EQ(t.tag(), c.tag);
            break;
        case Consumed::Deactivated:
            EXPECT_FALSE(t.activeSelf());
            // Switching off is the whole of the consumption here; the tag must survive it.
            EXPECT_EQ(t.tag(), c.tag);
            break;
        case Consumed::Renamed:
            // The trigger stays active, so its new tag is all that keeps it from firing again.
            EXPECT_TRUE(t.activeSelf());
            EXPECT_EQ(t.tag(), tags::kUntag);
            // Renamed, the same trigger met again reaches no branch.
            logs.clear();
            meet(t);
            EXPECT_THAT(logs.lines(), IsEmpty());
            break;
    }
    EXPECT_THAT(errorCodes(), IsEmpty());
}

// Each tag is met in one level only. For the zones the level is not decisive: TrafficZoneTest
// meets all five of them in level 1.
INSTANTIATE_TEST_SUITE_P(
    Tags, TagTest,
    ::testing::Values(TagCase{"T1", 0, "", Consumed::Kept}, TagCase{"T2", 1, "", Consumed::Kept},
                      TagCase{"T3", 2, "", Consumed::Kept}, TagCase{"T4", 3, "", Consumed::Kept},
                      TagCase{"T5", 4, "", Consumed::Kept},
                      TagCase{"AttachTrigger", 2, "always wwww", Consumed::Deactivated},
                      TagCase{"Trailer", 2, "count trailor", Consumed::Renamed},
                      TagCase{"CutsceneTrigger", 2, "count cutseentrigger", Consumed::Deactivated},
                      TagCase{"Unload", 0, "count Unload", Consumed::Deactivated},
                      TagCase{"AccidentTractor", 3, "count Accident", Consumed::Renamed},
                      TagCase{"Workshop", 3, "count Workshop", Consumed::Deactivated},
                      TagCase{"Cargo1", 4, "unload cargo 1", Consumed::Deactivated}));

TEST_F(DispatcherTest, ATagOfNoBranchChangesNothing) {
    play(2);
    for (const char* tag : {tags::kUntag, tags::kUntagged, tags::kPlayer, tags::kObstacle,
                            tags::kWalk, tags::kGarageParticle}) {
        SceneObject& t = trigger(tag);
        // Taken once the trigger is in place, so that adding it does not count as a change.
        const std::vector<std::string> before = snapshot();
        logs.clear();
        meet(t);
        // Two more frames give an effect that is only scheduled by the contact a chance to show.
        frames(2);
        EXPECT_EQ(snapshot(), before) << tag;
        EXPECT_THAT(logs.lines(), IsEmpty()) << tag;
    }
    EXPECT_THAT(errorCodes(), IsEmpty());
}

// ---- traffic zones ----

struct ZoneCase {
    const char* tag;
    std::vector<int> groups;  // entries of trafficArray left active
    friend void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.tag; }
};

class ZoneTest : public LevelScriptTest {
protected:
    // Goes through the groups in ascending order, so expected lists must be written in ascending
    // order to compare equal.
    std::vector<int> activeGroups() const {
        std::vector<int> out;
        for (int i = 0; i < kTrafficGroups; ++i)
            if (refs.traffic[static_cast<std::size_t>(i)]->activeSelf()) out.push_back(i);
        return out;
    }
};

class TrafficZoneTest : public ZoneTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(TrafficZoneTest, AZoneLeavesExactlyItsGroupsActive) {
    const ZoneCase& c = GetParam();
    play(1);
    meet(trigger(c.tag));
    // Equality covers the groups left out as well: after T2, entries 0, 3, 4 and 7 have to be off.
    EXPECT_EQ(activeGroups(), c.groups);
}

// Entry 5 is on in every zone and entry 9 in none; only T5 uses entry 10, and only T5 drops entry
// 8.
INSTANTIATE_TEST_SUITE_P(Zones, TrafficZoneTest,
                         ::testing::Values(ZoneCase{"T1", {0, 1, 2, 3, 4, 5, 8}},
                                           ZoneCase{"T2", {1, 2, 5, 6, 8}},
                                           ZoneCase{"T3", {1, 4, 5, 6, 7, 8}},
                                           ZoneCase{"T4", {0, 1, 3, 4, 5, 8}},
                                           ZoneCase{"T5", {3, 4, 5, 7, 10}}));

TEST_F(ZoneTest, ZonesFireOnEveryEntryAndTheLastOneDecides) {
    play(3);
    SceneObject& t1 = trigger("T1", {-300.0f, 0.0f, 0.0f});
    SceneObject& t5 = trigger("T5", {-300.0f, 0.0f, 100.0f});
    const std::vector<int> t1Groups{0, 1, 2, 3, 4, 5, 8};
    // A neutral stop halfway between the two zones. Its tag reaches no branch, so passing through
    // it leaves the groups alone.
    SceneObject& road = trigger(tags::kUntagged, {-300.0f, 0.0f, 50.0f});
    // Driven out onto the road and into the zone, the contacts found by physics.
    auto driveInto = [&](SceneObject& zone) {
        teleportInto(selected(), road);
        // These frames let physics notice that the tractor has left the last zone. Without the
        // detour, driving into the same zone twice would not be a second entry.
        frames(4);
        teleportInto(selected(), zone);
        frames(4);
    };
    // T5 goes first so that T1 has something to undo: T5 leaves entry 0 off and entry 10 on, and
    // T1 wants the reverse.
    driveInto(t5);
    driveInto(t1);
    EXPECT_EQ(activeGroups(), t1Groups) << "entry 0 back on, entry 10 off";
    driveInto(t5);
    EXPECT_EQ(activeGroups(), (std::vector<int>{3, 4, 5, 7, 10}));
    // Entering T1 twice running must give the same groups, which shows that a zone sets them and
    // does not toggle them.
    driveInto(t1);
    driveInto(t1);
    EXPECT_EQ(activeGroups(), t1Groups);
    // Still active and still tagged after several entries: a zone is not used up like the other
    // triggers.
    EXPECT_TRUE(t1.activeSelf());
    EXPECT_EQ(t1.tag(), "T1");
    EXPECT_THAT(errorCodes(), IsEmpty());
}

}  // namespace
}  // namespace furrow::test
