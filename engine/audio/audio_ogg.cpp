// OGG Vorbis decoding through stb_vorbis, whose implementation is compiled here and nowhere else.
#include "engine/audio/audio_clip.h"

#include <cstdlib>

#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>

namespace furrow {

// Decodes a whole OGG Vorbis stream to 16-bit samples in one call, scales them to floats and lets
// toMixFormat bring them to stereo at kMixRate. A wrong signature or a failed decode returns a
// clip with kBadFile and no samples.
AudioClip decodeOgg(std::string_view bytes, const std::string& display) {
    AudioClip clip;
    if (bytes.size() < 4 || bytes.compare(0, 4, "OggS") != 0) {
        clip.errorCode = audio_errc::kBadFile;
        clip.errorMessage = display + ": not an OGG file";
        return clip;
    }
    int channels = 0, rate = 0;
    short* decoded = nullptr;
    int frames =
        stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<int>(bytes.size()), &channels, &rate, &decoded);
    if (frames < 0 || !decoded || channels < 1 || rate < 1) {
        // The library allocates the buffer with malloc and leaves it to the caller, so both exits
        // release it; free accepts the null left by a failed decode.
        std::free(decoded);
        clip.errorCode = audio_errc::kBadFile;
        clip.errorMessage = display + ": not a readable OGG Vorbis stream";
        return clip;
    }
    std::vector<float> interleaved(static_cast<std::size_t>(frames) *
                                   static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < interleaved.size(); ++i)
        interleaved[i] = static_cast<float>(decoded[i]) / 32768.0f;
    std::free(decoded);
    clip.samples = toMixFormat(interleaved, channels, rate);
    return clip;
}

}  // namespace furrow
