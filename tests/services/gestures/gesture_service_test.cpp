// The swipe detector: direction classes and their ties, the threshold, touches and the mouse,
// and subscribers that go away.
#include "services/gestures/gesture_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/core_types.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {
namespace {

using ::testing::ElementsAre;

// ---- direction classes ----

struct DirectionCase {
    // Becomes the test's name suffix, so it must be unique in the table and hold nothing but
    // letters, digits and underscores.
    const char* name;
    // In pixels, with y growing upward: {0, 40} is Up.
    glm::vec2 movement;
    SwipeDirection expected;
};

class SwipeDirectionTest : public ::testing::TestWithParam<DirectionCase> {};

// Threshold 10 pixels throughout.
TEST_P(SwipeDirectionTest, ClassifiesTheMovementSinceThePressLanded) {
    EXPECT_EQ(classifySwipe(GetParam().movement, 10.0f), GetParam().expected)
        << swipeDirectionName(classifySwipe(GetParam().movement, 10.0f));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SwipeDirectionTest,
    ::testing::Values(
        DirectionCase{"StraightRight", {40, 0}, SwipeDirection::Right},
        DirectionCase{"StraightLeft", {-40, 0}, SwipeDirection::Left},
        DirectionCase{"StraightUp", {0, 40}, SwipeDirection::Up},
        DirectionCase{"StraightDown", {0, -40}, SwipeDirection::Down},
        DirectionCase{"ExactlyTwoToOneIsTheAxisRight", {20, 10}, SwipeDirection::Right},
        DirectionCase{"ExactlyTwoToOneIsTheAxisLeft", {-20, -10}, SwipeDirection::Left},
        DirectionCase{"ExactlyTwoToOneIsTheAxisUp", {-10, 20}, SwipeDirection::Up},
        DirectionCase{"ExactlyTwoToOneIsTheAxisDown", {10, -20}, SwipeDirection::Down},
        DirectionCase{"JustUnderTwoToOneIsOther", {19.9f, 10}, SwipeDirection::Other},
        DirectionCase{"ADiagonalIsOther", {30, 30}, SwipeDirection::Other},
        DirectionCase{"AnotherDiagonalIsOther", {-30, 30}, SwipeDirection::Other},
        DirectionCase{"ExactlyTheThresholdCounts", {10, 0}, SwipeDirection::Right},
        DirectionCase{"UnderTheThresholdIsNone", {9.9f, 0}, SwipeDirection::None},
        DirectionCase{"NoMovementIsNone", {0, 0}, SwipeDirection::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SwipeDirectionNameTest, NamesEveryClass) {
    EXPECT_STREQ(swipeDirectionName(SwipeDirection::None), "none");
    EXPECT_STREQ(swipeDirectionName(SwipeDirection::Other), "other");
    EXPECT_STREQ(swipeDirectionName(SwipeDirection::Down), "down");
}

// ---- the service ----

// Journals events as "start right (130,100)", "swipe right", "end right".
class Journal {
public:
    // An entry holds just the event word and the class name, such as "start right". The positions
    // are in gestures at the same index, because note() appends to both.
    std::vector<std::string> entries;
    std::vector<SwipeGesture> gestures;
    // The order start, swipe, end is that of the SwipeHandlers fields. The lambdas capture this,
    // so the Journal must stay in place for as long as events can reach it.
    SwipeHandlers handlers() {
        return {[this](const SwipeGesture& g) { note("start", g); },
                [this](const SwipeGesture& g) { note("swipe", g); },
                [this](const SwipeGesture& g) { note("end", g); }};
    }
    void note(const char* what, const SwipeGesture& g) {
        entries.push_back(std::string(what) + " " + swipeDirectionName(g.direction));
        gestures.push_back(g);
    }
};

// A jam-vehicle-like subscriber: subscribes while enabled.
class SwipeListener : public Behaviour {
public:
    // Start, swipe and end all arrive at heard(), so a press that crosses the threshold in one
    // frame adds 2.
    int events = 0;
    SwipeToken token;
    // Subscribes anew on each enable and keeps the new token for onDisable. If the two weren't
    // paired, switching the behaviour off and on would leave it subscribed twice.
    void onEnable() override {
        token = world().service<GestureService>().subscribe(
            *this, &SwipeListener::heard, &SwipeListener::heard, &SwipeListener::heard);
    }
    void onDisable() override { world().service<GestureService>().unsubscribe(token); }
    void heard(const SwipeGesture&) { ++events; }
};

class GestureTest : public ::testing::Test {
protected:
    // The static flag keeps later fixtures from registering the types again. SwipeListener has to
    // be registered here because it exists in this test alone.
    GestureTest() {
        static bool registered = false;
        if (!registered) {
            registerCoreTypes(registry());
            registry().component<SwipeListener>("TestSwipeListener");
            registered = true;
        }
    }

    GestureService& gestures() { return world.service<GestureService>(); }

    // One frame with these touches.
    void touchFrame(std::vector<Touch> touches) {
        // The input is filled before the step because the service reads it during the step. The
        // handlers have run by the time this returns, so tests can check the journal straight
        // away.
        world.input().beginFrame();
        world.input().setTouches(std::move(touches));
        world.step(1.0 / 60.0);
    }
    void touch(TouchPhase phase, glm::vec2 at, int finger = 0) {
        touchFrame({Touch{finger, phase, at, {}}});
    }
    // One frame with the mouse at `at`, held or not, and no touches.
    void mouseFrame(glm::vec2 at, bool held) {
        world.input().beginFrame();
        // Touches are cleared explicitly, since the mouse is followed when no finger touches.
        world.input().setTouches({});
        world.input().setPointer(at, held);
        world.step(1.0 / 60.0);
    }
    // The tests never subscribe this one themselves: waking the object enables the behaviour, and
    // its onEnable does it.
    SwipeListener& listener() {
        SceneObject& o = world.createObject("Car");
        SwipeListener& l = o.addComponent<SwipeListener>();
        world.wake(o);
        return l;
    }

    World world;
    Journal journal;
};

TEST_F(GestureTest, AOneFingerSwipeRaisesStartThenASwipePerMovingFrameThenEnd) {
    gestures().subscribe(journal.handlers());
    touch(TouchPhase::Began, {100, 100});
    // Crossing the threshold raises start and swipe in the same frame, both at (130, 100). The
    // stationary frame after it raises nothing.
    touch(TouchPhase::Moved, {130, 100});
    touch(TouchPhase::Stationary, {130, 100});
    touch(TouchPhase::Moved, {160, 110});
    touch(TouchPhase::Ended, {160, 110});
    EXPECT_THAT(journal.entries,
                ElementsAre("start right", "swipe right", "swipe right", "end right"));
    const SwipeGesture& first = journal.gestures[0];
    EXPECT_EQ(first.startPosition, glm::vec2(100, 100));
    EXPECT_EQ(first.position, glm::vec2(130, 100));
    EXPECT_EQ(first.delta, glm::vec2(30, 0));
    // The delta runs from the previous position, (130, 100) to (160, 110), and not from where the
    // press landed, which would give (60, 10).
    EXPECT_EQ(journal.gestures[2].delta, glm::vec2(30, 10));
    EXPECT_EQ(journal.gestures[3].position, glm::vec2(160, 110));
    EXPECT_FALSE(gestures().pressed());
}

TEST_F(GestureTest, TheClassFollowsTheWholeMovementSoASwipeCanTurnAround) {
    gestures().subscribe(journal.handlers());
    touch(TouchPhase::Began, {500, 500});
    touch(TouchPhase::Moved, {450, 500});
    // The class comes from the press at x = 500, not from the last step: 450 is -50, so left, and
    // 520 is +20, so right. The swipe isn't ended and started again when it turns, so one start
    // left can finish as end right.
    touch(TouchPhase::Moved, {520, 500});
    touch(TouchPhase::Moved, {600, 500});
    touch(TouchPhase::Ended, {600, 500});
    EXPECT_THAT(journal.entries,
                ElementsAre("start left", "swipe left", "swipe right", "swipe right", "end right"));
}

TEST_F(GestureTest, APressThatNeverMovesTheThresholdIsATapAndRaisesNothing) {
    gestures().subscribe(journal.handlers());
    touch(TouchPhase::Began, {100, 100});
    // Nine pixels stay under the threshold. As no start was raised, lifting the finger raises no
    // end either.
    touch(TouchPhase::Moved, {109, 100});
    touch(TouchPhase::Ended, {109, 100});
    EXPECT_TRUE(journal.entries.empty());
}

struct ThresholdCase {
    // The threshold in pixels is thresholdDp * dpi / 160, so 10 at 320 dpi is 20 pixels and 4 at
    // 480 dpi is 12.
    float dpi;
    float thresholdDp;
    // Both are distances from the press in pixels: half a pixel short of the threshold, then
    // exactly on it.
    float moveJustUnder, moveAt;
};

// Takes the world and journal from GestureTest and adds the parameter through WithParamInterface,
// as TestWithParam would bring in a second Test base.
class ThresholdTest : public GestureTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ThresholdTest, ASwipeStartsOnceThePressHasMovedTheThresholdInPixels) {
    const ThresholdCase& c = GetParam();
    // Density and threshold are both set before the press, so the whole gesture is measured
    // against one pixel distance.
    world.screen().setDpi(c.dpi);
    gestures().setThresholdDp(c.thresholdDp);
    gestures().subscribe(journal.handlers());
    touch(TouchPhase::Began, {0, 0});
    touch(TouchPhase::Moved, {0, c.moveJustUnder});
    EXPECT_TRUE(journal.entries.empty());
    touch(TouchPhase::Moved, {0, c.moveAt});
    EXPECT_THAT(journal.entries, ElementsAre("start up", "swipe up"));
}

INSTANTIATE_TEST_SUITE_P(Densities, ThresholdTest,
                         ::testing::Values(ThresholdCase{160, 10, 9.5f, 10},
                                           ThresholdCase{320, 10, 19.5f, 20},
                                           ThresholdCase{480, 4, 11.5f, 12}));

TEST_F(GestureTest, TheMouseSwipesWhenNoFingerTouches) {
    gestures().subscribe(journal.handlers());
    // Places the pointer with the button up, so the press in the next frame lands at a known spot
    // without any movement.
    mouseFrame({300, 300}, false);
    mouseFrame({300, 300}, true);
    mouseFrame({300, 250}, true);
    // The release frame also moves 50 pixels, so it raises a last swipe before the end. A touch
    // that ends where it already was raises the end alone.
    mouseFrame({300, 200}, false);
    EXPECT_THAT(journal.entries, ElementsAre("start down", "swipe down", "swipe down", "end down"));
    // Mouse gestures carry this id in place of a finger's, which lets a handler tell the two
    // apart.
    EXPECT_EQ(journal.gestures[0].fingerId, SwipeGesture::kMousePointer);
    EXPECT_EQ(journal.gestures[0].startPosition, glm::vec2(300, 300));
}

TEST_F(GestureTest, OnlyTheFirstFingerIsFollowed) {
    gestures().subscribe(journal.handlers());
    touch(TouchPhase::Began, {100, 100}, 0);
    touchFrame(
        {Touch{0, TouchPhase::Moved, {100, 150}, {}}, Touch{1, TouchPhase::Began, {400, 400}, {}}});
    // Finger 1 jumps 300 pixels to the left while finger 0 rests. Were it followed, a swipe would
    // show up here; the journal holds finger 0's upward movement and nothing else.
    touchFrame({Touch{0, TouchPhase::Stationary, {100, 150}, {}},
                Touch{1, TouchPhase::Moved, {100, 400}, {}}});
    touchFrame(
        {Touch{0, TouchPhase::Ended, {100, 150}, {}}, Touch{1, TouchPhase::Moved, {50, 400}, {}}});
    EXPECT_THAT(journal.entries, ElementsAre("start up", "swipe up", "end up"));
}

TEST_F(GestureTest, ACancelledOrVanishedFingerEndsTheSwipe) {
    gestures().subscribe(journal.handlers());
    touch(TouchPhase::Began, {0, 0});
    touch(TouchPhase::Moved, {0, -50});
    // Cancelled ends a swipe just as Ended does, and the next Began measures from its own
    // position, so the second swipe is right and not a continuation of down.
    touch(TouchPhase::Cancelled, {0, -50});
    touch(TouchPhase::Began, {0, 0});
    touch(TouchPhase::Moved, {50, 0});
    // The finger is gone without an Ended or Cancelled phase. The service must notice its absence,
    // or the press would stay open and subscribers would miss the end.
    touchFrame({});
    EXPECT_THAT(journal.entries, ElementsAre("start down", "swipe down", "end down", "start right",
                                             "swipe right", "end right"));
}

TEST_F(GestureTest, AllSubscribersHearEveryEvent) {
    Journal second;
    gestures().subscribe(journal.handlers());
    gestures().subscribe(second.handlers());
    touch(TouchPhase::Began, {0, 0});
    touch(TouchPhase::Moved, {-80, 0});
    touch(TouchPhase::Ended, {-80, 0});
    EXPECT_EQ(journal.entries, second.entries);
    // Guards the comparison above, which two empty journals would also pass.
    EXPECT_EQ(journal.entries.size(), 3u);
}

TEST_F(GestureTest, ABehaviourHearsSwipesOnlyWhileEnabled) {
    SwipeListener& car = listener();
    touch(TouchPhase::Began, {0, 0});
    touch(TouchPhase::Moved, {0, 40});
    EXPECT_EQ(car.events, 2);
    // Disabled in mid-swipe: the end that follows isn't delivered, so the count stays at the start
    // and swipe already heard.
    car.setEnabled(false);
    touch(TouchPhase::Ended, {0, 40});
    EXPECT_EQ(car.events, 2);
    EXPECT_EQ(gestures().subscriberCount(), 0u);
}

TEST_F(GestureTest, ADestroyedSubscriberIsNeverCalledAgain) {
    SwipeListener& car = listener();
    SceneObject& other = world.createObject("Forgetful");
    Behaviour& forgetful = other.addComponent<SwipeListener>();
    world.wake(other);
    // A subscription its owner never ends: it must still stop with the owner.
    int calls = 0;
    // The token is dropped on purpose, so nothing but the owner passed as first argument can end
    // this subscription. It comes on top of the one the listener made in its own onEnable.
    gestures().subscribe(forgetful, SwipeHandlers{[&](const SwipeGesture&) { ++calls; }, {}, {}});
    world.destroy(car.object());
    world.destroy(other);
    touch(TouchPhase::Began, {0, 0});
    touch(TouchPhase::Moved, {0, 40});
    touch(TouchPhase::Ended, {0, 40});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(gestures().subscriberCount(), 0u);
    // A call into a destroyed owner could surface as a caught error instead of a count, so both
    // are checked.
    EXPECT_TRUE(world.caughtErrors().empty());
}

TEST_F(GestureTest, AHandlerMayUnsubscribeItselfAndOthersStillHearTheEvent) {
    // Declared before the call because the lambda captures it by reference; by the time a touch
    // raises the event it holds the token that subscribe returned.
    SwipeToken self;
    int selfCalls = 0;
    self = gestures().subscribe(SwipeHandlers{[&](const SwipeGesture&) {
                                                  ++selfCalls;
                                                  gestures().unsubscribe(self);
                                              },
                                              [&](const SwipeGesture&) { ++selfCalls; },
                                              {}});
    // Subscribed after the handler that removes itself, so it would be the one skipped if removal
    // during delivery shifted the list.
    gestures().subscribe(journal.handlers());
    touch(TouchPhase::Began, {0, 0});
    touch(TouchPhase::Moved, {0, 40});
    touch(TouchPhase::Ended, {0, 40});
    // The start handler ran once. The swipe raised in that same frame must already pass over it,
    // or this would be 2.
    EXPECT_EQ(selfCalls, 1);
    EXPECT_FALSE(gestures().isSubscribed(self));
    EXPECT_THAT(journal.entries, ElementsAre("start up", "swipe up", "end up"));
}

TEST_F(GestureTest, AThrowingHandlerIsCaughtAndTheOthersStillRun) {
    // Empty handlers are allowed and are passed over, so the throw happens once, on start, and one
    // error is expected.
    gestures().subscribe(SwipeHandlers{
        [](const SwipeGesture&) { throw SceneError(errc::kMissingComponent, "no rigid body"); },
        {},
        {}});
    // Comes after the throwing subscriber, so hearing both events shows that the exception stopped
    // neither the rest of the start round nor the swipe.
    gestures().subscribe(journal.handlers());
    touch(TouchPhase::Began, {0, 0});
    touch(TouchPhase::Moved, {40, 0});
    EXPECT_THAT(journal.entries, ElementsAre("start right", "swipe right"));
    ASSERT_EQ(world.caughtErrors().size(), 1u);
    EXPECT_EQ(world.caughtErrors()[0].code, errc::kMissingComponent);
}

}  // namespace
}  // namespace furrow
