// Window input into frame input: the mouse as one touch, real fingers, keys, the gamepad's axes,
// and `furrow play`'s options. No window: these feed Input directly.
#include <gtest/gtest.h>

#include "app/desktop/gamepad.h"
#include "app/desktop/input_feed.h"
#include "app/desktop/play_options.h"
#include "engine/core/input.h"

namespace furrow::test {
namespace {

// Checks how presses, moves and releases that arrive between two frames come out as one frame's
// touches, pointer and keys. The feed tests queue events on an InputFeed, call frame() to hand
// them to the Input, then ask that Input what the game would see, so where the frame() calls fall
// among the events is what they are about. State carries over from one frame() to the next, while
// gtest gives each test a new feed and Input. The stick, trigger and option tests need no fixture:
// they compare the results of plain calls with tables.
class InputFeedTest : public ::testing::Test {
protected:
    // Feeds one frame and returns the touches it held.
    std::vector<Touch> frame() {
        // Hands what was queued since the last call to input. The touches come back by value, so a
        // test can keep one frame's list while it feeds the next.
        feed.feed(input);
        return input.touches();
    }
    InputFeed feed;
    Input input;
};

TEST_F(InputFeedTest, AClickWithinOneFrameIsPressedThenReleasedOnTheNext) {
    feed.mouseDown({100, 50});
    // Both events arrive before the first feed. Reporting them together would leave no frame in
    // which the button is down, so the release waits: Began, then Ended, then no touch at all.
    feed.mouseUp({100, 50});
    std::vector<Touch> first = frame();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].phase, TouchPhase::Began);
    EXPECT_EQ(first[0].fingerId, 0);
    EXPECT_TRUE(input.pointerPressedThisFrame());
    EXPECT_TRUE(input.pointerHeld());
    std::vector<Touch> second = frame();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(input.pointerReleasedThisFrame());
    EXPECT_TRUE(frame().empty());
    EXPECT_FALSE(input.pointerHeld());
}

TEST_F(InputFeedTest, ADragMovesTheTouchWithItsDelta) {
    feed.mouseDown({10, 10});
    frame();
    feed.mouseMove({25, 12});
    // Two moves in one frame give one Moved touch at the last point. Its delta runs from the
    // previous frame's position, (40, 20) - (10, 10) = (30, 10), not from the move before it,
    // which would give (15, 8).
    feed.mouseMove({40, 20});
    std::vector<Touch> moved = frame();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].phase, TouchPhase::Moved);
    EXPECT_EQ(moved[0].position, glm::vec2(40, 20));
    EXPECT_EQ(moved[0].deltaPosition, glm::vec2(30, 10));
    EXPECT_EQ(input.pointerPosition(), glm::vec2(40, 20));
    // With no new move the held button still yields a touch, now Stationary.
    EXPECT_EQ(frame()[0].phase, TouchPhase::Stationary);
}

TEST_F(InputFeedTest, FingersGetTheLowestFreeIdsAndTheMouseHoversWithoutATouch) {
    feed.mouseMove({5, 5});
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(input.pointerPosition(), glm::vec2(5, 5));
    EXPECT_FALSE(input.pointerHeld());

    // The incoming ids can be any number; the game sees small ones given out in order of arrival,
    // so 9001 becomes 0 and 42 becomes 1.
    feed.fingerDown(9001, {100, 100});
    feed.fingerDown(42, {200, 100});
    std::vector<Touch> two = frame();
    ASSERT_EQ(two.size(), 2u);
    std::vector<int> ids = {two[0].fingerId, two[1].fingerId};
    // The order of touches within a frame is not promised here, so the ids are sorted before
    // comparing, and the loop further down finds its touch by position.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{0, 1}));
    // The pointer follows the first finger when the mouse is up.
    EXPECT_TRUE(input.pointerHeld());

    // The first frame() carries the end of this touch and the second runs without it, so id 0 is
    // free again by the next press, while the finger still down keeps id 1.
    feed.fingerUp(9001, {100, 100});
    frame();
    frame();
    feed.fingerDown(7, {300, 100});  // takes the freed id
    std::vector<Touch> again = frame();
    ASSERT_EQ(again.size(), 2u);
    for (const Touch& t : again) {
        if (t.position == glm::vec2(300, 100)) {
            EXPECT_EQ(t.phase, TouchPhase::Began);
            EXPECT_EQ(t.fingerId, 0);
        }
    }
}

