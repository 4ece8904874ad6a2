// The Animator in a World: states over time, loops, transitions on bools, play by name, events,
// the IK pass with its weights, and how bad names are reported.
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "engine/anim/anim_types.h"
#include "engine/anim/animation_system.h"
#include "engine/core/behaviour.h"
#include "engine/core/core_types.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "tests/engine/core/error_codes.h"

namespace furrow {

// gtest finds this by argument-dependent lookup and uses it to print values in failed checks. It
// must therefore stay outside the unnamed namespace below.
void PrintTo(const Value& v, std::ostream* os) {
    *os << v.describe();
}

namespace {

namespace fs = std::filesystem;

// Counts the animation events it receives.
class GateListener : public Behaviour {
public:
    // Reached by name: an event's "method" text is matched to the operation registered for this
    // method in SetUp.
    void GateOpened() { ++opened; }
    void Tick() { ++ticks; }
    int opened = 0;
    int ticks = 0;
};

// Places hands and gaze from fields, as a game's IK behaviour would.
class HandPlacer : public Behaviour, public AnimatorIKListener {
public:
    // Sets the goals anew on each call from the fields, so a test steers the next step just by
    // changing a field. One weight drives the hand's position, its rotation and the gaze together.
    void onAnimatorIK(int layer) override {
        ++calls;
        lastLayer = layer;
        Animator& a = requireComponent<Animator>();
        a.setIKPositionWeight(IKGoal::RightHand, weight);
        a.setIKRotationWeight(IKGoal::RightHand, weight);
        a.setIKPosition(IKGoal::RightHand, handGoal);
        a.setIKRotation(IKGoal::RightHand, handRotation);
        a.setLookAtWeight(weight);
        a.setLookAtPosition(lookGoal);
    }
    float weight = 0.0f;
    glm::vec3 handGoal{0.0f};
    // glm takes w first, so this is the identity rotation.
    glm::quat handRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 lookGoal{0.0f, 0.0f, 10.0f};
    int calls = 0;
    // Starts at -1, so a later 0 proves that the callback ran and was given layer 0.
    int lastLayer = -1;
};

// Closed and Open cover transitions, Spin covers looping with a nested path, and Rest is where
// Open exits to. Broken names a child and an event method that don't exist. The exit from Open
// needs both its exit time and a false GateTrigger, so tests can hold Open by keeping the bool
// true.
const char* kGate = R"({
  "format": "furrow-anim/1",
  "parameters": {"GateTrigger": false},
  "defaultState": "Closed",
  "states": [
    {"name": "Closed", "tracks": [
       {"path": "Bar", "property": "rotation", "keys": [[0, [0, 0, 0]]]}]},
    {"name": "Open", "tracks": [
       {"path": "Bar", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 0, 90]]]}],
     "events": [{"time": 1, "method": "GateOpened"}]},
    {"name": "Spin", "loop": true, "tracks": [
       {"path": "Bar/Tip", "property": "position", "keys": [[0, [0, 0, 0]], [2, [4, 0, 0]]]}],
     "events": [{"time": 0, "method": "Tick"}]},
    {"name": "Rest", "tracks": [{"path": "Bar", "property": "scale", "keys": [[0, [2, 2, 2]]]}]},
    {"name": "Broken", "tracks": [
       {"path": "NoSuchChild", "property": "scale", "keys": [[0, [2, 2, 2]]]}],
     "events": [{"time": 0, "method": "NobodyListens"}]}
  ],
  "transitions": [
    {"from": "Closed", "to": "Open", "when": {"GateTrigger": true}},
    {"from": "Open", "to": "Rest", "exitTime": 1, "when": {"GateTrigger": false}}
  ]
})";

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerCoreTypes(registry());
        registerAnimTypes(registry());
        // The operation names must equal the "method" texts in kGate, or the events find no
        // receiver.
        registry()
            .component<GateListener>("GateListener")
            .op("GateOpened", &GateListener::GateOpened)
            .op("Tick", &GateListener::Tick);
        registry().component<HandPlacer>("HandPlacer");
        // The process id separates test programs running at the same time, and the counter
        // separates the tests within one, so no two fixtures share a folder.
        static std::atomic<int> counter{0};
        dir = fs::temp_directory_path() /
              ("furrow-anim-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir / "anim");
        // The unnamed stream is destroyed at the end of this statement, which writes out and
        // closes the file before an Animator can ask for it.
        std::ofstream(dir / "anim" / "gate.json") << kGate;
        // Controller paths such as "anim/gate.json" are relative to this folder, so it is set
        // before any object is woken.
        world.service<AnimationSystem>().setAssetsDir(dir.string());
    }
    void TearDown() override { fs::remove_all(dir); }

    // /Gate with child Bar (with child Tip), an Animator and a GateListener.
    Animator& makeGate() {
        SceneObject& gate = world.createObject("Gate");
        SceneObject& bar = world.createObject("Bar", &gate);
        world.createObject("Tip", &bar);
        auto& a = gate.addComponent<Animator>();
        a.controller.path = "anim/gate.json";
        gate.addComponent<GateListener>();
        // Woken last, when the controller path, the children and the listener are all in place.
        world.wake(gate);
        return a;
    }
    Transform& bar(Animator& a) { return a.object().child(0).transform(); }
    // Steps the world until s seconds have passed; seconds(1.0) makes four steps of 0.25. The
    // small margin keeps rounding in the running sum from adding one step too many.
    void seconds(double s, double dt = 0.25) {
        for (double t = 0; t < s - 1e-9; t += dt) world.step(dt);
    }

    fs::path dir;
    World world;
};

