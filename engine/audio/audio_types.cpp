// Registration of AudioSource: its scene fields, the properties scenarios read and its operations.
#include "engine/audio/audio_types.h"

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"

namespace furrow {

void registerAudioTypes(Registry& reg) {
    auto source = reg.component<AudioSource>("AudioSource");
    source.field("clip", &AudioSource::clip_)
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
    source.info().operations.push_back(
        {"PlayOneShot", Kind::Text, [](Component& c, const Value& v) {
             std::string path;
             ValueTraits<std::string>::from(v, path, "PlayOneShot");
             static_cast<AudioSource&>(c).playOneShot(AudioClipRef{path});
         }});
}

}  // namespace furrow
