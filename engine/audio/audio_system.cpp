// The per-World audio service: clip cache, mixer, device or silent output.
#include "engine/audio/audio_system.h"

#include <algorithm>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"

namespace furrow {

AudioSystem::AudioSystem(World& world) : world_(world), clips_(FURROW_DEFAULT_ASSETS_DIR) {
    world_.addSystem(this);
}

// The device must let go of mixer_ before the members are destroyed, since its thread may be
// mixing.
AudioSystem::~AudioSystem() {
    closeDevice();
    world_.removeSystem(this);
}

std::shared_ptr<const AudioClip> AudioSystem::clip(const AudioClipRef& ref) {
    return ref.empty() ? nullptr : clips_.get(ref.path);
}

std::shared_ptr<const AudioClip> AudioSystem::clip(const std::string& path) {
    return path.empty() ? nullptr : clips_.get(path);
}

// Repeated calls attach once; a failed attempt leaves the flag false, so a later call tries again.
bool AudioSystem::openDevice() {
    if (!usingDevice_) usingDevice_ = audio_device::attach(mixer_);
    return usingDevice_;
}

void AudioSystem::closeDevice() {
    if (!usingDevice_) return;
    audio_device::detach(mixer_);
    usingDevice_ = false;
}

void AudioSystem::track(AudioSource& source) {
    Handle<AudioSource> h(source);
    if (std::find(sources_.begin(), sources_.end(), h) == sources_.end()) sources_.push_back(h);
}

// Matching by id works even if the handle no longer resolves; other dead handles are swept out in
// the same pass.
void AudioSystem::untrack(AudioSource& source) {
    std::uint64_t id = source.id();
    std::erase_if(sources_, [id](const Handle<AudioSource>& h) { return h.id() == id || !h; });
}

void AudioSystem::frameStart() {
    // Dead handles go first, because using -> on one throws.
    std::erase_if(sources_, [](const Handle<AudioSource>& h) { return !h; });
    for (const Handle<AudioSource>& h : sources_) h->sync();
    // With a device, mix() already moves the positions; advancing here as well would run them
    // twice as fast.
    if (!usingDevice_) mixer_.advance(world_.time().unscaledDeltaTime);
}

}  // namespace furrow