TEST_F(AnimatorTest, AStatePlaysItsTracksOverTimeAndHoldsItsLastPose) {
    Animator& a = makeGate();
    a.setBool("GateTrigger", true);  // holds Open: its exit waits for the bool to clear
    a.play("Open");
    seconds(0.5);
    // Open turns Bar from 0 to 90 degrees in one second, so half a second gives 45.
    EXPECT_NEAR(bar(a).localEulerAngles().z, 45.0f, 1e-3);
    EXPECT_NEAR(a.normalizedTime(), 0.5f, 1e-6);
    // Now 1.5 seconds in all, past the one-second length: time stops at the end and does not run
    // on.
    seconds(1.0);
    EXPECT_NEAR(bar(a).localEulerAngles().z, 90.0f, 1e-3);
    EXPECT_FLOAT_EQ(a.stateTime(), 1.0f);
    EXPECT_FLOAT_EQ(a.normalizedTime(), 1.0f);
}

TEST_F(AnimatorTest, ALoopingStateWrapsAndFiresItsEventOncePerRound) {
    Animator& a = makeGate();
    auto& listener = a.object().requireComponent<GateListener>();
    a.play("Spin");
    seconds(2.5);
    Transform& tip = a.object().child(0).child(0).transform();
    // Spin lasts 2 seconds and moves Tip 4 units, so 0.5 seconds into a round x is 0.5 / 2 * 4 =
    // 1.
    EXPECT_NEAR(tip.localPosition().x, 1.0f, 1e-4);  // half a second into the second round
    EXPECT_NEAR(a.stateTime(), 0.5f, 1e-6);
    // Normalized time counts finished rounds, 2.5 / 2 = 1.25, while the state time above starts
    // over each round.
    EXPECT_NEAR(a.normalizedTime(), 1.25f, 1e-6);
    EXPECT_EQ(listener.ticks, 2);  // at the start, and at the start of round two
}

TEST_F(AnimatorTest, ABoolParameterDrivesTheTransition) {
    Animator& a = makeGate();
    auto& listener = a.object().requireComponent<GateListener>();
    seconds(1.0);
    EXPECT_EQ(a.currentState(), "Closed");

    a.setBool("GateTrigger", true);
    EXPECT_TRUE(a.getBool("GateTrigger"));
    // One step both takes the transition and plays the new state for that step: 0.25 of 90 degrees
    // is 22.5.
    seconds(0.25);
    EXPECT_EQ(a.currentState(), "Open");
    EXPECT_NEAR(bar(a).localEulerAngles().z, 22.5f, 1e-3);
    seconds(1.0);
    // Open is now 1.25 seconds in and holding its end. Its event at time 1 fired on the way and
    // isn't repeated during the hold.
    EXPECT_EQ(listener.opened, 1);
    EXPECT_EQ(a.currentState(), "Open");  // the exit transition also waits for the bool

    a.setBool("GateTrigger", false);
    // The exit time has already passed, so a single step after the bool clears is enough.
    seconds(0.25);
    EXPECT_EQ(a.currentState(), "Rest");
    EXPECT_EQ(bar(a).localScale(), glm::vec3(2.0f));
}

TEST_F(AnimatorTest, SpeedScalesPlaybackAndTimeScaleZeroHoldsIt) {
    Animator& a = makeGate();
    a.speed = 2.0f;
    a.play("Open");
    seconds(0.25);
    // At double speed 0.25 seconds plays half of Open, hence 45 degrees.
    EXPECT_NEAR(bar(a).localEulerAngles().z, 45.0f, 1e-3);
    world.setTimeScale(0.0);
    // The world is still stepped, but at time scale zero the animation gets no time. Otherwise
    // Open would end within this second and move on to Rest.
    seconds(1.0);
    EXPECT_NEAR(bar(a).localEulerAngles().z, 45.0f, 1e-3);
}

