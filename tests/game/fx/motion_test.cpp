// The helpers that move and turn things: the look-at against a target moved in the same frame,
// the farmer's walk-off (called directly, and from his own pickup animation), the fixed-height
// follow camera and its log, and the half-turn on a path event, twice in quick succession too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/anim/animator.h"
#include "engine/core/registry.h"
#include "game/fx/camera_follow.h"
#include "game/fx/path_turn_rotate.h"
#include "game/fx/rotate_object.h"
#include "game/fx/simple_look_at.h"
#include "services/tween/path_tween.h"
#include "tests/game/fx/fx_fixture.h"

namespace furrow::test {
namespace {

// Moves its object along a circle that rises and falls, in its frame tick.
class Circler : public Behaviour {
public:
    glm::vec3 centre{0.0f};
    float radius = 8.0f;
    float degreesPerFrame = 17.0f;
    float angle = 0.0f;
    // The position is worked out afresh from the angle, so no error builds up over the frames. The
    // angle advances first: the first tick already stands 17 degrees round. The sine of the
    // doubled angle makes the height rise and fall twice per lap.
    void update() override {
        angle += degreesPerFrame;
        const float a = glm::radians(angle);
        transform().setPosition(centre + glm::vec3(radius * std::cos(a), 3.0f * std::sin(2.0f * a),
                                                   radius * std::sin(a)));
    }
};

// ---- the look-at ----

class LookAtTest : public FxTest {
protected:
    LookAtTest() { registry().component<Circler>("FxTestCircler"); }
};

// Compares the watcher's axes with the true direction after each whole frame. The angle grows 17
// degrees a frame, so 24 frames cover 408 degrees: more than a full lap, with every compass
// direction and both slopes met.
TEST_F(LookAtTest, FacesTheTargetWhereItStandsAfterThisFramesMovesWithWorldUpKeptUp) {
    SceneObject& target = object("Target", {8, 0, 0});
    // The target's mover ticks after the watcher: only a late look sees where it went.
    SceneObject& watcher = object("Watcher", {1, 0.5f, 2});
    watcher.addComponent<SimpleLookAt>().lookAtTarget = target.transform();
    wake(watcher);
    // The circle is centred on the watcher's own x and z, so the target stays 8 units away
    // horizontally. The line of sight therefore never turns vertical, where world up could no
    // longer settle the roll.
    target.addComponent<Circler>().centre = {1, 0, 2};
    wake(target);
    for (int frame = 0; frame < 24; ++frame) {
        frames(1);
        const Transform& t = watcher.transform();
        const glm::vec3 toTarget = glm::normalize(target.transform().position() - t.position());
        // A dot of 0.99999 allows about a quarter of a degree. A look taken before the target's
        // move would lag by roughly 17 degrees, a dot near 0.956, and fail.
        EXPECT_GT(glm::dot(t.forward(), toTarget), 0.99999f) << "frame " << frame;
        // A level right axis rules out roll but would also hold for a watcher hanging upside down,
        // so the up axis is checked as well.
        EXPECT_NEAR(t.right().y, 0.0f, 1e-5f) << "no roll, frame " << frame;
        EXPECT_GT(t.up().y, 0.0f) << "upright, frame " << frame;
    }
    EXPECT_TRUE(errorCodes().empty());
}

// ---- the walk-off ----

class WalkOffTest : public FxTest {
protected:
    // The game's walk-off farmer placed at `at`, turned `yaw` degrees.
    SceneObject& walkOff(glm::vec3 at, float yaw) {
        SceneObject& root = prefab("prefabs/fx/farmer_walkoff.json");
        root.transform().setPosition(at);
        root.transform().setEulerAngles({0, yaw, 0});
        return root;
    }
    static RotateObject& walker(SceneObject& root) {
        return below(root, "Farmer").requireComponent<RotateObject>();
    }
};

// Takes the crate's pose relative to the farmer before the call and compares it in his frame after
// the turn, then follows the walk frame by frame around its 15 second mark.
TEST_F(WalkOffTest, StartOwnHandsTheCrateOverKeepingItsPoseTurnsAndWalksToThePointIn15Seconds) {
    SceneObject& root = walkOff({2, 0, 3}, 30);
    SceneObject& farmer = below(root, "Farmer");
    SceneObject& crate = below(root, "Crate");
    Animator& animator = farmer.requireComponent<Animator>();
    animator.setBool("stay", true);  // no pickup of his own: the test calls StartOwn
    RotateObject& walk = walker(root);
    walk.yaxix = 90;
    walk.farmerMov = {-4.3f, 0.25f, 7.6f};
    frames(3);

    // Where the crate stands seen from the farmer: handed over where it is, then carried round
    // as he turns.
    const Transform& him = farmer.transform();
    // These three are copies taken before StartOwn, while `him` is a reference that goes on
    // reading the live pose. Taken after the call, they would compare the result with itself.
    const glm::vec3 crateSeen = him.inverseTransformPoint(crate.transform().position());
    const glm::quat crateTurn = glm::inverse(him.rotation()) * crate.transform().rotation();
    const glm::vec3 from = him.position();
    callOperation(walk, "StartOwn");

    EXPECT_EQ(crate.parent(), &below(farmer, "Body/Torso/CarryPoint"));
    // The old local point is put through his new, turned pose. It matches only if the crate became
    // his child with its world pose kept before he turned; parented after the turn, it would still
    // stand at its old spot.
    EXPECT_TRUE(near(crate.transform().position(), him.transformPoint(crateSeen)));
    // A quaternion and its negative are the same rotation, so the sign of the dot is dropped
    // before it is compared.
    EXPECT_GT(std::fabs(glm::dot(crate.transform().rotation(), him.rotation() * crateTurn)),
              0.99999f);
    // 120 is the root's yaw of 30 plus the 90 of yaxix: the turn counts from the way the root
    // faces. A yaw set in world space would give 90.
    EXPECT_NEAR(angleDelta(yawOf(farmer.transform()), 120.0f), 0.0f, 1e-3f);
    EXPECT_EQ(animator.currentState(), "finalwalk");

    seconds(7.5);
    const glm::vec3 halfway = (from + walk.farmerMov) * 0.5f;
    EXPECT_TRUE(near(farmer.transform().position(), halfway, 1e-3f)) << "an even walk, unrounded";
    // One frame short of the end. At 64 frames a second the 15 seconds are 960 frames: 480 have
    // run, 479 run here, and the single frame below must land him on the point. The 1e-3 tolerance
    // is fine enough to tell the last two frames apart.
    seconds(7.5 - kFxFrame);
    EXPECT_FALSE(near(farmer.transform().position(), walk.farmerMov, 1e-3f)) << "not there yet";
    frames(1);
    EXPECT_TRUE(near(farmer.transform().position(), walk.farmerMov, 1e-4f));
    EXPECT_NEAR(angleDelta(yawOf(farmer.transform()), 120.0f), 0.0f, 1e-3f);
    frames(30);
    EXPECT_TRUE(near(farmer.transform().position(), walk.farmerMov, 1e-4f)) << "and stays";
    EXPECT_TRUE(errorCodes().empty());
}

// Nothing is called by hand here: the animation's own timing has to reach StartOwn, so the checks
// are placed at times well clear of each state change.
TEST_F(WalkOffTest, HisOwnPickupCallsStartOwnAndHeCarriesTheCrateToTheEndOfTheWalk) {
    SceneObject& root = walkOff({0, 0, 0}, 0);
    SceneObject& farmer = below(root, "Farmer");
    SceneObject& crate = below(root, "Crate");
    Animator& animator = farmer.requireComponent<Animator>();
    const RotateObject& walk = walker(root);
    const glm::vec3 onTheGround = crate.transform().position();

    // The idle plays end at 4.8 s and the pickup at 6.4 s, so 4 s is still idle and 7 s, after the
    // next wait, is past the pickup wherever in it the event lies.
    seconds(4.0);
    EXPECT_EQ(animator.currentState(), "Idle");
    EXPECT_EQ(crate.parent(), &root) << "still on the ground";
    seconds(3.0);  // two idle plays of 2.4 s, then the 1.6 s pickup whose event calls StartOwn
    EXPECT_EQ(animator.currentState(), "finalwalk");
    EXPECT_EQ(crate.parent(), &below(farmer, "Body/Torso/CarryPoint"));
    EXPECT_NEAR(angleDelta(yawOf(farmer.transform()), static_cast<float>(walk.yaxix)), 0.0f, 1e-3f);

    seconds(5.0);
    EXPECT_GT(crate.transform().position().y, onTheGround.y + 0.6f) << "lifted in his arms";
    // Now 23 s in. The walk began by 6.4 s at the latest and takes 15 s, so it has ended by 21.4 s
    // and the animator has had time to move on to its resting state.
    seconds(11.0);
    EXPECT_TRUE(near(farmer.transform().position(), walk.farmerMov, 1e-4f));
    EXPECT_EQ(animator.currentState(), "Rest");
    EXPECT_TRUE(errorCodes().empty());
}

// ---- the follow camera ----

class FollowCameraTest : public FxTest {};

// The camera starts at height 40 and the tractor climbs 2 units a frame, so a height of 10 can
// come from neither of them. The rotation is set once and must survive every frame.
TEST_F(FollowCameraTest, HoldsItsWorldHeightAndRotationAndLogsTheFollowedXEveryFrame) {
    SceneObject& tractor = object("Tractor", {3.5f, 0, -2});
    SceneObject& camera = object("OverheadCamera", {0, 40, 0});
    camera.transform().setEulerAngles({63, -90, 0});
    const glm::quat turn = camera.transform().rotation();
    auto& follow = camera.addComponent<Camera_follow_YogaPack_01>();
    follow.player = tractor.handle();
    wake(camera);
    // Whatever was logged while setting up is dropped, so the comparison at the end proves exactly
    // one line per frame and nothing besides.
    logs.clear();

    // The followed x as the log writes it: the shortest decimal text.
    const std::vector<std::string> expected = {"3.5", "3.75", "4", "4.25",
                                               "4.5", "4.75", "5", "5.25"};
    for (int frame = 0; frame < 8; ++frame) {
        // The tractor climbs a hill: the camera's height stays where it is.
        const glm::vec3 at{3.5f + 0.25f * frame, 2.0f * frame, -2.0f - frame};
        tractor.transform().setPosition(at);
        frames(1);
        // The camera stands 5 along world x from the tractor, not along its own turned axes, at
        // the default height of 10 and on the tractor's z.
        EXPECT_TRUE(near(camera.transform().position(), {at.x + 5.0f, 10.0f, at.z}));
        EXPECT_GT(std::fabs(glm::dot(camera.transform().rotation(), turn)), 0.99999f);
    }
    EXPECT_EQ(logs.lines(), expected);
}

TEST_F(FollowCameraTest, ItsHeightAndDistanceComeFromItsFields) {
    SceneObject& jeep = object("Jeep", {-12, 3, 40});
    SceneObject& camera = object("OverheadCamera");
    auto& follow = camera.addComponent<Camera_follow_YogaPack_01>();
    follow.player = jeep.handle();
    follow.cameraHeight = 25.5f;
    follow.cameraDistance = -7.0f;
    wake(camera);
    frames(1);
    // -12 plus the distance of -7 is -19: a negative distance puts the camera on the other side.
    // The height replaces the jeep's 3 instead of being added to it.
    EXPECT_TRUE(near(camera.transform().position(), {-19, 25.5f, 40}));
    EXPECT_TRUE(logs.contains("-12"));
}

// ---- the half-turn ----

struct TurnCase {
    const char* name;
    // Lets the test framework print a case by its name; without it a struct is shown as raw bytes.
    friend void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }
    glm::vec3 start;  // world Euler angles
};

// Serves both TEST_P and TEST_F tests. GetParam may be called in the TEST_P ones alone, since the
// others have no parameter.
class HalfTurnTest : public FxTest, public ::testing::WithParamInterface<TurnCase> {
protected:
    // A traffic car whose body turns.
    PathTurnRotate& car(glm::vec3 euler) {
        SceneObject& car = object("Car", {5, 0, 5});
        SceneObject& body = object("Body", {5, 0.5f, 5}, &car);
        body.transform().setEulerAngles(euler);
        auto& turn = car.addComponent<PathTurnRotate>();
        turn.child = body.transform();
        wake(car);
        return turn;
    }
};

// Looks at the turn twice, once partway and once after its end, because the end pose alone cannot
// tell which way round the body went.
TEST_P(HalfTurnTest, TurnsUprightToTheOppositeYawTheShortWayIn0_1Seconds) {
    const TurnCase& c = GetParam();
    PathTurnRotate& turn = car(c.start);
    Transform& body = *turn.child;
    const float startYaw = yawOf(body);
    frames(1);
    logs.clear();
    turn.RotationChange();
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"Rotation"});
    frames(3);  // 3/64 s of 0.1 s: the positive way round, not yet half of it
    // An even turn has covered 47 percent of its 180 degrees by now, about 84. A turn the other
    // way would show up as a negative difference.
    const float partway = angleDelta(startYaw, yawOf(body));
    EXPECT_GT(partway, 60.0f);
    EXPECT_LT(partway, 90.0f);
    seconds(0.1);
    // Plus and minus 180 are the same heading, and rounding decides which one comes out, so the
    // size alone is compared.
    EXPECT_NEAR(std::fabs(angleDelta(startYaw, yawOf(body))), 180.0f, 1e-3f);
    EXPECT_NEAR(angleDelta(0.0f, body.eulerAngles().x), 0.0f, 1e-3f) << "tilt taken out";
    EXPECT_NEAR(angleDelta(0.0f, body.eulerAngles().z), 0.0f, 1e-3f) << "tilt taken out";
}

