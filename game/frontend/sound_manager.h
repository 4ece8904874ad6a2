#pragma once
// SoundManager: a small player with one source for sound effects and one for music, reached
// through its static Instance (the driving scene plays its horns and radio through it). Each
// scene that needs one brings its own; a second manager in a scene removes its own object.

#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace furrow {

class AudioSource;

class SoundManager : public Behaviour {
public:
    // The registered manager; none once its scene is gone.
    static Handle<SoundManager> Instance;

    Handle<AudioSource> EffectsSource;
    Handle<AudioSource> MusicSource;
    // Pitch range of RandomSoundEffect, both ends included.
    float LowPitchRange = 0.95f;
    float HighPitchRange = 1.05f;

    // Registers this manager, or removes this object when another manager is registered.
    void awake() override;
    // Switching away from the app and back restarts both sources.
    void onFocus(bool hasFocus) override;

    // Puts clip on EffectsSource and plays it from the start (an empty clip plays nothing).
    void Play(const AudioClipRef& clip);
    // Puts clip on MusicSource and plays it from the start.
    void PlayMusic(const AudioClipRef& clip);
    void StopMusic();
    void PauseMusic();
    // Goes on from where PauseMusic held the music.
    void ResumeMusic();
    // Plays one clip of the list, picked uniformly, at a pitch picked uniformly in the range.
    // An empty list is a scene error (nothing changes).
    void RandomSoundEffect(const std::vector<AudioClipRef>& clips);
    // Plays EffectsSource and then MusicSource, each from the start of its current clip.
    void Unmute();

    // Play and PlayMusic for bindings, by the clip's path under assets/.
    void PlayPath(std::string clipPath) { Play(AudioClipRef{std::move(clipPath)}); }
    void PlayMusicPath(std::string clipPath) { PlayMusic(AudioClipRef{std::move(clipPath)}); }

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<SoundManager>& type);
};

}  // namespace furrow
