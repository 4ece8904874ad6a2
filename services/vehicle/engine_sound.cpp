// EngineSound: pitch and volume of an engine loop from the vehicle's rpm.
#include "services/vehicle/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/vehicle/drivetrain.h"
#include "services/vehicle/vehicle_controller.h"
#include "services/vehicle/vehicle_math.h"

namespace furrow {

// Turns the vehicle's engine speed into the playback pitch and volume of a looping source.
// rpmShare() reduces the rpm to 0..1, targetPitch() and targetVolume() spread that over their
// ranges, and update() eases towards them before starting or resuming the source. pitch_, volume_
// and eased_ carry the easing from one update to the next; silence() and onEnable() clear eased_,
// so a sound that starts again begins at its target.
void EngineSound::bind(TypeBuilder<EngineSound>& type) {
    type FURROW_FIELDS(EngineSound, vehicle, source, minPitch, maxPitch, minVolume, maxVolume,
                       volumeScale, response)
        .property("targetPitch", [](const EngineSound& e) { return e.targetPitch(); })
        .property("targetVolume", [](const EngineSound& e) { return e.targetVolume(); })
        .property("isRunning", [](const EngineSound& e) { return e.isRunning(); });
}

float EngineSound::rpmShare() const {
    VehicleController* v = vehicle.get();
    if (!v) return 0.0f;
    EngineCurve curve = v->engineCurve();
    float span = curve.maxRpm - curve.minRpm;
    // Written as a negated test so that a NaN span also returns 0 and never reaches the division.
    if (!(span > 0.0f)) return 0.0f;
    return std::clamp((finiteOr(v->engineRPM(), curve.minRpm) - curve.minRpm) / span, 0.0f, 1.0f);
}

float EngineSound::targetPitch() const {
    float lo = std::clamp(finiteOr(minPitch, 1.0f), 0.0f, 3.0f);
    float hi = std::clamp(finiteOr(maxPitch, lo), 0.0f, 3.0f);
    // With the default 0.9 and 2.0, a share of 0.5 gives 0.9 + 1.1 * 0.5 = 1.45.
    return lo + (hi - lo) * rpmShare();
}

float EngineSound::targetVolume() const {
    float lo = std::clamp(finiteOr(minVolume, 0.0f), 0.0f, 1.0f);
    float hi = std::clamp(finiteOr(maxVolume, lo), 0.0f, 1.0f);
    float scale = std::clamp(finiteOr(volumeScale, 1.0f), 0.0f, 1.0f);
    return (lo + (hi - lo) * rpmShare()) * scale;
}

bool EngineSound::isRunning() const {
    VehicleController* v = vehicle.get();
    return v && v->isActiveAndEnabled() && isActiveAndEnabled() && world().time().timeScale > 0.0;
}

void EngineSound::awake() {
    // A vehicle set beforehand is kept; otherwise the climb starts at this object, so the nearest
    // controller wins.
    if (!vehicle)
        for (SceneObject* o = &object(); o; o = o->parent())
            if (auto* v = o->getComponent<VehicleController>()) {
                vehicle = Handle<VehicleController>(v);
                break;
            }
    if (!source)
        if (auto* s = getComponent<AudioSource>()) source = Handle<AudioSource>(s);
}

void EngineSound::onEnable() {
    eased_ = false;
    update();
}

void EngineSound::onDisable() {
    silence();
}

void EngineSound::silence() {
    AudioSource* s = source.get();
    if (!s) return;
    if (s->isPlaying() || s->isPaused()) s->stop();
    eased_ = false;
}

void EngineSound::update() {
    AudioSource* s = source.get();
    if (!s) return;
    VehicleController* v = vehicle.get();
    if (!v || !v->isActiveAndEnabled()) return silence();
    // Pausing leaves eased_ set, so pitch and volume go on from the held values when time runs
    // again.
    if (!(world().time().timeScale > 0.0)) {
        if (s->isPlaying()) s->pause();
        return;
    }
    float pitch = targetPitch(), volume = targetVolume();
    if (eased_) {
        float dt = static_cast<float>(world().time().deltaTime);
        // The exponential makes the easing independent of the frame rate: response 8 and a 0.02 s
        // frame give k = 1 - exp(-0.16), about 0.15 of the gap.
        float k = 1.0f - std::exp(-std::max(0.0f, finiteOr(response, 8.0f)) * dt);
        pitch = pitch_ + (pitch - pitch_) * k;
        volume = volume_ + (volume - volume_) * k;
    }
    pitch_ = pitch;
    volume_ = volume;
    eased_ = true;
    s->setPitch(pitch);
    s->setVolume(volume);
    if (!s->loop()) s->setLoop(true);
    if (s->isPaused())
        s->unPause();
    else if (!s->isPlaying())
        s->play();
}

}  // namespace furrow