// The last two cases cross the wrap of the circle: 350 plus 180 is 530, the same heading as 170,
// and 180 plus 180 is 360, the same as 0. The names become part of the test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, HalfTurnTest,
                         ::testing::Values(TurnCase{"Level", {0, 0, 0}},
                                           TurnCase{"Tilted", {10, 30, 5}},
                                           TurnCase{"NearlyAFullTurn", {0, 350, 0}},
                                           TurnCase{"HalfTurned", {0, 180, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HalfTurnTest, ASecondCallWithinTheTurnStartsFromTheYawReachedSoFar) {
    PathTurnRotate& turn = car({0, 20, 0});
    Transform& body = *turn.child;
    frames(1);
    logs.clear();
    turn.RotationChange();
    frames(3);
    const float reached = yawOf(body);
    // Makes sure the second call really comes in the middle of a turn; had the body not moved yet,
    // the rest would merely test a single half-turn.
    ASSERT_GT(angleDelta(20.0f, reached), 60.0f);
    turn.RotationChange();
    seconds(0.25);
    // With about 84 degrees done the body stands near 104, so the second turn ends near 284. Two
    // full half-turns added up would bring it back to 20, which the next check excludes.
    EXPECT_NEAR(angleDelta(reached + 180.0f, yawOf(body)), 0.0f, 1e-3f);
    EXPECT_GT(std::fabs(angleDelta(20.0f, yawOf(body))), 30.0f) << "not a whole turn back to 20";
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"Rotation", "Rotation"}));
}

