// The mixer on its own: levels, pitch, loops and one-shots, mixed or advanced silently.
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace furrow {
namespace {

// Fills the clip in memory, so no file or decoder is involved. With one value throughout, the
// output level does not depend on the position being mixed.
std::shared_ptr<const AudioClip> constantClip(double seconds, float value) {
    auto clip = std::make_shared<AudioClip>();
    clip->samples.assign(static_cast<std::size_t>(seconds * kMixRate) * kMixChannels, value);
    return clip;
}

class MixerTest : public ::testing::Test {
protected:
    // Mixes `frames` and returns the left channel's last sample (past the gain ramp).
    float levelAfter(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * kMixChannels, 0.0f);
        mixer.mix(out.data(), frames);
        // Samples are interleaved, so the second to last is the left one of the final frame. This
        // relies on kMixChannels being 2.
        return out[out.size() - 2];
    }

    Mixer mixer;
    // The mixer finds a voice by this key, so each call in a test must pass the same one.
    const std::uint64_t owner = 7;
};

struct Level {
    const char* name;
    // Filled in the order volume, pitch, loop, mute.
    VoiceSettings settings;
    float master;
    float expected;  // of a constant 0.5 clip
};

class MixerLevelTest : public MixerTest, public ::testing::WithParamInterface<Level> {};

TEST_P(MixerLevelTest, VolumeMuteAndMasterScaleTheOutput) {
    const Level& l = GetParam();
    mixer.setClip(owner, constantClip(1.0, 0.5f));
    mixer.apply(owner, l.settings);
    mixer.setMasterVolume(l.master);
    mixer.play(owner);
    levelAfter(256);  // the first block ramps in from silence
    EXPECT_NEAR(levelAfter(256), l.expected, 1e-5);
}

// The expected level is 0.5 times the clamped volume times the master: "half" gives 0.5 * 0.5 =
// 0.25, and "clamped" treats 4 as 1. The lambda puts the names into the test names, where
// GoogleTest accepts no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Levels, MixerLevelTest,
                         ::testing::Values(Level{"full", {1.0f, 1.0f, false, false}, 1.0f, 0.5f},
                                           Level{"half", {0.5f, 1.0f, false, false}, 1.0f, 0.25f},
                                           Level{"muted", {1.0f, 1.0f, false, true}, 1.0f, 0.0f},
                                           Level{"silent", {0.0f, 1.0f, false, false}, 1.0f, 0.0f},
                                           Level{"master", {1.0f, 1.0f, false, false}, 0.5f, 0.25f},
                                           Level{
                                               "clamped", {4.0f, 1.0f, false, false}, 1.0f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixerTest, APitchOfTwoEndsTheClipInHalfTheTimeWhenMixed) {
    mixer.setClip(owner, constantClip(0.1, 0.5f));  // 4410 frames
    mixer.apply(owner, {1.0f, 2.0f, false, false});
    mixer.play(owner);
    std::vector<float> out(4000 * kMixChannels, 0.0f);
    // At pitch 2 these 2200 output frames use 4400 of the clip's 4410, so it is still playing. Ten
    // more would need 4420 and run past the end.
    mixer.mix(out.data(), 2200);
    EXPECT_TRUE(mixer.state(owner).playing);
    mixer.mix(out.data(), 10);
    EXPECT_FALSE(mixer.state(owner).playing);
}

TEST_F(MixerTest, AdvancingWrapsALoopAndEndsAOneShotClip) {
    auto clip = constantClip(1.0, 0.5f);
    mixer.setClip(owner, clip);
    mixer.apply(owner, {1.0f, 1.0f, true, false});
    mixer.play(owner);
    // Wraps twice within a single step: 2.25 s of a one-second loop leaves 0.25 s.
    mixer.advance(2.25);
    EXPECT_TRUE(mixer.state(owner).playing);
    EXPECT_NEAR(mixer.state(owner).timeSeconds, 0.25, 1e-9);

    // Changes the settings of the running voice without restarting it. From 0.25 s, 0.74 more
    // reaches 0.99 and still plays; the last 0.01 reaches the end, which also resets the position
    // to zero.
    mixer.apply(owner, {1.0f, 1.0f, false, false});
    mixer.advance(0.74);
    EXPECT_TRUE(mixer.state(owner).playing);
    mixer.advance(0.01);
    EXPECT_FALSE(mixer.state(owner).playing);
    EXPECT_EQ(mixer.state(owner).timeSeconds, 0.0);
}

TEST_F(MixerTest, PausedVoicesHoldTheirPlaceAndMakeNoSound) {
    mixer.setClip(owner, constantClip(1.0, 0.5f));
    mixer.play(owner);
    mixer.advance(0.3);
    mixer.setPaused(owner, true);
    mixer.advance(0.5);
    EXPECT_NEAR(mixer.state(owner).timeSeconds, 0.3, 1e-9);
    // Exactly zero, so nothing of the paused voice may leak into the mix. The pause holds it at
    // 0.3 s through the 0.5 s advance, and the later 0.2 s brings it to 0.5.
    EXPECT_EQ(levelAfter(64), 0.0f);
    mixer.setPaused(owner, false);
    mixer.advance(0.2);
    EXPECT_NEAR(mixer.state(owner).timeSeconds, 0.5, 1e-9);
}

TEST_F(MixerTest, OneShotsPlayBesideTheMainVoiceUntilTheyEndOrStop) {
    mixer.setClip(owner, constantClip(1.0, 0.25f));
    mixer.play(owner);
    // The clip's 0.5 times the one-shot volume of 0.5 gives 0.25, which adds to the 0.25 of the
    // main voice.
    mixer.playOneShot(owner, constantClip(0.5, 0.5f), {1.0f, 1.0f, true, false}, 0.5f);
    levelAfter(256);
    EXPECT_NEAR(levelAfter(256), 0.25f + 0.25f, 1e-5);
    EXPECT_EQ(mixer.audibleVoiceCount(), 2);

    // With the 512 frames already mixed, this carries the one-shot past its 0.5 s, while the
    // one-second main clip is only about half done.
    mixer.advance(0.5);  // the one-shot never loops, whatever its owner does
    EXPECT_EQ(mixer.audibleVoiceCount(), 1);

    mixer.playOneShot(owner, constantClip(0.5, 0.5f), {}, 1.0f);
    // Stopping the owner ends its one-shots as well as its main voice.
    mixer.stop(owner);
    EXPECT_EQ(mixer.audibleVoiceCount(), 0);
}

TEST_F(MixerTest, PlayWithoutAClipOrWithAnEmptyClipPlaysNothing) {
    mixer.play(owner);
    EXPECT_FALSE(mixer.state(owner).playing);
    mixer.setClip(owner, std::make_shared<AudioClip>());
    // Looping is the hard case for a clip without samples: its length is zero, so wrapping could
    // not make progress. The voice must count as not playing.
    mixer.apply(owner, {1.0f, 1.0f, true, false});
    mixer.play(owner);
    mixer.advance(1.0);
    EXPECT_FALSE(mixer.state(owner).playing);
}

}  // namespace
}  // namespace furrow
