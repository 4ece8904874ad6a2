#pragma once
// AudioSource: plays one clip at a time (plus one-shots) through its World's mixer. Volume 0..1,
// pitch (playback speed: 2 plays an octave higher in half the time), loop, mute and play on
// awake. isPlaying is true from play() until the clip ends or stop() (false while paused).

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"

namespace furrow {

class AudioSystem;

class AudioSource final : public Component {
public:
    // The clip; setting a different one stops the source.
    const AudioClipRef& clip() const { return clip_; }
    void setClip(const AudioClipRef& clip);
    void setClip(const std::string& path) { setClip(AudioClipRef{path}); }

    // Clamped to 0..1 (the value it reports afterwards is the clamped one).
    float volume() const { return volume_; }
    void setVolume(float volume);
    // Clamped to 0..3.
    float pitch() const { return pitch_; }
    void setPitch(float pitch);
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    bool mute() const { return mute_; }
    void setMute(bool mute);
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool play) { playOnAwake_ = play; }

    // Plays the clip from its start (also when paused or already playing). No clip: nothing.
    void play();
    // Holds the play position; unPause() goes on from it.
    void pause();
    void unPause();
    // Ends playback and its one-shots; the position goes back to 0.
    void stop();
    bool isPlaying() const;
    bool isPaused() const;
    // Play position in seconds within the clip; setting it seeks.
    double time() const;
    void setTime(double seconds);
    // Plays clip once beside the current one at volume() * volumeScale; stop() ends it too.
    void playOneShot(const AudioClipRef& clip, float volumeScale = 1.0f);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    bool wantsTicks() const override { return false; }

    // Pushes the settings (and a clip named by a field write) to the mixer; the audio system
    // calls it every frame.
    void sync();

    static void bind(TypeBuilder<AudioSource>& type);

private:
    AudioSystem* system() const;
    void loadClip();

    AudioClipRef clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool playOnAwake_ = true;
    bool mute_ = false;
    std::string loadedPath_;  // the clip the mixer holds
    bool loaded_ = false;
};

}  // namespace furrow