TEST_F(HalfTurnTest, TheShuttlesPathEventsTurnItsBodyAtEachEndOfItsLane) {
    SceneObject& lane = prefab("prefabs/fx/traffic_shuttle.json");
    lane.transform().setPosition({100, 0, -20});
    SceneObject& car = below(lane, "Car");
    const Transform& body = below(car, "Body").transform();
    const float heading = yawOf(body);
    const double pass = car.requireComponent<PathTween>().duration;

    // Half a second before the far end, then a quarter second after it: the 0.1 second turn must
    // start and finish in between. One more pass later the shuttle is a quarter second past its
    // start point.
    seconds(pass - 0.5);
    EXPECT_NEAR(angleDelta(heading, yawOf(body)), 0.0f, 1e-3f) << "on its way out";
    seconds(0.75);
    EXPECT_TRUE(near(car.transform().position(), {100, 0, 20}, 0.1f)) << "at the far end";
    EXPECT_NEAR(std::fabs(angleDelta(heading, yawOf(body))), 180.0f, 1e-3f) << "turned to go back";
    seconds(pass);
    EXPECT_NEAR(angleDelta(heading, yawOf(body)), 0.0f, 1e-3f) << "turned again at the start";
    EXPECT_TRUE(errorCodes().empty());
}

// ---- what the scenes must give them ----

