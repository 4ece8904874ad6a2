// The SDL audio device: opened on first attach, its callback mixes every attached mixer.
#include "engine/audio/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/core/log.h"

namespace furrow::audio_device {

namespace {

// Feeds one SDL output from a shared list of mixers. attach opens the device when it is closed and
// adds to the list, SDL's audio thread runs callback over that list, and detach closes the device
// once the list is empty. The mutex covers only the list; id and driver are used outside it, so
// calls to attach and detach must not overlap.
constexpr int kBufferFrames = 1024;  // about 23 ms at the mix rate

struct Device {
    std::mutex mutex;  // guards mixers; the callback holds it while mixing
    // Not owned: a mixer has to be detached before it is destroyed, or the callback would use a
    // dangling pointer.
    std::vector<Mixer*> mixers;
    SDL_AudioDeviceID id = 0;
    std::string driver;
    // Atomic because the audio thread adds to it while framesMixed reads it without the lock.
    std::atomic<std::int64_t> frames{0};
    bool failureLogged = false;
};

Device& device() {
    static Device d;
    return d;
}

void callback(void* /*user*/, Uint8* stream, int len) {
    Device& d = device();
    auto* out = reinterpret_cast<float*>(stream);
    int frames = len / static_cast<int>(sizeof(float) * kMixChannels);
    // Starts from silence, so the output is defined even with no mixer attached, as happens
    // between open and the first push_back.
    std::memset(stream, 0, static_cast<std::size_t>(len));
    {
        std::lock_guard lock(d.mutex);
        for (Mixer* m : d.mixers) m->mix(out, frames);
    }
    // Clamped after the last mixer, so the limit applies to the finished buffer.
    for (int i = 0; i < frames * kMixChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    d.frames += frames;
}

bool open(Device& d) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (!d.failureLogged)
            logLine(std::string("audio: no audio device (") + SDL_GetError() +
                    "); sounds play silently");
        d.failureLogged = true;
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_F32SYS;
    want.channels = kMixChannels;
    want.samples = kBufferFrames;
    want.callback = callback;
    // No allowed changes: SDL converts to whatever the hardware takes.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) {
        if (!d.failureLogged)
            logLine(std::string("audio: no audio device (") + SDL_GetError() +
                    "); sounds play silently");
        d.failureLogged = true;
        // Balances the successful init above, so a later attach can try again from the start.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    d.id = id;
    const char* driver = SDL_GetCurrentAudioDriver();
    d.driver = driver ? driver : "";
    d.frames = 0;
    // SDL opens devices paused, so the callback starts only here, after the frame count has been
    // reset.
    SDL_PauseAudioDevice(id, 0);
    return true;
}

}  // namespace

bool attach(Mixer& mixer) {
    Device& d = device();
    if (d.id == 0 && !open(d)) return false;
    std::lock_guard lock(d.mutex);
    // Attaching twice keeps a single entry, so one detach is enough.
    if (std::find(d.mixers.begin(), d.mixers.end(), &mixer) == d.mixers.end())
        d.mixers.push_back(&mixer);
    return true;
}

void detach(Mixer& mixer) {
    Device& d = device();
    bool last = false;
    {
        std::lock_guard lock(d.mutex);
        auto it = std::find(d.mixers.begin(), d.mixers.end(), &mixer);
        if (it == d.mixers.end()) return;
        d.mixers.erase(it);
        last = d.mixers.empty();
    }
    // Closing waits for the callback thread, which takes the lock: never close while holding it.
    if (last && d.id != 0) {
        SDL_CloseAudioDevice(d.id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // A zero id marks the device as closed and makes the next attach open it again.
        d.id = 0;
        d.driver.clear();
    }
}

bool isOpen() {
    return device().id != 0;
}

std::string driverName() {
    return device().driver;
}

std::int64_t framesMixed() {
    return device().frames.load();
}

}  // namespace furrow::audio_device