TEST_F(InputFeedTest, KeysTappedWithinAFrameAreSeenForThatFrame) {
    feed.keyDown("Left");
    // Left is already up when the frame is fed, yet it must read as pressed and held for that one
    // frame, or a game that polls once a frame would miss the tap. W gets no release, so it stays
    // held in the second frame but is no longer newly pressed.
    feed.keyUp("Left");
    feed.keyDown("W");
    frame();
    EXPECT_TRUE(input.keyPressedThisFrame("Left"));
    EXPECT_TRUE(input.keyHeld("Left"));
    EXPECT_TRUE(input.keyHeld("W"));
    frame();
    EXPECT_FALSE(input.keyHeld("Left"));
    EXPECT_TRUE(input.keyHeld("W"));
    EXPECT_FALSE(input.keyPressedThisFrame("W"));
}

TEST_F(InputFeedTest, AKeyHeldByTheKeyboardAndThePadStaysDownUntilBothLetGo) {
    feed.keyDown("Space");  // the keyboard
    frame();
    // Holds on one key add up across devices: two downs need two ups. After the pad's release one
    // hold is left, so the key stays down and no new press is reported.
    feed.keyDown("Space");  // the gamepad's A
    frame();
    feed.keyUp("Space");  // the pad lets go
    frame();
    EXPECT_TRUE(input.keyHeld("Space")) << "the keyboard still holds it";
    EXPECT_FALSE(input.keyPressedThisFrame("Space"));
    feed.keyUp("Space");
    frame();
    EXPECT_FALSE(input.keyHeld("Space"));
    // If this release counted, the next keyDown would merely cancel it out and the press would be
    // lost.
    feed.keyUp("Space");  // a stray release changes nothing
    feed.keyDown("Space");
    frame();
    EXPECT_TRUE(input.keyPressedThisFrame("Space"));
}

TEST_F(InputFeedTest, CancellingEndsTouchesAsCancelledAndReleasesKeys) {
    feed.mouseDown({1, 1});
    feed.keyDown("Up");
    frame();
    // The touch was already reported as begun, so the game needs to see it finish: one last frame
    // holds it as Cancelled. The held key just reads as up.
    feed.cancelAll();
    std::vector<Touch> cancelled = frame();
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(cancelled[0].phase, TouchPhase::Cancelled);
    EXPECT_FALSE(input.keyHeld("Up"));
    // A press the game never saw is dropped rather than cancelled.
    feed.mouseDown({2, 2});
    feed.cancelAll();
    EXPECT_TRUE(frame().empty());
}

TEST(GamepadTest, SticksAndTriggersMapToSteeringAndDriving) {
    struct Case {
        float stickX, stickY, right, left;
        float horizontal, vertical;
    };
    // The third row fixes the dead zone at 0.15 and shows that the rest is stretched to the full
    // range: (0.575 - 0.15) / (1 - 0.15) = 0.5, with the sign kept. Steering thus starts from zero
    // at the edge of the zone instead of jumping.
    const Case cases[] = {
        {0.1f, -0.1f, 0.0f, 0.0f, 0.0f, 0.0f},     // inside the dead zone
        {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},      // full right
        {-0.575f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f},  // half left past the dead zone
        {0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f},     // stick forward (SDL's y is down)
        {0.0f, 0.0f, 0.8f, 0.0f, 0.0f, 0.8f},      // right trigger drives
        {0.0f, 0.0f, 0.0f, 0.6f, 0.0f, -0.6f},     // left trigger reverses
        {0.0f, -1.0f, 0.0f, 0.5f, 0.0f, -0.5f},    // reversing wins over a forward stick
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Gamepads::steering(c.stickX), c.horizontal, 1e-4) << c.stickX;
        EXPECT_NEAR(Gamepads::driving(c.stickY, c.right, c.left), c.vertical, 1e-4)
            << c.stickY << " " << c.right << " " << c.left;
    }
}

