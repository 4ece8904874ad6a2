#pragma once
// EngineSound: a vehicle's engine note. It plays an AudioSource's clip (an engine loop) over and
// over and sets its pitch and volume from the VehicleController's engine speed: minPitch and
// minVolume at minEngineRPM (idle), maxPitch and maxVolume at maxEngineRPM, in between along the
// rpm, eased so that a gear change glides rather than jumps. It is silent while the vehicle is
// inactive (its object or the controller switched off) and holds its place while game time is
// stopped (a pause menu), going on when time runs again.
//
// Put it on the vehicle's root beside the AudioSource, or anywhere beneath the vehicle; left
// empty, `vehicle` is the controller on this object or the nearest one above it, and `source` the
// AudioSource on this object.

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace furrow {

class AudioSource;
class VehicleController;

class EngineSound final : public Component {
public:
    Handle<VehicleController> vehicle;
    Handle<AudioSource> source;
    float minPitch = 0.9f;  // playback speed at idle (1 plays the clip as recorded)
    float maxPitch = 2.0f;  // at the rev limiter; the source takes 0..3
    float minVolume = 0.35f;
    float maxVolume = 0.9f;
    float volumeScale = 1.0f;  // the game's sound effects volume, 0..1, over both
    float response = 8.0f;     // per second: how fast pitch and volume follow the engine

    // What the engine asks for now: rpm mapped onto the pitch and volume ranges (no easing).
    float targetPitch() const;
    float targetVolume() const;
    // Whether the engine is heard now (the vehicle active and enabled, game time running).
    bool isRunning() const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    // Follows the engine; starts, pauses or stops the source as the vehicle comes and goes.
    void update() override;

    static void bind(TypeBuilder<EngineSound>& type);

private:
    // 0 at idle .. 1 at the limiter; 0 without a vehicle.
    float rpmShare() const;
    void silence();

    float pitch_ = 0.0f;
    float volume_ = 0.0f;
    bool eased_ = false;  // pitch_ and volume_ hold values to ease from
};

}  // namespace furrow
