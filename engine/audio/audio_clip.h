#pragma once
// Audio clips: sound files (WAV, OGG Vorbis) decoded once into the mixer's format (32-bit float,
// stereo interleaved, kMixRate frames per second) and cached per World. A file that is missing or
// cannot be decoded gives a silent clip of no length, with a stable error code and one log line.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/registry.h"

namespace furrow {

// Asset kind tag of sound files: fields of type AudioClipRef hold a path under assets/.
struct AudioClipAsset {
    static constexpr const char* kAssetKind = "audio";
};
using AudioClipRef = AssetRef<AudioClipAsset>;

// Stable codes of clip problems: tests assert on these, never on the wording.
namespace audio_errc {
inline constexpr const char* kMissingFile = "audio.missing-file";  // no such file, or unreadable
inline constexpr const char* kBadFile = "audio.bad-file";          // not a sound file, or corrupt
inline constexpr const char* kUnsupported = "audio.unsupported";   // a sound file we cannot decode
}  // namespace audio_errc

inline constexpr int kMixRate = 44100;  // frames per second of every clip and of the mixer
inline constexpr int kMixChannels = 2;  // stereo, interleaved left/right

struct AudioClip {
    std::string path;            // as referenced ("sounds/horn.wav")
    std::vector<float> samples;  // kMixChannels per frame, -1..1
    std::string errorCode;       // "" when the file decoded; else an audio_errc code
    std::string errorMessage;    // what was wrong, naming the file

    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size()) / kMixChannels; }
    double lengthSeconds() const { return static_cast<double>(frames()) / kMixRate; }
    bool ok() const { return errorCode.empty(); }
};

// Decodes a RIFF WAVE file in memory: PCM 8, 16, 24 or 32 bits, or 32/64-bit float, any channel
// count and rate. `display` names the file in error messages.
AudioClip decodeWav(std::string_view bytes, const std::string& display);
// Decodes an OGG Vorbis file in memory.
AudioClip decodeOgg(std::string_view bytes, const std::string& display);
// Reads and decodes a file by its contents (RIFF WAVE or OGG), else by its extension.
AudioClip loadAudioClipFile(const std::string& fullPath, const std::string& display);

// Converts interleaved float samples at `rate` with `channels` channels to the mixer format:
// mono is copied to both sides, more than two channels fold into left (even) and right (odd),
// and the rate is changed by linear interpolation.
std::vector<float> toMixFormat(const std::vector<float>& interleaved, int channels, int rate);

// Clips by path relative to the assets folder, each decoded once. A failed clip is cached too, so
// its problem is logged once.
class AudioClipCache {
public:
    explicit AudioClipCache(std::string assetsDir) : assetsDir_(std::move(assetsDir)) {}

    // The clip at `path` (relative to the assets folder, or absolute); never null.
    std::shared_ptr<const AudioClip> get(const std::string& path);
    void setAssetsDir(std::string dir) { assetsDir_ = std::move(dir); }
    const std::string& assetsDir() const { return assetsDir_; }
    std::size_t size() const { return clips_.size(); }

private:
    std::string assetsDir_;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;
};

}  // namespace furrow
