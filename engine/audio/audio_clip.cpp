// Sound file decoding into the mixer format, and the per-World clip cache.
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace furrow {

namespace {

// Turns the bytes of a sound file into stereo float samples at kMixRate and keeps the finished
// clips by path. A miss in AudioClipCache::get goes to loadAudioClipFile, which picks a decoder
// from the leading bytes. decodeWav walks the chunks, has checkFormat vet the header, reads the
// samples through sampleAt and hands them to toMixFormat. A problem found on the way comes back as
// a clip with an error code and no samples, so the cache stores good and failed clips alike.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxChannels = 16;
constexpr std::int64_t kMaxFrames = std::int64_t{kMixRate} * 60 * 30;  // half an hour

AudioClip failed(const std::string& display, const char* code, const std::string& what) {
    AudioClip clip;
    clip.errorCode = code;
    clip.errorMessage = display + ": " + what;
    return clip;
}

// Builds the value low byte first, whatever the host's byte order, and p needs no alignment. Each
// byte is widened to unsigned before its shift, so a top byte of 0x80 or more cannot run into a
// sign bit.
std::uint32_t readU32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
std::uint16_t readU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

struct WavFormat {
    std::uint16_t tag = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int blockAlign = 0;
};

// One sample of the given encoding at p, as -1..1.
float sampleAt(const unsigned char* p, const WavFormat& f) {
    switch (f.bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
            // gives about 0.992.
            return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        case 16:
            return static_cast<float>(static_cast<std::int16_t>(readU16(p))) / 32768.0f;
        case 24: {
            std::int32_t v = static_cast<std::int32_t>(readU32(p) << 8 & 0xFFFFFF00u) >> 8;
            if (p[2] & 0x80) v |= static_cast<std::int32_t>(0xFF000000u);
            return static_cast<float>(v) / 8388608.0f;
        }
        case 32: {
            std::uint32_t u = readU32(p);
            if (f.tag == kFormatFloat) {
                float x;
                std::memcpy(&x, &u, sizeof x);
                // A NaN would pass through clamp unchanged, so anything not finite becomes silence
                // first.
                return std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f;
            }
            return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(u)) /
                                      2147483648.0);
        }
        case 64: {
            // No tag test is needed here: checkFormat lets 64 bits through only for float.
            std::uint64_t u = std::uint64_t{readU32(p)} | std::uint64_t{readU32(p + 4)} << 32;
            double x;
            std::memcpy(&x, &u, sizeof x);
            return std::isfinite(x) ? static_cast<float>(std::clamp(x, -1.0, 1.0)) : 0.0f;
        }
        default:
            return 0.0f;
    }
}

// Checks the fmt chunk; "" when it is one we decode, else why not.
std::string checkFormat(WavFormat& f) {
    if (f.tag != kFormatPcm && f.tag != kFormatFloat)
        return "sample format " + std::to_string(f.tag) + " is not PCM or float";
    if (f.channels < 1 || f.channels > kMaxChannels)
        return "channel count " + std::to_string(f.channels) + " is outside 1.." +
               std::to_string(kMaxChannels);
    if (f.rate < 1000 || f.rate > 768000)
        return "sample rate " + std::to_string(f.rate) + " is outside 1000..768000";
    bool pcmBits = f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32;
    bool floatBits = f.bits == 32 || f.bits == 64;
    if ((f.tag == kFormatPcm && !pcmBits) || (f.tag == kFormatFloat && !floatBits))
        return std::to_string(f.bits) + "-bit samples are not supported";
    // decodeWav divides by the block size, and this test keeps it above zero: at least one channel
    // of at least 8 bits. Two channels of 24 bits, for example, must declare 6.
    if (f.blockAlign != f.channels * f.bits / 8)
        return "block size " + std::to_string(f.blockAlign) + " does not fit " +
               std::to_string(f.channels) + " channels of " + std::to_string(f.bits) + " bits";
    return {};
}

}  // namespace

std::vector<float> toMixFormat(const std::vector<float>& in, int channels, int rate) {
    if (channels < 1 || rate < 1) return {};
    // The division drops an incomplete last frame.
    std::size_t frames = in.size() / static_cast<std::size_t>(channels);
    std::vector<float> stereo(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const float* s = &in[i * static_cast<std::size_t>(channels)];
        if (channels == 1) {
            stereo[2 * i] = stereo[2 * i + 1] = s[0];
            continue;
        }
        float l = 0, r = 0;
        int nl = 0, nr = 0;
        // Each side is averaged, not summed, so the fold cannot leave the input's range. Six
        // channels give left = (s0 + s2 + s4) / 3. With two or more channels both counts are at
        // least 1, so the divisions below are defined.
        for (int c = 0; c < channels; ++c) (c % 2 == 0 ? (l += s[c], ++nl) : (r += s[c], ++nr));
        stereo[2 * i] = l / static_cast<float>(nl);
        stereo[2 * i + 1] = r / static_cast<float>(nr);
    }
    if (rate == kMixRate || frames == 0) return stereo;

    double ratio = static_cast<double>(rate) / kMixRate;  // source frames per output frame
    // Rounded to the nearest frame, so a tiny clip can vanish: one frame at 96000 Hz gives 0.46,
    // hence no output.
    auto outFrames = static_cast<std::size_t>(
        std::llround(static_cast<double>(frames) * kMixRate / static_cast<double>(rate)));
    std::vector<float> out(outFrames * 2);
    for (std::size_t i = 0; i < outFrames; ++i) {
        // Three frames at 22050 Hz have ratio 0.5 and become six. Output 3 sits at 1.5, halfway
        // between source frames 1 and 2. Output 5 sits at 2.5, where b is held at frame 2, so the
        // last frame is repeated instead of reading past the end.
        double at = static_cast<double>(i) * ratio;
        auto a = static_cast<std::size_t>(at);
        if (a >= frames) a = frames - 1;
        std::size_t b = std::min(a + 1, frames - 1);
        auto t = static_cast<float>(at - static_cast<double>(a));
        for (int c = 0; c < 2; ++c)
            out[2 * i + c] = stereo[2 * a + c] + (stereo[2 * b + c] - stereo[2 * a + c]) * t;
    }
    return out;
}