TEST_F(AnimatorTest, PlayByNameSwitchesAtOnceAndAnUnknownNameIsReported) {
    Animator& a = makeGate();
    a.play("Spin");
    // No step has run yet: play switches the state within the call.
    EXPECT_EQ(a.currentState(), "Spin");
    EXPECT_EQ(a.stateTime(), 0.0f);

    a.play("Nope");
    // A name that isn't in the controller leaves the playing state alone, and the error goes to
    // the world's list.
    EXPECT_EQ(a.currentState(), "Spin");
    ASSERT_EQ(world.caughtErrors().size(), 1u);
    const CaughtError& e = world.caughtErrors()[0];
    EXPECT_EQ(e.code, anim_errc::kUnknownState);
    EXPECT_NE(e.message.find("/Gate"), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("\"Nope\""), std::string::npos) << e.message;
}

TEST_F(AnimatorTest, UnknownParametersMissingPathsAndDeafEventsAreReportedNotFatal) {
    Animator& a = makeGate();
    // The misspelling is intended. Setting an unknown bool creates nothing, so reading it back
    // gives false.
    a.setBool("GateTriger", true);
    EXPECT_FALSE(a.getBool("GateTriger"));
    a.play("Broken");
    seconds(0.5);
    // The order is that of the events: the parameter during the calls above, then the missing
    // child and the event without a receiver while stepping. Two steps have run, yet each code
    // appears once.
    EXPECT_EQ(test::errorCodesOf(world),
              (std::vector<std::string>{anim_errc::kUnknownParameter, anim_errc::kMissingPath,
                                        anim_errc::kNoReceiver}));
    EXPECT_NE(world.caughtErrors()[1].message.find("NoSuchChild"), std::string::npos);
    EXPECT_NE(world.caughtErrors()[2].message.find("NobodyListens"), std::string::npos);
}

TEST_F(AnimatorTest, ABrokenControllerFileIsLoggedOnceAndLeavesAnEmptyAnimator) {
    std::ofstream(dir / "anim" / "bad.json") << "{ not json";
    LogCapture log;
    SceneObject& o = world.createObject("Figure");
    auto& first = o.addComponent<Animator>();
    first.controller.path = "anim/bad.json";
    // Two animators share the broken file, and still only one line may be logged for it.
    SceneObject& o2 = world.createObject("Figure2");
    auto& second = o2.addComponent<Animator>();
    second.controller.path = "anim/bad.json";
    world.wake(o);
    world.wake(o2);
    seconds(0.5);
    // With no states to play, the current state is an empty name, and stepping does nothing
    // harmful.
    EXPECT_EQ(first.currentState(), "");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("assets/anim/bad.json"), std::string::npos) << log.lines()[0];
}

TEST_F(AnimatorTest, ScenariosDriveItThroughTheRegistry) {
    Animator& a = makeGate();
    callOperation(a, "SetTrue", Value("GateTrigger"));
    Value params = readMember(a, "parameters");
    // The lookup gives a pointer that is null for an absent name, so this must hold before the
    // next line reads through it.
    ASSERT_NE(params.field("GateTrigger"), nullptr);
    EXPECT_EQ(*params.field("GateTrigger"), Value(true));
    seconds(0.25);
    EXPECT_EQ(readMember(a, "state"), Value("Open"));
    callOperation(a, "Play", Value("Spin"));
    EXPECT_EQ(readMember(a, "state"), Value("Spin"));
    // Writing the member switches state at once, as Play does. GateTrigger is still true, but no
    // step runs before the check, so the transition to Open can't interfere.
    writeMember(a, "state", Value("Closed"));
    EXPECT_EQ(a.currentState(), "Closed");
    callOperation(a, "SetFalse", Value("GateTrigger"));
    EXPECT_FALSE(a.getBool("GateTrigger"));
}

