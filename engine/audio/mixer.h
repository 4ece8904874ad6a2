#pragma once
// The mixer: every playing voice of one World, mixed into float stereo at kMixRate. Voices are
// keyed by their owner (an audio source's id): one main voice per owner plus its one-shots.
// Thread-safe: the main thread changes voices while the audio device's thread mixes them, or, with
// no device, the main thread advances play positions by frame time.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace furrow {

// What an owner asks of its voices; the mixer clamps volume to 0..1 and pitch to 0..kMaxPitch.
struct VoiceSettings {
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool mute = false;
};

// The main voice of an owner as the game sees it.
struct VoiceState {
    bool playing = false;  // started and not yet ended or stopped (true while paused)
    bool paused = false;
    double timeSeconds = 0.0;  // play position in the clip
};

class Mixer {
public:
    static constexpr float kMaxPitch = 3.0f;

    // Puts a clip on the owner's main voice (made on first use); stops it. Null means no clip.
    void setClip(std::uint64_t owner, std::shared_ptr<const AudioClip> clip);
    // Copies settings to the owner's voices (one-shots keep their own volume scale, never loop).
    void apply(std::uint64_t owner, const VoiceSettings& settings);
    // Plays the main voice from the start (also when paused). No clip or an empty clip: nothing.
    void play(std::uint64_t owner);
    // Pauses or resumes the main voice and the owner's one-shots.
    void setPaused(std::uint64_t owner, bool paused);
    // Stops the main voice (position back to 0) and drops the owner's one-shots.
    void stop(std::uint64_t owner);
    // Moves the main voice's play position (clamped to the clip).
    void seek(std::uint64_t owner, double seconds);
    // Plays clip once beside the main voice, at the owner's volume times volumeScale.
    void playOneShot(std::uint64_t owner, std::shared_ptr<const AudioClip> clip,
                     const VoiceSettings& settings, float volumeScale);
    // Forgets everything of the owner.
    void release(std::uint64_t owner);

    VoiceState state(std::uint64_t owner) const;
    // Voices playing and not paused (main voices and one-shots).
    int audibleVoiceCount() const;
    void setMasterVolume(float volume);
    float masterVolume() const;

    // Adds `frames` frames of every unpaused voice into out (stereo interleaved) and moves their
    // positions on: the audio device's thread calls this.
    void mix(float* out, int frames);
    // Moves every unpaused voice on by `seconds` without making sound: the silent output.
    void advance(double seconds);

private:
    struct Voice {
        std::uint64_t owner = 0;
        bool oneShot = false;
        std::shared_ptr<const AudioClip> clip;
        double position = 0.0;  // in frames of the clip
        float volume = 1.0f;    // owner's volume (times the one-shot's scale)
        float scale = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool mute = false;
        bool playing = false;
        bool paused = false;
        float lastGain = 0.0f;  // gain at the end of the last mixed block, for click-free changes
    };

    Voice* mainVoice(std::uint64_t owner);
    const Voice* mainVoice(std::uint64_t owner) const;
    static void settle(Voice& v, float volume, float pitch, bool loop, bool mute);
    // Moves v on by `frames` clip frames; false when it ended.
    static bool step(Voice& v, double frames);
    void mixVoice(Voice& v, float* out, int frames) const;
    void dropEndedOneShots();

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    float master_ = 1.0f;
};

}  // namespace furrow
