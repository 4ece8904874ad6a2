#pragma once
// ParticleSystem: a simple CPU particle emitter for effects (celebration stars, dust). Particles
// leave the object's position in a cone around its up axis, live in world space, fade from
// startColor to endColor and fall with gravity; the renderer draws them as camera-facing squares.
// Simulated every frame tick with scaled game time; the random stream is its own (seeded), so
// effects never disturb the game's random draws.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "engine/render/material.h"

namespace furrow {

struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec4 color{1.0f};
    float size = 0.0f;
    float age = 0.0f;  // seconds since it was emitted
    float lifetime = 1.0f;
};

class ParticleSystem final : public Component {
public:
    // ---- serialized fields ----
    bool playOnAwake = true;  // plays (from empty) whenever the object becomes active
    bool looping = true;
    float duration = 5.0f;       // seconds of one emission cycle
    float emissionRate = 10.0f;  // particles per second
    int burstCount = 0;          // particles emitted at once at the start of each cycle
    float startLifetime = 2.0f;
    float startSpeed = 3.0f;
    float startSize = 0.25f;
    float endSize = 0.25f;
    glm::vec4 startColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float gravityModifier = 0.0f;  // times 9.81 m/s² downwards
    float coneAngle = 25.0f;       // half angle in degrees around the object's up axis
    float radius = 0.0f;           // particles start within this sphere
    int maxParticles = 500;
    int seed = 0;  // 0 = from the component's id
    MaterialRef material;

    // Starts emitting (from the start of a cycle); particles already alive go on.
    void play();
    // Stops emitting; live particles finish their lives unless `clear`.
    void stop(bool clear = false);
    void clear() { particles_.clear(); }
    // Between play() and stop(), or the end of a one-time cycle once its last particle is gone.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && (looping || cycleTime_ < duration); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances the simulation by dt seconds (the frame tick does this with scaled game time).
    void simulate(float dt);

    void onEnable() override;
    void update() override;

    static void bind(TypeBuilder<ParticleSystem>& type);

private:
    float random01();
    void emit(int count);

    std::vector<Particle> particles_;
    bool playing_ = false;
    float cycleTime_ = 0.0f;
    float owed_ = 0.0f;  // fractional particles carried to the next step
    bool burstDone_ = false;
    std::uint32_t rng_ = 0;
};

}  // namespace furrow
