// Particles: emission over time, lifetimes, stopping, one-time runs, and their own random stream.
#include "engine/render/particle_system.h"

#include <gtest/gtest.h>

#include "engine/core/registry.h"
#include "tests/engine/render/render_test_support.h"

namespace furrow {
namespace {

// The world moves on in steps of 0.01 s, so counts taken after a run can be one off where an
// emission falls on a step's edge.
class ParticleTest : public test::RenderWorldTest {
protected:
    // The fields are set before wake(), so the system starts with them. With 20 particles a second
    // living 1 s each, the count settles at 20 × 1 = 20.
    ParticleSystem& makeStars(bool playOnAwake = true) {
        SceneObject& o = world.createObject("Stars");
        auto& p = o.addComponent<ParticleSystem>();
        p.playOnAwake = playOnAwake;
        p.emissionRate = 20;
        p.startLifetime = 1.0f;
        p.startSpeed = 2.0f;
        p.seed = 7;
        world.wake(o);
        return p;
    }
    void seconds(double s) {
        // Adding 0.5 rounds to the nearest step; without it, a product just under a whole number
        // would lose one. 0.5 s gives 50 steps.
        for (int i = 0; i < static_cast<int>(s * 100 + 0.5); ++i) world.step(0.01);
    }
};

TEST_F(ParticleTest, EmitsAtItsRateAndParticlesLiveTheirLifetime) {
    ParticleSystem& p = makeStars();
    EXPECT_TRUE(p.isPlaying());
    seconds(0.5);
    EXPECT_NEAR(p.particleCount(), 10, 1);
    seconds(1.5);
    EXPECT_NEAR(p.particleCount(), 20, 1);  // a second's worth: older ones are gone
    for (const Particle& q : p.particles()) {
        EXPECT_LT(q.age, q.lifetime);
        // Moving up and away within the cone around the object's up axis.
        EXPECT_GT(q.velocity.y, 0.0f);
        // Directions vary within the cone, but the length of each velocity stays at startSpeed.
        EXPECT_NEAR(glm::length(q.velocity), 2.0f, 1e-4);
    }
}

TEST_F(ParticleTest, ColourAndSizeFollowTheParticlesAge) {
    ParticleSystem& p = makeStars();
    p.startColor = {1, 1, 0, 1};
    p.endColor = {1, 0, 0, 0};
    p.endSize = 1.25f;
    p.clear();
    p.simulate(0.1f);
    // About 20 × 0.1 = 2 particles exist by now. Stopping keeps new ones out, so the next half
    // second just ages them.
    p.stop();
    p.simulate(0.5f);
    ASSERT_GT(p.particleCount(), 0);
    const Particle& q = p.particles()[0];
    float k = q.age / q.lifetime;
    EXPECT_NEAR(q.color.y, 1.0f - k, 1e-5);
    EXPECT_NEAR(q.color.w, 1.0f - k, 1e-5);
    // The start size is left at its default. Size runs from 0.25 to 1.25, a span of 1, so k = 0.5
    // gives 0.75.
    EXPECT_NEAR(q.size, 0.25f + k, 1e-5);
}

TEST_F(ParticleTest, StopEndsEmissionAndTheRestDieOut) {
    ParticleSystem& p = makeStars();
    seconds(0.5);
    callOperation(p, "Stop");
    EXPECT_FALSE(p.isPlaying());
    int left = p.particleCount();
    EXPECT_GT(left, 0);
    seconds(0.7);  // the oldest, half a second old at the stop, are gone
    EXPECT_LT(p.particleCount(), left);
    EXPECT_GT(p.particleCount(), 0);
    // 1.2 s after the stop, even the youngest has outlived its 1 s.
    seconds(0.5);
    EXPECT_EQ(p.particleCount(), 0);
}

TEST_F(ParticleTest, AOneTimeRunEndsAfterItsDurationOnceItsParticlesAreGone) {
    ParticleSystem& p = makeStars();
    p.looping = false;
    p.duration = 0.5f;
    p.burstCount = 30;
    // Waking already started the system with the old settings; playing again applies the burst.
    p.play();
    seconds(0.02);
    EXPECT_GE(p.particleCount(), 30);
    seconds(0.6);
    EXPECT_FALSE(p.isEmitting());
    // Emission ended at 0.5 s, but the burst is about 0.62 s old and still alive.
    EXPECT_TRUE(p.isPlaying());
    seconds(1.0);
    EXPECT_EQ(p.particleCount(), 0);
    EXPECT_FALSE(p.isPlaying());
}

TEST_F(ParticleTest, ShowingTheObjectPlaysFromEmptyAndTheCapHolds) {
    ParticleSystem& p = makeStars();
    p.maxParticles = 5;
    seconds(1.0);
    // Uncapped, about 20 would be alive.
    EXPECT_EQ(p.particleCount(), 5);
    p.object().setActive(false);
    seconds(1.0);
    EXPECT_EQ(p.particleCount(), 5);  // an inactive object's particles stand still
    p.object().setActive(true);
    EXPECT_EQ(p.particleCount(), 0);
    EXPECT_TRUE(p.isPlaying());

    ParticleSystem& idle = makeStars(false);
    seconds(0.5);
    EXPECT_FALSE(idle.isPlaying());
    EXPECT_EQ(idle.particleCount(), 0);
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameParticlesAndTheGamesDrawsAreUntouched) {
    ParticleSystem& a = makeStars();
    ParticleSystem& b = makeStars();
    // A copy of the world's generator. Had the particles drawn from the original, its next value
    // would differ from the copy's.
    Random reference(world.random());
    seconds(0.5);
    ASSERT_EQ(a.particleCount(), b.particleCount());
    for (int i = 0; i < a.particleCount(); ++i)
        EXPECT_EQ(a.particles()[static_cast<std::size_t>(i)].velocity,
                  b.particles()[static_cast<std::size_t>(i)].velocity);
    EXPECT_EQ(world.random().next(), reference.next());
}

}  // namespace
}  // namespace furrow
