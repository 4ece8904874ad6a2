// AudioSource in a World: what the game sees of playback as frames pass, headless, and the shared
// audio device under SDL's dummy driver.
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_types.h"
#include "engine/core/core_types.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "tests/engine/audio/audio_test_files.h"

namespace furrow {

// Has to stay in furrow itself and not in the unnamed namespace below: GoogleTest finds PrintTo by
// the namespace of its argument. With it, a failed EXPECT_EQ on two Values prints their describe()
// text.
void PrintTo(const Value& v, std::ostream* os) {
    *os << v.describe();
}

namespace {

// Sixty steps make one second of world time, so the tests turn seconds into frame counts: 0.5 s is
// 30 frames. The step has no exact binary form, hence the EXPECT_NEAR on times that build up over
// frames.
constexpr double kFrame = 1.0 / 60.0;

class AudioSourceTest : public ::testing::Test {
protected:
    // Runs before each test, so both register functions get called again and again in one process
    // and must accept that. The files exist and the AudioSystem knows their folder before a test
    // can name a clip.
    void SetUp() override {
        registerCoreTypes(registry());
        registerAudioTypes(registry());
        dir.write("sounds/one_second.wav", test::toneWav(1.0));
        dir.write("sounds/short.wav", test::toneWav(0.2));  // 12 frames
        dir.write("sounds/broken.wav", "RIFF but not really");
        world.service<AudioSystem>().setAssetsDir(dir.str());
    }

    // A woken object with a source of `clip` that does not play on its own.
    AudioSource& makeSource(const std::string& clip = "sounds/one_second.wav") {
        SceneObject& o = world.createObject("Speaker");
        auto& s = o.addComponent<AudioSource>();
        // Must come before wake(): a source left at its default starts playing as soon as its
        // object wakes, as the play-on-awake test below shows.
        s.setPlayOnAwake(false);
        s.setClip(clip);
        world.wake(o);
        return s;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(kFrame);
    }

    // Declared before world, so it is destroyed after it and the sound files outlive everything in
    // the World that may use them.
    test::AudioTempDir dir;
    World world;
};

// The position counts playing time alone: 30 frames give 0.5 s, the 30 paused frames add nothing,
// and 15 more bring it to 0.75 s.
TEST_F(AudioSourceTest, PlayPauseResumeAndStopAsFramesPass) {
    AudioSource& s = makeSource();
    s.play();
    frames(30);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.5, 1e-6);

    s.pause();
    frames(30);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    EXPECT_NEAR(s.time(), 0.5, 1e-6);

    s.unPause();
    frames(15);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.75, 1e-6);

    // Stopping takes effect within the call, before another frame. The position is set back, not
    // computed, so the comparison with 0.0 can be exact. The five frames afterwards show that
    // stepping does not revive the source.
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0);
    frames(5);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, AClipEndsOnTimeAndALoopWraps) {
    AudioSource& once = makeSource();
    AudioSource& looped = makeSource();
    looped.setLoop(true);
    once.play();
    looped.play();
    // 59 frames are about 0.983 s, just short of the end; the 60th completes the second. After 90
    // frames in all the looped source has played 1.5 s and wrapped once, to 0.5 s.
    frames(59);
    EXPECT_TRUE(once.isPlaying());
    frames(1);
    EXPECT_FALSE(once.isPlaying());
    frames(30);
    EXPECT_TRUE(looped.isPlaying());
    EXPECT_NEAR(looped.time(), 0.5, 1e-6);
}

struct PitchCase {
    float pitch;
    int framesPlaying;  // of a one-second clip at 60 frames a second
};

// AudioSourceTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class AudioPitchTest : public AudioSourceTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(AudioPitchTest, PitchChangesHowLongTheClipPlays) {
    AudioSource& s = makeSource();
    s.setPitch(GetParam().pitch);
    s.play();
    // Checks both sides of the end, so a clip that stops one frame early or late fails. At pitch
    // 2, 29 frames must still play and the 30th must end it.
    frames(GetParam().framesPlaying - 1);
    EXPECT_TRUE(s.isPlaying());
    frames(1);
    EXPECT_FALSE(s.isPlaying());
}

// Each count is 60 divided by the pitch in effect. Without the clamp, pitch 9 would end the clip
// within 7 frames and fail the check after 19.
INSTANTIATE_TEST_SUITE_P(Pitches, AudioPitchTest,
                         ::testing::Values(PitchCase{1.0f, 60}, PitchCase{2.0f, 30},
                                           PitchCase{0.5f, 120}, PitchCase{3.0f, 20},
                                           PitchCase{9.0f, 20}));  // clamped to 3