AudioClip decodeWav(std::string_view bytes, const std::string& display) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return failed(display, audio_errc::kBadFile, "not a RIFF WAVE file");

    WavFormat f;
    bool haveFormat = false;
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t at = 12;
    // A chunk is looked at only if its 8-byte header fits, which also keeps the subtraction for
    // available from wrapping below zero.
    while (at + 8 <= size) {
        const unsigned char* chunk = p + at;
        std::size_t chunkSize = readU32(chunk + 4);
        std::size_t body = at + 8;
        std::size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || available < 16)
                return failed(display, audio_errc::kBadFile, "the fmt chunk is too short");
            f.tag = readU16(p + body);
            f.channels = readU16(p + body + 2);
            // Capped so that a huge unsigned rate stays positive as an int; checkFormat then
            // rejects it.
            f.rate = static_cast<int>(std::min<std::uint32_t>(readU32(p + body + 4), 1u << 30));
            f.blockAlign = readU16(p + body + 12);
            f.bits = readU16(p + body + 14);
            // When the chunk is too short to hold a sub-format, the tag stays extensible and
            // checkFormat refuses it.
            if (f.tag == kFormatExtensible && chunkSize >= 26 && available >= 26)
                f.tag = readU16(p + body + 24);  // the sub-format's leading code
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = p + body;
            // Streaming writers leave the size open; take what the file holds.
            dataSize = std::min(chunkSize, available);
            // The walk ends at the first data chunk, so a fmt chunk placed after it is not seen
            // and the file fails with "no fmt chunk".
            break;
        }
        // A chunk that claims more than the file holds has no successor to step to.
        if (chunkSize > available) break;
        // RIFF pads chunks to an even length: a body of 5 bytes is followed by one filler byte
        // that its size does not count.
        at = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat) return failed(display, audio_errc::kBadFile, "no fmt chunk");
    if (std::string why = checkFormat(f); !why.empty())
        return failed(display, audio_errc::kUnsupported, why);
    if (!data) return failed(display, audio_errc::kBadFile, "no data chunk");

    std::size_t frames = dataSize / static_cast<std::size_t>(f.blockAlign);
    // The length is measured in frames at kMixRate, so the limit means the same time at every
    // source rate. It is tested before the sample buffers are allocated.
    if (static_cast<std::int64_t>(frames) * kMixRate / f.rate > kMaxFrames)
        return failed(display, audio_errc::kUnsupported, "longer than half an hour");
    std::vector<float> interleaved(frames * static_cast<std::size_t>(f.channels));
    int bytesPerSample = f.bits / 8;
    for (std::size_t i = 0; i < interleaved.size(); ++i)
        interleaved[i] = sampleAt(data + i * static_cast<std::size_t>(bytesPerSample), f);

    AudioClip clip;
    clip.samples = toMixFormat(interleaved, f.channels, f.rate);
    return clip;
}

AudioClip loadAudioClipFile(const std::string& fullPath, const std::string& display) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return failed(display, audio_errc::kMissingFile, "cannot open the file");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string bytes = buffer.str();
    if (in.bad()) return failed(display, audio_errc::kMissingFile, "cannot read the file");

    // The bytes decide; the extension only where they are neither.
    if (bytes.compare(0, 4, "RIFF") == 0) return decodeWav(bytes, display);
    if (bytes.compare(0, 4, "OggS") == 0) return decodeOgg(bytes, display);
    std::string ext = std::filesystem::path(fullPath).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Bytes with neither signature still go to a decoder, which answers with kBadFile; the
    // extension only settles which message is given.
    return ext == ".ogg" ? decodeOgg(bytes, display) : decodeWav(bytes, display);
}

// The key is the path exactly as passed, so two spellings of one file are decoded and stored
// separately. A hit returns the shared clip without touching the disk, even if the file has
// changed since.
std::shared_ptr<const AudioClip> AudioClipCache::get(const std::string& path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second;
    // Tests and tools may name files outside the assets folder by absolute path.
    std::filesystem::path given(path);
    bool inAssets = given.is_relative();
    std::string full = inAssets ? (std::filesystem::path(assetsDir_) / given).string() : path;
    auto clip =
        std::make_shared<AudioClip>(loadAudioClipFile(full, inAssets ? "assets/" + path : path));
    // The decoders leave path empty; it is filled in while the clip is still modifiable, before
    // callers get it as const.
    clip->path = path;
    if (!clip->ok())
        logLine("audio: " + clip->errorMessage + " [" + clip->errorCode + "]; it plays as silence");
    clips_.emplace(path, clip);
    return clip;
}

}  // namespace furrow
