// SoundManager: effects and music through two sources.
#include "game/frontend/sound_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

void SoundManager::bind(TypeBuilder<SoundManager>& type) {
    using S = SoundManager;
    type.instance(&S::Instance);
    type FURROW_FIELDS(S, EffectsSource, MusicSource, LowPitchRange, HighPitchRange);
    // Bindings name a clip by its path, so these two operations go to the path versions, which
    // build the AudioClipRef.
    type.op("Play", &S::PlayPath).op("PlayMusic", &S::PlayMusicPath);
    type FURROW_OPS(S, StopMusic, PauseMusic, ResumeMusic, Unmute);
    type FURROW_REQUIRED(S, EffectsSource, MusicSource);
}

Handle<SoundManager> SoundManager::Instance;

void SoundManager::awake() {
    // The handle is empty again once the registered manager is gone, so a later scene's manager
    // can take its place.
    if (!Instance) {
        Instance = this;
        return;
    }
    // Objects are compared, not components: a second manager on the registered manager's own
    // object must not destroy it, since both would go.
    if (&Instance->object() != &object()) world().destroy(object());
}

void SoundManager::onFocus(bool /*hasFocus*/) {
    Unmute();
}

void SoundManager::Play(const AudioClipRef& clip) {
    EffectsSource->setClip(clip);
    EffectsSource->play();
}

void SoundManager::PlayMusic(const AudioClipRef& clip) {
    MusicSource->setClip(clip);
    MusicSource->play();
}

void SoundManager::StopMusic() {
    MusicSource->stop();
}

void SoundManager::PauseMusic() {
    MusicSource->pause();
}

void SoundManager::ResumeMusic() {
    MusicSource->unPause();
}

void SoundManager::RandomSoundEffect(const std::vector<AudioClipRef>& clips) {
    int count = static_cast<int>(clips.size());
    // The clip is picked before the source is touched, so an empty list leaves the pitch and clip
    // as they were.
    const AudioClipRef& clip = entryOf(clips, random().range(0, count), *this, "clips");
    EffectsSource->setPitch(random().rangeFloat(LowPitchRange, HighPitchRange));
    EffectsSource->setClip(clip);
    EffectsSource->play();
}

void SoundManager::Unmute() {
    EffectsSource->play();
    MusicSource->play();
}

}  // namespace furrow
