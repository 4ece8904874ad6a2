// The drive lever as a table of single steps and as the player feels it on the scene (spring-back
// at the frame rate, the neutral hold, the full-throttle latch, the pointer events), and the
// buttons of the game canvas: camera, horns, radio, the wheel-drive and day/night toggles.
#include <gmock/gmock.h>

#include "driving_fixture.h"

namespace furrow::test {
namespace {

using lever::Pedal;
using ::testing::IsEmpty;

// ---- one lever step ----

struct LeverCase {
    const char* what;
    // The value and the held flag are the whole input of a step; the fields after them are the
    // expected results.
    float value;
    bool pressing;
    float valueAfter;
    bool pressingAfter;
    // What the step asks of each pedal. Keep means the pedal stays as an earlier step left it, so
    // a glide can have the accelerator and the brake on together.
    Pedal gas, brake, reverse;
    // In the table, hold is set only for a lever held at exactly neutral. forward is set there
    // too, and when a released lever snaps up to neutral from below.
    bool forward, hold;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's description in failures
// instead of its raw bytes.
void PrintTo(const LeverCase& c, std::ostream* os) {
    *os << c.what;
}

class LeverStepTest : public ::testing::TestWithParam<LeverCase> {};

TEST_P(LeverStepTest, OneStep) {
    const LeverCase& c = GetParam();
    // The step returns its decisions instead of applying them, so the table needs no scene or
    // vehicle.
    lever::Step s = lever::step(c.value, c.pressing);
    EXPECT_FLOAT_EQ(s.value, c.valueAfter);
    EXPECT_EQ(s.pressing, c.pressingAfter);
    EXPECT_EQ(s.gas, c.gas);
    EXPECT_EQ(s.brake, c.brake);
    EXPECT_EQ(s.reverse, c.reverse);
    EXPECT_EQ(s.forward, c.forward);
    EXPECT_EQ(s.hold, c.hold);
}

// Short names to keep each row narrow; in a row they stand in the order gas, brake, reverse.
constexpr Pedal K = Pedal::Keep, P = Pedal::Press, R = Pedal::Release;

INSTANTIATE_TEST_SUITE_P(
    Table, LeverStepTest,
    ::testing::Values(
        // Released: glide towards neutral with the brake on, the other pedals as they were.
        LeverCase{"released forward", 0.55f, false, 0.54f, false, K, P, K, false, false},
        LeverCase{"released just above neutral snaps", 0.205f, false, 0.2f, false, R, R, R, false,
                  false},
        LeverCase{"released in the dead band", 0.23f, false, 0.22f, false, K, P, K, false, false},
        LeverCase{"released just below full", 0.999f, false, 0.989f, false, K, P, K, false, false},
        LeverCase{"released reverse", 0.1f, false, 0.11f, false, K, P, K, false, false},
        LeverCase{"released at the bottom", 0.0f, false, 0.01f, false, K, P, K, false, false},
        LeverCase{"released just below neutral snaps forward", 0.195f, false, 0.2f, false, R, R, R,
                  true, false},
        LeverCase{"released at neutral", 0.2f, false, 0.2f, false, R, R, R, false, false},
        // Full throttle latches, held or not.
        LeverCase{"released at full", 1.0f, false, 1.0f, true, P, R, R, false, false},
        LeverCase{"held at full", 1.0f, true, 1.0f, true, P, R, R, false, false},
        // Held.
        LeverCase{"held forward", 0.6f, true, 0.6f, true, P, R, R, false, false},
        LeverCase{"held just past the dead band", 0.26f, true, 0.26f, true, P, R, R, false, false},
        LeverCase{"held at the dead band's top", 0.25f, true, 0.25f, true, K, K, K, false, false},
        LeverCase{"held in the dead band", 0.22f, true, 0.22f, true, K, K, K, false, false},
        LeverCase{"held at neutral", 0.2f, true, 0.2f, true, R, P, R, true, true},
        LeverCase{"held reverse", 0.1f, true, 0.1f, true, R, R, P, false, false}),
    [](const ::testing::TestParamInfo<LeverCase>& info) {
        std::string name;
        // Spaces and punctuation are dropped, so "held at the dead band's top" becomes
        // "heldatthedeadbandstop". Descriptions must still differ after that, since test names in
        // a suite have to be unique.
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

// ---- the lever on the scene ----

class LeverTest : public DrivingGame {
protected:
    void SetUp() override {
        play(kModeCargo, 1);
        g().Ok_Objectives();
    }
    float lever() const { return g().FSlider->value(); }
    bool gas() const { return pedalPressed(g().Gas); }
    bool brakes() const { return pedalPressed(g().brake); }
    bool reverse() const { return pedalPressed(g().reversebrake); }
    // The tests invoke these events directly, which runs what is bound to them without any
    // simulated touch.
    EventTrigger& events() const { return g().FSlider->object().requireComponent<EventTrigger>(); }
};

TEST_F(LeverTest, LetGoForwardItGlidesBackAFrameAtATimeWithTheBrakeAndEndsAtExactlyNeutral) {
    // Pressed before the value is set, because a released lever at 0.55 would start gliding in the
    // next frame.
    events().pointerDown.invoke();
    g().FSlider->setValue(0.55f);
    frame();
    EXPECT_TRUE(gas());
    events().pointerUp.invoke();
    float before = lever();
    frame();
    EXPECT_NEAR(lever(), before - 0.01f, 1e-5);
    EXPECT_TRUE(brakes());
    EXPECT_TRUE(gas()) << "the accelerator keeps its state during the glide";
    int steps = 1;
    // The bound of 100 lets a lever that never reaches neutral fail the checks below instead of
    // looping forever.
    while (lever() > 0.2f && steps < 100) {
        before = lever();
        frame();
        ++steps;
        // The last step may cover less than 0.01, so the distance is checked only while the lever
        // is still above neutral.
        if (lever() > 0.2f) EXPECT_NEAR(lever(), before - 0.01f, 1e-5) << "step " << steps;
        // The brake is on for the whole glide except the step that lands on neutral, which
        // releases all three pedals.
        EXPECT_TRUE(brakes() || lever() == 0.2f);
    }
    // Exact equality is intended: the snap puts the lever on 0.2 itself, with no rounding left
    // over from the glide.
    EXPECT_EQ(lever(), 0.2f);
    // 35 hundredths, give or take the last one that float rounding leaves above neutral.
    EXPECT_GE(steps, 35);
    EXPECT_LE(steps, 36);
    EXPECT_FALSE(gas());
    EXPECT_FALSE(brakes());
    EXPECT_FALSE(reverse());
}

TEST_F(LeverTest, LetGoInReverseItGlidesUpAndEndsNeutralFacingForward) {
    events().pointerDown.invoke();
    g().FSlider->setValue(0.1f);
    frame();
    EXPECT_TRUE(reverse());
    events().pointerUp.invoke();
    frame();
    EXPECT_TRUE(brakes());
    EXPECT_TRUE(reverse()) << "reverse keeps its state during the glide";
    // The frame after letting go took 0.1 to 0.11; nine more cover the remaining 0.09.
    frames(9);
    EXPECT_EQ(lever(), 0.2f);
    EXPECT_FALSE(gas());
    EXPECT_FALSE(brakes());
    EXPECT_FALSE(reverse());
}

TEST_F(LeverTest, LetGoAtFullThrottleItStaysLatchedUntilMoved) {
    events().drag.invoke();
    g().FSlider->setValue(1.0f);
    events().endDrag.invoke();
    // Ending the drag clears the flag, and the next lever step at 1.0 sets it again. That is why
    // the lever stays up and why pressing is true further down.
    EXPECT_FALSE(g().pressing);
    frames(10);
    EXPECT_EQ(lever(), 1.0f);
    EXPECT_TRUE(g().pressing);
    EXPECT_TRUE(gas());
    EXPECT_FALSE(brakes());
    // The player moves it again: held where it is.
    g().FSlider->setValue(0.7f);
    // No press event is sent for this move. The latch left pressing true, so 0.7 counts as held
    // and does not glide back.
    frames(3);
    EXPECT_FLOAT_EQ(lever(), 0.7f);
}

TEST_F(LeverTest, HeldAtNeutralItHoldsTheVehicleOnEveryStep) {
    events().pointerDown.invoke();
    for (int i = 0; i < 3; ++i) {
        // Runs a lever step directly, so the vehicle's inputs are read before a frame can change
        // them. The frame at the end of each pass lets the vehicle run on, so the next pass shows
        // that the hold is applied again.
        g().Custom();
        const VehicleController& v = *g().carController;
        EXPECT_TRUE(brakes());
        EXPECT_FALSE(gas());
        EXPECT_FALSE(reverse());
        EXPECT_EQ(v.handbrakeInput(), 200.0f);
        EXPECT_EQ(v.direction(), 1);
        EXPECT_EQ(v.engineRPM(), 0.0f);
        EXPECT_EQ(v.throttleInput(), 0.0f);
        frame();
    }
}

TEST_F(LeverTest, HeldInTheDeadBandNoPedalChanges) {
    events().pointerDown.invoke();
    // Puts the gas on first, so that the dead band has a pressed pedal to leave alone.
    g().FSlider->setValue(0.6f);
    frame();
    g().FSlider->setValue(0.22f);
    frames(5);
    EXPECT_FLOAT_EQ(lever(), 0.22f);
    EXPECT_TRUE(gas());
    EXPECT_FALSE(brakes());
}

TEST_F(LeverTest, PauseWhileLetGoPutsItAtNeutralAndTheNextStepReleasesEverything) {
    events().pointerDown.invoke();
    g().FSlider->setValue(0.9f);
    frame();
    events().pointerUp.invoke();
    frame();
    // During the glide the gas is kept and the brake is on, so the step after the pause has two
    // pedals to release.
    ASSERT_TRUE(gas());
    ASSERT_TRUE(brakes());
    g().PauseButton();
    // The pause puts the lever at 0.2; this step then acts as the table's "released at neutral"
    // row and releases all three pedals.
    g().Custom();
    EXPECT_EQ(lever(), 0.2f);
    EXPECT_FALSE(gas());
    EXPECT_FALSE(brakes());
    EXPECT_FALSE(reverse());
}

TEST_F(LeverTest, TheLeverRestsWhileItsCanvasIsHidden) {
    events().pointerDown.invoke();
    g().FSlider->setValue(0.7f);
    frame();
    events().pointerUp.invoke();
    g().RccKaCanvas->setActive(false);
    // Ten frames of glide would have brought the lever from 0.7 to 0.6. It resumes from 0.7 once
    // the canvas is shown again, with no catching up for the hidden time.
    frames(10);
    EXPECT_FLOAT_EQ(lever(), 0.7f);
    g().RccKaCanvas->setActive(true);
    frame();
    EXPECT_NEAR(lever(), 0.69f, 1e-5);
}

// ---- the game canvas's buttons ----

class CanvasTest : public DrivingGame {
protected:
    void SetUp() override { play(kModeCargo, 1, 2); }
};

TEST_F(CanvasTest, TheCameraButtonTurnsTheAlternateCameraOnAndOff) {
    SceneObject& camera = vehicle(2).child(0);
    ASSERT_FALSE(camera.activeSelf());
    // Compared with its state before the first press, so the test does not depend on whether the
    // chase camera starts shown.
    const bool chaseShown = shown(g().rcc_Camera);
    g().ChangeCamera();
    EXPECT_TRUE(camera.activeSelf());
    EXPECT_EQ(logCount("CameraOff"), 0);
    g().ChangeCamera();
    EXPECT_FALSE(camera.activeSelf());
    // The line is logged when the alternate camera goes off, not when it comes on.
    EXPECT_EQ(logCount("CameraOff"), 1);
    EXPECT_EQ(shown(g().rcc_Camera), chaseShown);
}

TEST_F(CanvasTest, TheRadioPanelHidesFourSecondsAfterTheFirstPress) {
    SceneObject& panel = g().radio->child(0);
    g().Radio();
    EXPECT_TRUE(panel.activeSelf());
    run(2.0);
    g().Radio();
    // Now 3.9 s after the first press and 1.9 s after the second; the next 0.2 s crosses the 4 s
    // mark of the first.
    run(1.9);
    EXPECT_TRUE(panel.activeSelf());
    run(0.2);
    EXPECT_FALSE(panel.activeSelf()) << "4 s after the first press, not the second";
    // Runs past 6 s, where a timer from the second press would end, to show that the panel stays
    // hidden.
    run(2.0);
    EXPECT_FALSE(panel.activeSelf());
}

TEST_F(CanvasTest, HornsAndRadioTracksPlayThroughTheSoundManager) {
    SoundManager& sound = *SoundManager::Instance;
    g().PlayHorn2();
    EXPECT_EQ(sound.EffectsSource->clip(), kHorn2);
    EXPECT_TRUE(sound.EffectsSource->isPlaying());
    g().PlayHorn1();
    EXPECT_EQ(sound.EffectsSource->clip(), kHorn1);

    g().Music2();
    EXPECT_EQ(sound.MusicSource->clip(), kRadio2);
    g().Music1();
    EXPECT_EQ(sound.MusicSource->clip(), kRadio1);
    EXPECT_TRUE(sound.MusicSource->isPlaying());
    g().StopMusic();
    // StopMusic pauses the source, so the check is for paused and not merely for silent.
    EXPECT_TRUE(sound.MusicSource->isPaused());
    const auto& lines = logs.lines();
    std::vector<std::string> music;
    // Other log lines are filtered out, so the comparison covers only the order and number of the
    // three music messages.
    for (const std::string& l : lines)
        if (l == "Music 1" || l == "Music 2" || l == "No Music") music.push_back(l);
    EXPECT_EQ(music, (std::vector<std::string>{"Music 2", "Music 1", "No Music"}));
}

TEST_F(CanvasTest, TheWheelDriveToggleSwitchesImagesDriveAndTorquePeak) {
    VehicleController& v = vehicle(2).requireComponent<VehicleController>();
    // An unusual torque, set so that the last check can show that the toggle changes only the
    // speed of the peak and leaves the torque alone.
    v.maxEngineTorque = 900.0f;
    v.maxEngineTorqueAtRPM = 12000.0f;  // a hitched trailer's towing power
    SceneObject& front = g().wheelDriveButton->child(0);
    SceneObject& all = g().wheelDriveButton->child(1);

    g().WheelDriveButton();
    EXPECT_FALSE(front.activeSelf());
    EXPECT_TRUE(all.activeSelf());
    EXPECT_EQ(v.wheelDrive, WheelDrive::All);
    // The toggle writes a fixed speed for each drive and does not bring back the earlier one:
    // 12000 becomes 800 for all wheels, then 1500 for the front.
    EXPECT_EQ(v.maxEngineTorqueAtRPM, 800.0f);

    g().WheelDriveButton();
    EXPECT_TRUE(front.activeSelf());
    EXPECT_FALSE(all.activeSelf());
    EXPECT_EQ(v.wheelDrive, WheelDrive::Front);
    EXPECT_EQ(v.maxEngineTorqueAtRPM, 1500.0f);
    EXPECT_EQ(v.maxEngineTorque, 900.0f);
}

TEST_F(CanvasTest, TheDayNightToggleSwitchesSkySunAndImages) {
    SceneObject& day = g().daynNightButton->child(0);
    SceneObject& night = g().daynNightButton->child(1);
    const Light& sun = g().directionalLight->requireComponent<Light>();
    // The sun and sky are held by reference, so the checks after each press read their current
    // values.
    const RenderSettings& sky = RenderSettings::require(world());
    // The scene starts at night, so the first press has to bring the day.
    ASSERT_TRUE(night.activeSelf());

    g().DaynNightButton();
    EXPECT_TRUE(day.activeSelf());
    EXPECT_FALSE(night.activeSelf());
    EXPECT_EQ(sky.skybox.path, kDaySky);
    EXPECT_FLOAT_EQ(sun.intensity, 1.5f);

    g().DaynNightButton();
    EXPECT_FALSE(day.activeSelf());
    EXPECT_TRUE(night.activeSelf());
    EXPECT_EQ(sky.skybox.path, kNightSky);
    EXPECT_FLOAT_EQ(sun.intensity, 0.5f);
    EXPECT_THAT(errorCodes(), IsEmpty());
}

}  // namespace
}  // namespace furrow::test
