// AudioSource: the component side of a mixer voice.
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

// Fields write the private members directly, without the setters' clamping or mixer calls; sync()
// catches up on them later, while "time" seeks as soon as it is set.
void AudioSource::bind(TypeBuilder<AudioSource>& type) {
    // The scene names are the settings' names; the members behind them are private.
    type.field("clip", &AudioSource::clip_)
        .field("volume", &AudioSource::volume_)
        .field("pitch", &AudioSource::pitch_)
        .field("loop", &AudioSource::loop_)
        .field("playOnAwake", &AudioSource::playOnAwake_)
        .field("mute", &AudioSource::mute_)
        .property("isPlaying", [](const AudioSource& s) { return s.isPlaying(); })
        .property("isPaused", [](const AudioSource& s) { return s.isPaused(); })
        .property(
            "time", [](const AudioSource& s) { return s.time(); },
            [](AudioSource& s, double t) { s.setTime(t); })
        .op("Play", &AudioSource::play)
        .op("Pause", &AudioSource::pause)
        .op("UnPause", &AudioSource::unPause)
        .op("Stop", &AudioSource::stop);
    // A button's click sound: AudioSource.PlayOneShot "sounds/click.wav" at full volume scale.
    type.info().operations.push_back({"PlayOneShot", Kind::Text, [](Component& c, const Value& v) {
                                          std::string path;
                                          ValueTraits<std::string>::from(v, path, "PlayOneShot");
                                          // The cast holds because this operation sits in
                                          // AudioSource's own type info. volumeScale keeps its
                                          // default of 1, so the sound plays at volume_.
                                          static_cast<AudioSource&>(c).playOneShot(
                                              AudioClipRef{path});
                                      }});
}

namespace {
// The finite test comes first because std::clamp would hand NaN straight back. 1.5 becomes 1,
// while NaN or infinity becomes 0, which is silence.
float clampVolume(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
// Non-finite input falls back to normal speed; -2 becomes 0, which holds the voice at its
// position.
float clampPitch(float p) {
    return std::isfinite(p) ? std::clamp(p, 0.0f, Mixer::kMaxPitch) : 1.0f;
}
}  // namespace

AudioSystem* AudioSource::system() const {
    return &world().service<AudioSystem>();
}

// Mixer::setClip() stops and rewinds the voice, so an unchanged path must return early or the
// per-frame sync() would cut off playback. loaded_ tells "nothing pushed yet" from an empty path
// already pushed.
void AudioSource::loadClip() {
    if (loaded_ && loadedPath_ == clip_.path) return;
    system()->mixer().setClip(id(), system()->clip(clip_));
    loadedPath_ = clip_.path;
    loaded_ = true;
}

// The clip goes first because loading it creates the voice that apply() then looks for. Clamped
// values are stored back, so the getters report what the mixer was given.
void AudioSource::sync() {
    volume_ = clampVolume(volume_);
    pitch_ = clampPitch(pitch_);
    loadClip();
    system()->mixer().apply(id(), {volume_, pitch_, loop_, mute_});
}

void AudioSource::setClip(const AudioClipRef& clip) {
    if (clip == clip_ && loaded_) return;
    clip_ = clip;
    loadClip();
}

void AudioSource::setVolume(float volume) {
    volume_ = clampVolume(volume);
    sync();
}

void AudioSource::setPitch(float pitch) {
    pitch_ = clampPitch(pitch);
    sync();
}

void AudioSource::setLoop(bool loop) {
    loop_ = loop;
    sync();
}

void AudioSource::setMute(bool mute) {
    mute_ = mute;
    sync();
}

void AudioSource::play() {
    // A clip field written since the last frame must reach the mixer now; otherwise the old clip
    // would start and the next sync() would stop it.
    sync();
    system()->mixer().play(id());
}

void AudioSource::pause() {
    system()->mixer().setPaused(id(), true);
}

void AudioSource::unPause() {
    system()->mixer().setPaused(id(), false);
}

void AudioSource::stop() {
    system()->mixer().stop(id());
}

bool AudioSource::isPlaying() const {
    VoiceState s = system()->mixer().state(id());
    return s.playing && !s.paused;
}

bool AudioSource::isPaused() const {
    return system()->mixer().state(id()).paused;
}

double AudioSource::time() const {
    return system()->mixer().state(id()).timeSeconds;
}

void AudioSource::setTime(double seconds) {
    // Loading a pending clip after the seek would reset the position to 0.
    sync();
    system()->mixer().seek(id(), seconds);
}

void AudioSource::playOneShot(const AudioClipRef& clip, float volumeScale) {
    sync();
    system()->mixer().playOneShot(id(), system()->clip(clip), {volume_, pitch_, false, mute_},
                                  volumeScale);
}

// Tracking makes the audio system call sync() every frame; the direct call creates the voice
// without waiting for the next one.
void AudioSource::awake() {
    system()->track(*this);
    sync();
}

void AudioSource::onEnable() {
    if (playOnAwake_ && !clip_.empty()) play();
}

// Only playback ends here; the voice and its clip stay in the mixer until onDestroy() releases
// them.
void AudioSource::onDisable() {
    if (AudioSystem* s = world().findService<AudioSystem>()) s->mixer().stop(id());
}

void AudioSource::onDestroy() {
    AudioSystem* s = world().findService<AudioSystem>();
    if (!s) return;
    s->mixer().release(id());
    s->untrack(*this);
}

}  // namespace furrow