// A figure: /Driver with Head at (0, 1.7, 0) and RightHand at (0.4, 1, 0), an Animator without
// controller and a HandPlacer.
class AnimatorIKTest : public AnimatorTest {
protected:
    void SetUp() override {
        // Must come first: it registers the component types that the objects below are built from.
        AnimatorTest::SetUp();
        SceneObject& driver = world.createObject("Driver");
        SceneObject& body = world.createObject("Body", &driver);
        world.createObject("Head", &body).transform().setLocalPosition({0, 1.7f, 0});
        world.createObject("RightHand", &body).transform().setLocalPosition({0.4f, 1.0f, 0});
        animator = &driver.addComponent<Animator>();
        // Bone paths start from the object that holds the Animator, so "Driver" isn't part of
        // them.
        animator->headBone = "Body/Head";
        animator->rightHandBone = "Body/RightHand";
        placer = &driver.addComponent<HandPlacer>();
        placer->handGoal = {1.4f, 2.0f, 1.0f};
        placer->handRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
        // At the head's own height and straight along x, so a head fully turned to it faces (1, 0,
        // 0).
        placer->lookGoal = {10.0f, 1.7f, 0.0f};
        world.wake(driver);
    }
    // Looks up the bone by its real path, independent of the Animator's bone fields, so it still
    // works when a test spoils one of those.
    Transform& head() { return animator->object().findChild("Body/Head")->transform(); }
    Transform& hand() { return animator->object().findChild("Body/RightHand")->transform(); }

    Animator* animator = nullptr;
    HandPlacer* placer = nullptr;
};

TEST_F(AnimatorIKTest, WeightZeroLeavesTheBonesWhereTheAnimationPutThem) {
    placer->weight = 0.0f;
    seconds(0.5);
    EXPECT_GT(placer->calls, 0);
    EXPECT_EQ(placer->lastLayer, 0);
    // Exact equality on purpose: at weight zero the bones must not be touched even by rounding.
    // The callback runs all the same, as the call count shows.
    EXPECT_EQ(hand().position(), glm::vec3(0.4f, 1.0f, 0.0f));
    EXPECT_EQ(head().forward(), glm::vec3(0, 0, 1));
}

TEST_F(AnimatorIKTest, WeightOnePutsTheHandOnItsGoalAndTurnsTheHeadToTheTarget) {
    placer->weight = 1.0f;
    seconds(0.25);
    glm::vec3 p = hand().position();
    EXPECT_NEAR(glm::distance(p, placer->handGoal), 0.0f, 1e-5);
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_NEAR(std::fabs(glm::dot(hand().rotation(), placer->handRotation)), 1.0f, 1e-5);
    glm::vec3 f = head().forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-5);
    EXPECT_NEAR(f.y, 0.0f, 1e-5);
    const IKTarget& t = animator->ikTarget(IKGoal::RightHand);
    EXPECT_EQ(t.positionWeight, 1.0f);
    EXPECT_EQ(animator->lookAtTarget().position, placer->lookGoal);
}

TEST_F(AnimatorIKTest, HalfWeightGoesHalfwayAndDoesNotCreepFrameByFrame) {
    // Halfway is (0.9, 1.5, 0.5). Over these four steps, blending from the previous result would
    // carry the hand to 1/2, 3/4, 7/8 and then 15/16 of the way. Each step must therefore start
    // from the pose without IK.
    placer->weight = 0.5f;
    seconds(1.0);
    glm::vec3 halfway = (glm::vec3(0.4f, 1.0f, 0.0f) + placer->handGoal) * 0.5f;
    EXPECT_NEAR(glm::distance(hand().position(), halfway), 0.0f, 1e-5);
}

TEST_F(AnimatorIKTest, DroppingTheWeightGivesTheAnimatedPoseBack) {
    placer->weight = 1.0f;
    seconds(0.25);
    // This figure has no controller, so no track writes the bones back. The Animator itself has to
    // restore the pose from before the IK.
    placer->weight = 0.0f;
    seconds(0.25);
    EXPECT_NEAR(glm::distance(hand().position(), glm::vec3(0.4f, 1.0f, 0.0f)), 0.0f, 1e-6);
    EXPECT_NEAR(glm::distance(head().forward(), glm::vec3(0, 0, 1)), 0.0f, 1e-6);
}

TEST_F(AnimatorIKTest, WithTheIKPassOffNoCallbackRunsAndNothingMoves) {
    animator->ikPass = false;
    placer->weight = 1.0f;
    seconds(0.5);
    EXPECT_EQ(placer->calls, 0);
    EXPECT_EQ(hand().position(), glm::vec3(0.4f, 1.0f, 0.0f));
}

TEST_F(AnimatorIKTest, AWrongBonePathIsReportedWithTheObject) {
    animator->rightHandBone = "Body/RightHnd";
    placer->weight = 1.0f;
    seconds(0.5);
    // The wrong path is met in both steps but reported once, with the object and the path in the
    // message.
    ASSERT_EQ(world.caughtErrors().size(), 1u);
    EXPECT_EQ(world.caughtErrors()[0].code, anim_errc::kMissingPath);
    EXPECT_NE(world.caughtErrors()[0].message.find("/Driver"), std::string::npos);
    EXPECT_NE(world.caughtErrors()[0].message.find("Body/RightHnd"), std::string::npos);
}

}  // namespace
}  // namespace furrow