class SceneNeedsTest : public FxTest {};

// The components are added bare and never woken, so their needs are checked without their code
// running on empty references. Other issues may be reported too; the named field just has to be
// among them.
TEST_F(SceneNeedsTest, EachHelperNamesTheReferenceItCannotWorkWithout) {
    struct Need {
        const char* type;
        const char* field;
    };
    const Need needs[] = {{"SimpleLookAt", "lookAtTarget"},
                          {"RotateObject", "sandbox"},
                          {"RotateObject", "animMove"},
                          {"RotateObject", "parentSand"},
                          {"Camera_follow_YogaPack_01", "player"},
                          {"PathTurnRotate", "child"},
                          {"WaterMove", "waterMat"},
                          {"IKControlLeft", "animator"},
                          {"IKControlRight", "animator"}};
    for (const Need& need : needs) {
        SceneObject& o = object(std::string("Bare") + need.type);
        const TypeInfo* type = registry().find(need.type);
        // A type missing from the registry ends the whole test here, since the next line
        // dereferences the pointer.
        ASSERT_NE(type, nullptr) << need.type;
        Component& c = o.addComponent(*type);
        bool named = false;
        for (const NeedIssue& issue : needsOf(c)) named = named || issue.field == need.field;
        EXPECT_TRUE(named) << need.type << " does not report " << need.field;
    }
}

}  // namespace
}  // namespace furrow::test