TEST_F(AudioSourceTest, GameTimeScaleDoesNotStopSound) {
    AudioSource& s = makeSource("sounds/short.wav");
    s.play();
    // Frozen game time must not hold the sound back: the source moves on by the unscaled step, so
    // 12 frames still use up the 0.2 s clip.
    world.setTimeScale(0.0);
    frames(12);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsFromTheStartEvenWhenPaused) {
    AudioSource& s = makeSource();
    s.play();
    frames(30);
    s.pause();
    // Unlike unPause(), which would go on from 0.5 s, play() on a paused source begins again at
    // zero, and does so before the next frame.
    s.play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0);
}

TEST_F(AudioSourceTest, VolumeAndPitchReportTheirClampedValues) {
    AudioSource& s = makeSource();
    s.setVolume(1.7f);
    EXPECT_EQ(s.volume(), 1.0f);
    s.setVolume(-2.0f);
    EXPECT_EQ(s.volume(), 0.0f);
    // Pitch has zero as its lower bound, so a negative value does not mean playing backwards.
    s.setPitch(-1.0f);
    EXPECT_EQ(s.pitch(), 0.0f);
    // The registry must report the clamped volume too, not the -2 that was passed in.
    EXPECT_EQ(readMember(s, "volume"), Value(0.0));
}

TEST_F(AudioSourceTest, VolumeAndMuteReachTheMixer) {
    AudioSource& s = makeSource();
    Mixer& mixer = world.service<AudioSystem>().mixer();
    s.play();
    // No frame has passed yet: play() and setMute() reach the mixer within the call.
    EXPECT_EQ(mixer.audibleVoiceCount(), 1);
    s.setMute(true);
    EXPECT_EQ(mixer.audibleVoiceCount(), 0);
    EXPECT_TRUE(s.isPlaying());  // a muted source goes on playing, unheard
    s.setMute(false);
    writeMember(s, "volume", Value(0.0));  // a field write reaches the mixer on the next frame
    frames(1);
    EXPECT_EQ(mixer.audibleVoiceCount(), 0);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsOnEnableAndDeactivationStops) {
    SceneObject& o = world.createObject("Music");
    // Built by hand because makeSource() turns play-on-awake off, which is the very setting under
    // test.
    auto& s = o.addComponent<AudioSource>();
    s.setClip("sounds/one_second.wav");
    s.setLoop(true);
    world.wake(o);
    EXPECT_TRUE(s.isPlaying());
    o.setActive(false);
    EXPECT_FALSE(s.isPlaying());
    // Enabling again starts the clip afresh. It does not resume where deactivation cut it off, so
    // the position is exactly zero.
    o.setActive(true);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0);
}

TEST_F(AudioSourceTest, NoClipOrABrokenClipPlaysNothingAndIsNoError) {
    AudioSource& none = makeSource("");
    none.play();
    EXPECT_FALSE(none.isPlaying());

    // Created after the first half, so the one line counted below belongs to the broken clip.
    LogCapture log;
    AudioSource& broken = makeSource("sounds/broken.wav");
    broken.play();
    frames(2);
    EXPECT_FALSE(broken.isPlaying());
    // One line after a play and two frames means the failure is not logged anew each frame. ASSERT
    // ends the test here if the count is wrong, before lines()[0] could read from an empty list.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("assets/sounds/broken.wav"), std::string::npos);
    EXPECT_TRUE(world.caughtErrors().empty());
}

// Goes through the names in the registry instead of the C++ methods, so renaming a registered
// member breaks this test even if the class still compiles.
TEST_F(AudioSourceTest, ScenariosReadAndDriveItThroughTheRegistry) {
    AudioSource& s = makeSource();
    callOperation(s, "Play");
    EXPECT_EQ(readMember(s, "isPlaying"), Value(true));
    EXPECT_EQ(readMember(s, "clip"), Value("sounds/one_second.wav"));
    callOperation(s, "Pause");
    EXPECT_EQ(readMember(s, "isPlaying"), Value(false));
    callOperation(s, "UnPause");
    EXPECT_EQ(readMember(s, "isPlaying"), Value(true));

    writeMember(s, "clip", Value("sounds/short.wav"));  // a new clip stops the old one
    frames(1);
    EXPECT_EQ(readMember(s, "isPlaying"), Value(false));
    callOperation(s, "Play");
    // The new clip lasts 12 frames (0.2 s): it still plays after 11 and has ended after one more.
    // This proves that the written clip is the one being played.
    frames(11);
    EXPECT_EQ(readMember(s, "isPlaying"), Value(true));
    frames(1);
    EXPECT_EQ(readMember(s, "isPlaying"), Value(false));
    // Stopping a source that has already ended just has to go through; no check follows.
    callOperation(s, "Stop");
}