TEST(PlayOptionsTest, ReadsWhatItIsGivenAndNamesWhatItCannotRead) {
    PlayOptionsParse ok =
        parsePlayOptions({"--size", "800x450", "--fullscreen", "--screenshot", "a.png", "--after",
                          "2.5", "--scene", "Main Menu", "--portrait", "--ads", "fail:1"});
    ASSERT_TRUE(ok.options) << ok.error;
    EXPECT_EQ(ok.options->width, 800);
    EXPECT_EQ(ok.options->height, 450);
    EXPECT_TRUE(ok.options->fullscreen);
    EXPECT_EQ(ok.options->screenshot, "a.png");
    EXPECT_DOUBLE_EQ(ok.options->afterSeconds, 2.5);
    EXPECT_EQ(ok.options->scene, "Main Menu");
    EXPECT_TRUE(ok.options->portrait);

    // The first element spells out std::pair so the type of the list can be deduced; the others
    // can then be bare braces. 600 is the largest value accepted, and 007 reads as decimal 7.
    for (auto [text, seconds] :
         {std::pair{"600", 600.0}, {"0", 0.0}, {"0.25", 0.25}, {"007", 7.0}}) {
        PlayOptionsParse after = parsePlayOptions({"--screenshot", "a.png", "--after", text});
        ASSERT_TRUE(after.options) << text << ": " << after.error;
        EXPECT_DOUBLE_EQ(after.options->afterSeconds, seconds) << text;
    }

    // The window player does not read --seconds itself. With --headless present, even later in the
    // list, the option and its value are passed on in headlessArgs; without it the same option is
    // refused, as a row below shows.
    PlayOptionsParse headless = parsePlayOptions({"--seconds", "3", "--headless"});
    ASSERT_TRUE(headless.options);
    EXPECT_TRUE(headless.options->headless);
    EXPECT_EQ(headless.options->headlessArgs, (std::vector<std::string>{"--seconds", "3"}));

    struct Bad {
        std::vector<std::string> args;
        // Text the error must contain, so that the message points at the option, the bad value or
        // the limit that was broken.
        const char* mentions;
    };
    const Bad bad[] = {
        {{"--size", "800"}, "--size"},
        {{"--size", "20x20"}, "64"},
        {{"--size", "800x450x2"}, "800x450x2"},
        {{"--size"}, "--size needs"},
        {{"--after", "1"}, "--screenshot"},
        {{"--screenshot", "a.png", "--after", "-1"}, "--after"},
        {{"--screenshot", "a.png", "--after", "soon"}, "soon"},
        // Only plain decimals, and not past ten minutes of game time.
        {{"--screenshot", "a.png", "--after", "0x10"}, "--after"},
        {{"--screenshot", "a.png", "--after", ""}, "--after"},
        {{"--screenshot", "a.png", "--after", "1e3"}, "--after"},
        {{"--screenshot", "a.png", "--after", "+1"}, "--after"},
        {{"--screenshot", "a.png", "--after", " 1"}, "--after"},
        {{"--screenshot", "a.png", "--after", "1."}, "--after"},
        {{"--screenshot", "a.png", "--after", ".5"}, "--after"},
        {{"--screenshot", "a.png", "--after", "1.2.3"}, "--after"},
        {{"--screenshot", "a.png", "--after", "inf"}, "--after"},
        {{"--screenshot", "a.png", "--after", "nan"}, "--after"},
        {{"--screenshot", "a.png", "--after", "600.5"}, "600"},
        // An empty value is not a way to leave an option out.
        {{"--screenshot", ""}, "--screenshot"},
        {{"--scene", ""}, "--scene"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"--assets", ""}, "--assets"},
        {{"--ads", "maybe"}, "--ads"},
        {{"--seconds", "5"}, "--headless"},
        {{"--bogus"}, "--bogus"},
    };
    for (const Bad& b : bad) {
        PlayOptionsParse p = parsePlayOptions(b.args);
        EXPECT_FALSE(p.options) << b.args[0];
        EXPECT_NE(p.error.find(b.mentions), std::string::npos) << p.error;
    }
}

}  // namespace
}  // namespace furrow::test
