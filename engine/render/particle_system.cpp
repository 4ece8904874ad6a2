// The particle simulation.
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

void ParticleSystem::bind(TypeBuilder<ParticleSystem>& type) {
    type FURROW_FIELDS(ParticleSystem, playOnAwake, looping, duration, emissionRate, burstCount,
                       startLifetime, startSpeed, startSize, endSize, startColor, endColor,
                       gravityModifier, coneAngle, radius, maxParticles, seed, material);
    // Every particle is simulated and drawn each frame: counts past these are not effects.
    type.range("burstCount", 0, 10000)
        .range("maxParticles", 0, 10000)
        .range("emissionRate", 0, 10000);
    type.property("isPlaying", [](const ParticleSystem& p) { return p.isPlaying(); })
        .property("isEmitting", [](const ParticleSystem& p) { return p.isEmitting(); })
        .property("particleCount", [](const ParticleSystem& p) { return p.particleCount(); })
        .op("Play", &ParticleSystem::play)
        .op("Clear", &ParticleSystem::clear);
    // Stop takes no argument in scenes: emitting stops and live particles finish their lives.
    type.info().operations.push_back({"Stop", Kind::None, [](Component& c, const Value&) {
                                          static_cast<ParticleSystem&>(c).stop();
                                      }});
}

namespace {
constexpr float kGravity = 9.81f;
constexpr float kPi = 3.14159265358979f;
constexpr int kMaxStepEmits = 10000;  // a huge dt never stalls a frame
}  // namespace

// Draws from [0, 1). The state is seeded on the first draw and play() leaves it alone, so a replay
// goes on with the stream instead of repeating it.
float ParticleSystem::random01() {
    if (rng_ == 0) {
        std::uint64_t s = seed != 0 ? static_cast<std::uint64_t>(seed) : id();
        // Xorshift can never leave a zero state, so the low bit is forced on; rng_ == 0 can then
        // only mean not seeded yet.
        rng_ = static_cast<std::uint32_t>(s * 2654435761u) | 1u;
    }
    // xorshift32
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and rounding
    // never gives 1.
    return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void ParticleSystem::play() {
    playing_ = true;
    cycleTime_ = 0.0f;
    owed_ = 0.0f;
    burstDone_ = false;
}

void ParticleSystem::stop(bool clearParticles) {
    playing_ = false;
    if (clearParticles) particles_.clear();
}

void ParticleSystem::onEnable() {
    if (!playOnAwake) return;
    particles_.clear();
    play();
}

void ParticleSystem::update() {
    simulate(static_cast<float>(world().time().deltaTime));
}

void ParticleSystem::emit(int count) {
    const Transform& t = transform();
    glm::vec3 origin = t.position();
    glm::vec3 up = t.up(), right = t.right(), forward = t.forward();
    float maxAngle = std::clamp(coneAngle, 0.0f, 180.0f) * kPi / 180.0f;
    // Lowering maxParticles below the live count makes room negative; the loop then runs zero
    // times and no live particle is removed.
    int room = std::max(0, maxParticles) - static_cast<int>(particles_.size());
    count = std::min(count, room);
    for (int i = 0; i < count; ++i) {
        // A direction uniformly over the cone's cap.
        float cosMax = std::cos(maxAngle);
        // Equal steps of the cosine cover equal areas of a sphere, so drawing cosA evenly between
        // cosMax and 1 avoids crowding at the axis. At 180 degrees cosMax is -1 and the cone
        // becomes the whole sphere.
        float cosA = 1.0f - random01() * (1.0f - cosMax);
        float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
        float turn = 2.0f * kPi * random01();
        glm::vec3 dir = up * cosA + (right * std::cos(turn) + forward * std::sin(turn)) * sinA;
        Particle p;
        p.position = origin + dir * (radius * random01());
        p.velocity = dir * startSpeed;
        p.color = startColor;
        p.size = startSize;
        p.lifetime = std::max(startLifetime, 1e-3f);
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    // Written as a negation so that NaN is refused along with zero and negative steps.
    if (!(dt > 0.0f)) return;
    glm::vec3 fall(0.0f, -kGravity * gravityModifier, 0.0f);
    // Live particles move before anything is emitted, so new ones are first seen at age 0 and at
    // their starting point.
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += fall * dt;
        p.position += p.velocity * dt;
        float k = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        p.color = startColor + (endColor - startColor) * k;
        p.size = startSize + (endSize - startSize) * k;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!playing_) return;
    if (!burstDone_) {
        emit(burstCount);
        burstDone_ = true;
    }
    float cycle = std::max(duration, 1e-3f);
    // A one-time system emits only for the part of the step inside its cycle: with duration 5,
    // cycleTime_ 4.9 and dt 0.25 that is 0.1 seconds.
    float emitting = looping ? dt : std::clamp(cycle - cycleTime_, 0.0f, dt);
    // At 10 per second and dt 0.016 each step owes 0.16; the seventh reaches 1.12, emits one
    // particle and carries 0.12.
    owed_ += std::max(0.0f, emissionRate) * emitting;
    int due = static_cast<int>(std::min(owed_, static_cast<float>(kMaxStepEmits)));
    owed_ -= static_cast<float>(due);
    if (owed_ >= 1.0f) owed_ = 0.0f;  // what the per-step cap held back is dropped, not saved up
    emit(due);
    cycleTime_ += dt;
    if (looping && cycleTime_ >= cycle) {
        // The remainder keeps cycles in step with time. A step spanning several cycles still
        // rearms a single burst: cycle 5 and cycleTime_ 12 leave 2, and one burst for the next
        // step.
        cycleTime_ = std::fmod(cycleTime_, cycle);
        burstDone_ = false;
    }
    if (!looping && cycleTime_ >= cycle && particles_.empty()) playing_ = false;
}

}  // namespace furrow
