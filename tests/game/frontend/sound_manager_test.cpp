// The sound manager: one registered manager per scene (a second removes its own object), random
// effects drawn from the list within the pitch range, and both sources restarted on every focus
// change, also a paused radio.
#include "game/frontend/sound_manager.h"

#include <gmock/gmock.h>

#include <set>

#include "engine/audio/audio_source.h"
#include "tests/game/game_test_kit.h"

namespace furrow::test {
namespace {

// Clips are told apart by their path, so the random test can count distinct paths.
const AudioClipRef kHorn{"sounds/horn1.wav"};
const AudioClipRef kHorn2{"sounds/horn2.wav"};
const AudioClipRef kRadio{"sounds/radio_music1.wav"};

class SoundManagerTest : public GameTestKit {
protected:
    // An object with an effects source, a music source and a SoundManager wired to both.
    SoundManager& makeManager(const char* name) {
        SceneObject& o = world().createObject(name);
        SceneObject& fx = world().createObject("Effects", &o);
        SceneObject& music = world().createObject("Music", &o);
        auto& effects = fx.addComponent<AudioSource>();
        auto& radio = music.addComponent<AudioSource>();
        // Neither source may start by itself, or a test could not tell whether the manager started
        // it.
        effects.setPlayOnAwake(false);
        radio.setPlayOnAwake(false);
        auto& manager = o.addComponent<SoundManager>();
        manager.EffectsSource = &effects;
        manager.MusicSource = &radio;
        // Waking comes last so that the manager finds both sources already wired when it starts.
        world().wake(o);
        return manager;
    }
};

TEST_F(SoundManagerTest, ASecondManagerRemovesItsOwnObjectAndANewSceneRegistersAgain) {
    SoundManager& first = makeManager("Sound");
    SoundManager& second = makeManager("Sound Copy");
    // Taken before the frame because the reference to the second manager is not usable once its
    // object is destroyed. A handle can still be compared with none then.
    Handle<SceneObject> copy = second.object().handle();
    frames(1);
    EXPECT_EQ(SoundManager::Instance.get(), &first);
    EXPECT_EQ(copy, none) << "the second manager's object should be gone";

    // Destroying the registered manager's object stands in for leaving the scene. The registration
    // must be empty afterwards, or the next manager would be treated as a duplicate and remove
    // itself.
    world().destroy(first.object());
    frames(1);
    EXPECT_EQ(SoundManager::Instance, none);
    SoundManager& next = makeManager("Sound Next Scene");
    EXPECT_EQ(SoundManager::Instance.get(), &next);
}

TEST_F(SoundManagerTest, RandomEffectsComeFromTheListAtAPitchInsideTheRange) {
    SoundManager& manager = makeManager("Sound");
    manager.LowPitchRange = 0.8f;
    manager.HighPitchRange = 1.2f;
    const std::vector<AudioClipRef> clips{kHorn, kHorn2, kRadio};
    std::set<std::string> played;
    // With three clips drawn evenly, the chance that 60 draws miss one of them is about one in ten
    // billion, so the count below is a stable check.
    for (int i = 0; i < 60; ++i) {
        manager.RandomSoundEffect(clips);
        AudioSource& fx = *manager.EffectsSource;
        played.insert(fx.clip().path);
        EXPECT_GE(fx.pitch(), 0.8f);
        EXPECT_LE(fx.pitch(), 1.2f);
        EXPECT_TRUE(fx.isPlaying());
    }
    EXPECT_EQ(played.size(), 3u) << "every clip of the list should come up";

    // A later plain effect keeps the last random pitch.
    float pitch = manager.EffectsSource->pitch();
    // Play does not set the pitch back to 1, so the value from the last random effect remains.
    manager.Play(kHorn);
    EXPECT_EQ(manager.EffectsSource->pitch(), pitch);
}

TEST_F(SoundManagerTest, AnEmptyEffectListIsReportedAndChangesNothing) {
    SoundManager& manager = makeManager("Sound");
    manager.Play(kHorn);
    // Stopped first, so that a playing source at the end could only come from the failed call.
    manager.EffectsSource->stop();
    // The guard catches the error, records its code and returns false, which lets the test go on
    // to inspect the source.
    bool ok = world().guard("test", &manager, [&] { manager.RandomSoundEffect({}); });
    EXPECT_FALSE(ok);
    EXPECT_THAT(errorCodes(), ::testing::ElementsAre(errc::kMissingEntry));
    // The pitch and clip are still those from before, so the empty list is refused before either
    // is touched.
    EXPECT_EQ(manager.EffectsSource->pitch(), 1.0f);
    EXPECT_EQ(manager.EffectsSource->clip(), kHorn);
    EXPECT_FALSE(manager.EffectsSource->isPlaying());
}

TEST_F(SoundManagerTest, EveryFocusChangeRestartsBothSourcesFromTheStart) {
    SoundManager& manager = makeManager("Sound");
    manager.Play(kHorn);
    manager.PlayMusic(kRadio);
    seconds(0.5);
    manager.PauseMusic();
    ASSERT_FALSE(manager.MusicSource->isPlaying());
    // Confirms that the music is well past its start; otherwise the small times expected below
    // would prove nothing.
    ASSERT_GT(manager.MusicSource->time(), 0.3);

    // Focus is lost first and then regained, and both changes must restart the sources. The first
    // round also starts the paused music again.
    for (bool focus : {false, true}) {
        // Lets the playing sources move well beyond 0.05 s before each change, so that a time
        // under that limit shows a real restart.
        seconds(0.25);
        world().setFocus(focus);
        EXPECT_TRUE(manager.MusicSource->isPlaying()) << "focus " << focus;
        EXPECT_TRUE(manager.EffectsSource->isPlaying()) << "focus " << focus;
        EXPECT_LT(manager.MusicSource->time(), 0.05) << "focus " << focus;
        EXPECT_LT(manager.EffectsSource->time(), 0.05) << "focus " << focus;
    }
}

TEST_F(SoundManagerTest, PausedMusicResumesWhereItStoppedAndStopEndsIt) {
    SoundManager& manager = makeManager("Sound");
    manager.PlayMusic(kRadio);
    seconds(0.5);
    manager.PauseMusic();
    // The position is read while paused and compared after another half second. Music that kept
    // running silently would be about 0.5 s further on, far outside the tolerance of 0.02 s.
    double heldAt = manager.MusicSource->time();
    seconds(0.5);
    manager.ResumeMusic();
    EXPECT_TRUE(manager.MusicSource->isPlaying());
    EXPECT_NEAR(manager.MusicSource->time(), heldAt, 0.02);
    manager.StopMusic();
    EXPECT_FALSE(manager.MusicSource->isPlaying());
}

TEST_F(SoundManagerTest, PlayWithNoClipPlaysNothing) {
    SoundManager& manager = makeManager("Sound");
    // An empty clip is accepted quietly by both calls, unlike an empty list of random effects,
    // which is reported as an error.
    manager.Play(AudioClipRef{});
    manager.PlayMusic(AudioClipRef{});
    EXPECT_FALSE(manager.EffectsSource->isPlaying());
    EXPECT_FALSE(manager.MusicSource->isPlaying());
    EXPECT_TRUE(errorCodes().empty());
}

}  // namespace
}  // namespace furrow::test