TEST_F(AudioSourceTest, OneShotsLayerOverTheClipAndLeaveIsPlayingAlone) {
    AudioSource& s = makeSource();
    Mixer& mixer = world.service<AudioSystem>().mixer();
    s.playOneShot({"sounds/short.wav"}, 0.5f);
    // By name the operation takes the clip as a plain string and no volume. The count of 2 below
    // is these two one-shots, since the source's own clip was not started.
    callOperation(s, "PlayOneShot", Value("sounds/short.wav"));
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(mixer.audibleVoiceCount(), 2);
    frames(12);
    EXPECT_EQ(mixer.audibleVoiceCount(), 0);
}

TEST_F(AudioSourceTest, DestroyingTheObjectSilencesIt) {
    AudioSource& s = makeSource();
    s.play();
    s.playOneShot({"sounds/short.wav"});
    world.destroy(s.object());
    // The clip would have had 59 frames left and the one-shot 11, so silence after one frame comes
    // from the destruction and not from the clips running out.
    frames(1);
    EXPECT_EQ(world.service<AudioSystem>().mixer().audibleVoiceCount(), 0);
}

// The shared device, opened through SDL's dummy driver as in CI: positions then follow the
// device's clock, not the frames.
class AudioDeviceTest : public AudioSourceTest {
protected:
    // The driver is chosen before any test opens the device, because SDL reads this variable when
    // its audio starts. The earlier value is kept so that TearDown can put it back for later tests
    // in the process.
    void SetUp() override {
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        saved_ = driver ? driver : "";
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        AudioSourceTest::SetUp();
    }
    // GoogleTest runs this even when an ASSERT has cut the test short, so the shared device does
    // not stay open for the next one. closeDevice() may therefore come a second time, or after an
    // open that failed.
    void TearDown() override {
        world.service<AudioSystem>().closeDevice();
        if (saved_.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
    }
    // Waits (real time) until pred holds, up to a few seconds.
    template <class F>
    bool waitFor(F pred) {
        // A steady clock keeps the deadline right if the system time is changed. The limit turns a
        // stalled device into a failed check instead of a hang.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::string saved_;
};

TEST_F(AudioDeviceTest, TheDummyDriverOpensAndItsClockEndsTheClip) {
    AudioSystem& audio = world.service<AudioSystem>();
    ASSERT_TRUE(audio.openDevice());
    EXPECT_TRUE(audio.usingDevice());
    EXPECT_EQ(audio_device::driverName(), "dummy");

    AudioSource& s = makeSource("sounds/short.wav");
    s.play();
    frames(600);  // ten seconds of frames in no time: the device's clock decides, not these
    // Holds as long as the 600 steps take less than the clip's 0.2 s of real time.
    EXPECT_TRUE(s.isPlaying());
    EXPECT_TRUE(waitFor([&] { return audio_device::framesMixed() > 0; }));
    // The world is not stepped while waiting, so the end of the clip must show in isPlaying()
    // without a frame.
    EXPECT_TRUE(waitFor([&] { return !s.isPlaying(); }));
}

TEST_F(AudioDeviceTest, WorldsShareTheDeviceAndTheLastOneClosesIt) {
    World other;
    ASSERT_TRUE(world.service<AudioSystem>().openDevice());
    ASSERT_TRUE(other.service<AudioSystem>().openDevice());
    // Closing gives up this world's use of the device; it stays open until the other user closes
    // as well.
    other.service<AudioSystem>().closeDevice();
    EXPECT_TRUE(audio_device::isOpen());
    world.service<AudioSystem>().closeDevice();
    EXPECT_FALSE(audio_device::isOpen());
}

TEST_F(AudioDeviceTest, NoDeviceFallsBackToSilenceWithOneLine) {
    // Replaces the dummy driver that SetUp chose, before either world tries to open. TearDown
    // still restores the value saved earlier.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    AudioSystem& audio = world.service<AudioSystem>();
    World other;
    EXPECT_FALSE(audio.openDevice());
    EXPECT_FALSE(other.service<AudioSystem>().openDevice());
    EXPECT_FALSE(audio.usingDevice());
    EXPECT_LE(log.lines().size(), 1u);

    AudioSource& s = makeSource("sounds/short.wav");
    s.play();
    // Without a device the frames drive playback again, so the 0.2 s clip ends after 12 of them,
    // unheard but on time.
    frames(12);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(world.caughtErrors().empty());
}

}  // namespace
}  // namespace furrow
