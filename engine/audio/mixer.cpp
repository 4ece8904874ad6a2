// Voice bookkeeping and mixing; every public call takes the mixer's lock.
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace furrow {

namespace {
// A position this close to the end counts as the end: frame-time sums are not exact.
constexpr double kEndSlackFrames = 1e-6;
}  // namespace

// Callers must already hold mutex_, which is not recursive. The pointer goes into voices_, so
// adding or erasing voices can invalidate it. Null means the owner has no main voice, either
// before setClip() or after release().
Mixer::Voice* Mixer::mainVoice(std::uint64_t owner) {
    for (Voice& v : voices_)
        if (v.owner == owner && !v.oneShot) return &v;
    return nullptr;
}

const Mixer::Voice* Mixer::mainVoice(std::uint64_t owner) const {
    for (const Voice& v : voices_)
        if (v.owner == owner && !v.oneShot) return &v;
    return nullptr;
}

void Mixer::settle(Voice& v, float volume, float pitch, bool loop, bool mute) {
    v.volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    v.pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, kMaxPitch) : 1.0f;
    v.loop = loop;
    v.mute = mute;
}

void Mixer::setClip(std::uint64_t owner, std::shared_ptr<const AudioClip> clip) {
    std::lock_guard lock(mutex_);
    Voice* v = mainVoice(owner);
    // A voice is made even for a null clip, so apply() has somewhere to keep the settings.
    if (!v) {
        voices_.push_back(Voice{});
        v = &voices_.back();
        v->owner = owner;
    }
    v->clip = std::move(clip);
    v->playing = v->paused = false;
    v->position = 0.0;
}

void Mixer::apply(std::uint64_t owner, const VoiceSettings& s) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.owner != owner) continue;
        // The scale is stored apart from the volume, so applying settings every frame does not
        // compound it. Owner volume 0.5 with scale 0.5 gives 0.25 each time; with scale 3 it gives
        // 1.5, which settle() clamps to 1.
        settle(v, s.volume * v.scale, s.pitch, v.oneShot ? false : s.loop, s.mute);
    }
}

void Mixer::play(std::uint64_t owner) {
    std::lock_guard lock(mutex_);
    Voice* v = mainVoice(owner);
    if (!v) return;
    v->position = 0.0;
    v->paused = false;
    v->playing = v->clip && v->clip->frames() > 0;
    // Starting from zero gain makes the first mixed block fade in.
    v->lastGain = 0.0f;
}

// Voices that are not playing are skipped, so pausing a stopped source leaves no pause behind for
// later.
void Mixer::setPaused(std::uint64_t owner, bool paused) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.owner == owner && v.playing) v.paused = paused;
}

void Mixer::stop(std::uint64_t owner) {
    std::lock_guard lock(mutex_);
    // Erasing shifts the elements of voices_, so the main voice is looked up only afterwards.
    std::erase_if(voices_, [owner](const Voice& v) { return v.owner == owner && v.oneShot; });
    if (Voice* v = mainVoice(owner)) {
        v->playing = v->paused = false;
        v->position = 0.0;
    }
}

void Mixer::seek(std::uint64_t owner, double seconds) {
    std::lock_guard lock(mutex_);
    Voice* v = mainVoice(owner);
    if (!v || !v->clip) return;
    // Non-finite input seeks to the start. Whether the voice is playing or paused does not change.
    double frames = std::isfinite(seconds) ? seconds * kMixRate : 0.0;
    v->position = std::clamp(frames, 0.0, static_cast<double>(v->clip->frames()));
}

void Mixer::playOneShot(std::uint64_t owner, std::shared_ptr<const AudioClip> clip,
                        const VoiceSettings& s, float volumeScale) {
    if (!clip || clip->frames() == 0) return;
    std::lock_guard lock(mutex_);
    Voice v;
    v.owner = owner;
    v.oneShot = true;
    v.clip = std::move(clip);
    // There is no upper limit here: a scale above 1 can lift a quiet owner, and settle() limits
    // the product. Negative or non-finite scales give silence.
    v.scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
    settle(v, s.volume * v.scale, s.pitch, false, s.mute);
    v.playing = true;
    voices_.push_back(std::move(v));
}

