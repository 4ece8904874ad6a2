#pragma once
// AudioSystem: the per-World audio service. It holds the World's clip cache and mixer, and plays
// the mixer on the process's audio device when asked to (the desktop player) and when one opens.
// Otherwise the output is silent and play positions advance by unscaled frame time at the start of
// every frame, so a clip ends on time and a loop wraps, headless or not.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace furrow {

class AudioSource;

class AudioSystem final : public WorldSystem {
public:
    explicit AudioSystem(World& world);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Where clip paths are looked up (defaults to the build's assets folder).
    void setAssetsDir(std::string dir) { clips_.setAssetsDir(std::move(dir)); }
    const std::string& assetsDir() const { return clips_.assetsDir(); }
    // The decoded clip of a reference; null for an empty reference, silent for a bad file.
    std::shared_ptr<const AudioClip> clip(const AudioClipRef& ref);
    std::shared_ptr<const AudioClip> clip(const std::string& path);

    // Plays through the audio device from now on. False when no device opens (logged once per
    // process); the output then stays silent, which is never an error for the game.
    bool openDevice();
    // Back to the silent output (positions then advance by frame time again).
    void closeDevice();
    bool usingDevice() const { return usingDevice_; }

    // The listener's volume over every source, 0..1.
    void setMasterVolume(float volume) { mixer_.setMasterVolume(volume); }
    float masterVolume() const { return mixer_.masterVolume(); }

    Mixer& mixer() { return mixer_; }

    // Sources announce themselves on wake and leave on destroy; their settings reach the mixer
    // at the start of every frame.
    void track(AudioSource& source);
    void untrack(AudioSource& source);

    void frameStart() override;

private:
    World& world_;
    AudioClipCache clips_;
    Mixer mixer_;
    std::vector<Handle<AudioSource>> sources_;
    bool usingDevice_ = false;
};

}  // namespace furrow
