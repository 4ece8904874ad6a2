// EngineSound on the test vehicle: the engine loop plays at idle, climbs in pitch and volume with
// the rpm, glides rather than jumps, and falls silent with the vehicle (or holds while game time
// is stopped).
#include "services/vehicle/engine_sound.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_types.h"
#include "tests/services/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

// Runs the test vehicle with an EngineSound beside an AudioSource and compares the source's state
// with the engine's rpm. addSound() puts both components on the vehicle or on a child, and the
// sound finds its vehicle and source by itself. The tests then work the pedals, switch the vehicle
// or spoil the settings, let time pass and read the source.
class EngineSoundTest : public VehicleTest {
protected:
    EngineSoundTest() {
        // Each test builds a new fixture, but the static flag lets the audio types be registered
        // only once per process.
        static bool registered = false;
        if (!registered) registerAudioTypes(registry());
        registered = true;
    }

    // The engine loop on the vehicle's root, or on a child of it.
    EngineSound& addSound(VehicleController& v, bool onChild = false) {
        SceneObject& host = onChild ? world.createObject("Engine", &v.object()) : v.object();
        AudioSource& source = host.addComponent<AudioSource>();
        source.setClip("sounds/engine_loop.wav");
        // With play on awake off, a playing source shows that EngineSound started it.
        source.setPlayOnAwake(false);
        EngineSound& sound = host.addComponent<EngineSound>();
        if (onChild) world.wake(host);
        return sound;
    }
    // No test assigns the source. The first one calls this before any tick, so the sound must have
    // found it by then.
    AudioSource& sourceOf(EngineSound& e) { return *e.source; }
};

TEST_F(EngineSoundTest, IdlesThenClimbsWithTheRpmAndEasesBack) {
    VehicleController& v = makeVehicle();
    EngineSound& e = addSound(v);
    AudioSource& s = sourceOf(e);
    ASSERT_EQ(e.vehicle, Handle<VehicleController>(&v)) << "found on its own object";
    seconds(1);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_TRUE(s.loop());
    EXPECT_NEAR(s.pitch(), e.minPitch, 0.02f) << "idling";
    EXPECT_NEAR(s.volume(), e.minVolume, 0.02f);

    hold(PedalKind::Accelerator);
    float lastPitch = s.pitch();
    // The peak is kept because the pitch follows the rpm down as well as up, and may be lower
    // again by the time of the final check.
    float highest = lastPitch;
    for (int i = 0; i < 20; ++i) {
        tick();
        EXPECT_LT(std::fabs(s.pitch() - lastPitch), 0.2f) << "a glide, tick " << i;
        lastPitch = s.pitch();
        highest = std::max(highest, s.pitch());
    }
    seconds(1);
    // The engine's place between lowest and highest rpm, from 0 to 1. Both targets follow it
    // linearly: a share of 0.5 puts the pitch midway between minPitch and maxPitch. The targets
    // are compared here because the audible pitch glides after them.
    float share = (v.engineRPM() - v.minEngineRPM) / (v.maxEngineRPM - v.minEngineRPM);
    ASSERT_GT(share, 0.2f) << "the engine revved";
    EXPECT_NEAR(e.targetPitch(), e.minPitch + (e.maxPitch - e.minPitch) * share, 1e-3f);
    EXPECT_NEAR(e.targetVolume(), e.minVolume + (e.maxVolume - e.minVolume) * share, 1e-3f);
    EXPECT_GT(std::max(highest, s.pitch()), e.minPitch + 0.2f);
    EXPECT_GT(s.volume(), e.minVolume);

    hold(PedalKind::Accelerator, false);
    hold(PedalKind::Brake);
    seconds(5);
    EXPECT_NEAR(s.pitch(), e.minPitch, 0.02f) << "back to idle once stopped";
}

TEST_F(EngineSoundTest, SilentWhileTheVehicleIsOffAndBackWithIt) {
    VehicleController& v = makeVehicle();
    EngineSound& onChild = addSound(v, true);
    ASSERT_EQ(onChild.vehicle, Handle<VehicleController>(&v)) << "found on the object above";
    AudioSource& s = sourceOf(onChild);
    seconds(0.5);
    ASSERT_TRUE(s.isPlaying());

    struct Row {
        const char* what;
        bool vehicleObjectActive;
        bool controllerEnabled;
        double timeScale;
        bool playing;
        // Separate from playing because stopped game time must leave the source paused, while
        // switching the vehicle off must leave it neither playing nor paused.
        bool paused;
    };
    const Row rows[] = {
        {"running", true, true, 1.0, true, false},
        {"controller off", true, false, 1.0, false, false},
        {"controller back", true, true, 1.0, true, false},
        {"game time stopped", true, true, 0.0, false, true},
        {"game time again", true, true, 1.0, true, false},
        {"vehicle hidden", false, true, 1.0, false, false},
        {"vehicle shown", true, true, 1.0, true, false},
    };
    // The rows share one vehicle and run in order: each interruption is followed by a row that
    // restores everything, so the loop has to start again every time.
    for (const Row& r : rows) {
        v.object().setActive(r.vehicleObjectActive);
        v.setEnabled(r.controllerEnabled);
        world.time().timeScale = r.timeScale;
        seconds(0.2);
        if (r.timeScale == 0.0) tick(5);  // no physics ticks: frames still run
        EXPECT_EQ(s.isPlaying(), r.playing) << r.what;
        EXPECT_EQ(s.isPaused(), r.paused) << r.what;
    }
}

TEST_F(EngineSoundTest, BadRangesAndNoVehicleNeverGiveABadPitch) {
    VehicleController& v = makeVehicle();
    EngineSound& e = addSound(v);
    // The settings are spoiled after the components are set up and before the first tick, so the
    // values must be checked when they are used and not just at the start.
    e.minPitch = std::nanf("");
    e.maxPitch = 9.0f;
    e.maxVolume = -1.0f;
    e.volumeScale = std::nanf("");
    e.response = std::nanf("");
    // Revving moves the engine off idle, so the bad upper ends of the ranges come into play too.
    hold(PedalKind::Accelerator);
    seconds(2);
    AudioSource& s = sourceOf(e);
    EXPECT_TRUE(std::isfinite(s.pitch()));
    EXPECT_GE(s.pitch(), 0.0f);
    EXPECT_LE(s.pitch(), 3.0f);
    EXPECT_TRUE(std::isfinite(s.volume()));

    // An object with no parent and no VehicleController, so the search on itself and above finds
    // nothing. The target then falls back to minPitch.
    SceneObject& loose = world.createObject("Loose");
    AudioSource& alone = loose.addComponent<AudioSource>();
    alone.setClip("sounds/engine_loop.wav");
    alone.setPlayOnAwake(false);
    EngineSound& none = loose.addComponent<EngineSound>();
    world.wake(loose);
    seconds(0.5);
    EXPECT_FALSE(alone.isPlaying()) << "no vehicle to follow: no engine";
    EXPECT_EQ(none.targetPitch(), none.minPitch);
}

}  // namespace
}  // namespace furrow::test