void Mixer::release(std::uint64_t owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [owner](const Voice& v) { return v.owner == owner; });
}

VoiceState Mixer::state(std::uint64_t owner) const {
    std::lock_guard lock(mutex_);
    const Voice* v = mainVoice(owner);
    if (!v) return {};
    return {v->playing, v->paused, v->position / kMixRate};
}

int Mixer::audibleVoiceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) {
        // Muted and zero-volume voices are left out although their positions still move; the
        // master volume is not considered.
        return v.playing && !v.paused && !v.mute && v.volume > 0.0f;
    }));
}

void Mixer::setMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

float Mixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

// Shared by mix() and advance(), so clips end and wrap by the same rule with or without a device.
// Pitch scales the distance: 10 frames at pitch 2 move 20. A missing or empty clip counts as
// ended.
bool Mixer::step(Voice& v, double frames) {
    double length = v.clip ? static_cast<double>(v.clip->frames()) : 0.0;
    if (length <= 0.0) return false;
    v.position += frames * v.pitch;
    if (v.position + kEndSlackFrames < length) return true;
    if (!v.loop) {
        v.position = 0.0;
        return false;
    }
    // With 100 frames, a position of 100.5 wraps to 0.5, keeping the overshoot so that loops stay
    // in time. A position within the slack below 100 survives fmod unchanged, so the next line
    // moves it to 0.
    v.position = std::fmod(v.position, length);
    if (length - v.position <= kEndSlackFrames) v.position = 0.0;
    return true;
}

void Mixer::mixVoice(Voice& v, float* out, int frames) const {
    const std::vector<float>& s = v.clip->samples;
    auto length = static_cast<double>(v.clip->frames());
    float target = v.mute ? 0.0f : v.volume * master_;
    float gain = v.lastGain;
    // The gain moves to its target in equal steps across the block: from 0 to 0.8 over 4 frames
    // adds 0.2 per frame. A sudden volume or mute change would otherwise click.
    float ramp = (target - gain) / static_cast<float>(frames);
    for (int i = 0; i < frames; ++i) {
        auto a = static_cast<std::size_t>(v.position);
        std::size_t b = a + 1;
        // The last frame blends toward frame 0 when looping, which smooths the seam, and with
        // itself otherwise.
        if (b >= static_cast<std::size_t>(length)) b = v.loop ? 0 : a;
        auto t = static_cast<float>(v.position - static_cast<double>(a));
        gain += ramp;
        for (int c = 0; c < kMixChannels; ++c) {
            float x = s[a * kMixChannels + c];
            float y = s[b * kMixChannels + c];
            out[i * kMixChannels + c] += (x + (y - x) * t) * gain;
        }
        if (!step(v, 1.0)) {
            v.playing = false;
            break;
        }
    }
    // Storing the target rather than the summed gain keeps rounding errors from carrying into the
    // next block.
    v.lastGain = target;
}

void Mixer::dropEndedOneShots() {
    std::erase_if(voices_, [](const Voice& v) { return v.oneShot && !v.playing; });
}

// Samples are added to what out already holds, so the caller decides the starting contents. The
// early return also keeps mixVoice() from dividing by zero frames.
void Mixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.playing && !v.paused && v.clip && v.clip->frames() > 0) mixVoice(v, out, frames);
    // Ended one-shots are erased after the loop, since erasing inside it would invalidate the
    // iteration.
    dropEndedOneShots();
}

void Mixer::advance(double seconds) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // times.
    if (!(seconds > 0.0)) return;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.playing && !v.paused && !step(v, seconds * kMixRate)) v.playing = false;
    dropEndedOneShots();
}

}  // namespace furrow
