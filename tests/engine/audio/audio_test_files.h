/*
 * Gives the audio tests real sound files to load, without keeping any in the source tree. Samples
 * are generated as doubles, encoded into the bytes of a WAV file held in a string, and written
 * below a temporary folder that goes away with its owner. The encoder covers several sample
 * formats and puts an extra chunk first, so a reader is tested on more than the plainest layout.
 */
#pragma once
// Test helpers for audio: a fresh folder per test and WAV files written sample by sample.

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace furrow::test {

namespace fs = std::filesystem;

class AudioTempDir {
public:
    AudioTempDir() {
        // The process id keeps test programs running side by side apart, and the counter separates
        // folders within one process.
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("furrow-audio-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a run that died early may have left a folder of the same
        // name.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~AudioTempDir() {
        std::error_code ec;
        // The error_code form does not throw on a file system error, which in a destructor would
        // end the program. A folder that can't be deleted is left behind.
        fs::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    AudioTempDir(const AudioTempDir&) = delete;
    AudioTempDir& operator=(const AudioTempDir&) = delete;

    std::string str() const { return path_.string(); }
    void write(const std::string& name, const std::string& bytes) const {
        fs::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary | std::ios::trunc) << bytes;
    }

private:
    fs::path path_;
};

// Writes the low byte first whatever the host's byte order, as WAV requires: 0x1234 becomes 34 12.
inline void putU16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}
inline void putU32(std::string& s, std::uint32_t v) {
    putU16(s, v & 0xFFFF);
    putU16(s, v >> 16);
}

struct WavLayout {
    unsigned tag = 1;  // 1 PCM, 3 float, 0xFFFE extensible (PCM inside)
    int channels = 1;
    int rate = 44100;
    int bits = 16;
};

// Encodes interleaved samples (-1..1) as a WAV file of the given layout.
inline std::string wavBytes(const WavLayout& layout, const std::vector<double>& samples) {
    std::string data;
    for (double x : samples) {
        if (layout.tag == 3 && layout.bits == 32) {
            float f = static_cast<float>(x);
            std::uint32_t u;
            // Copies the bit pattern; a cast would convert the number, and reading through another
            // pointer type is undefined.
            std::memcpy(&u, &f, 4);
            putU32(data, u);
        } else if (layout.tag == 3 && layout.bits == 64) {
            std::uint64_t u;
            std::memcpy(&u, &x, 8);
            putU32(data, static_cast<std::uint32_t>(u));
            putU32(data, static_cast<std::uint32_t>(u >> 32));
        } else if (layout.bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128, so -1, 0 and 1 become 1, 128 and
            // 255.
            data += static_cast<char>(static_cast<int>(std::lround(x * 127.0)) + 128);
        } else {
            // For 16 bits the scale is 32767, so 1 and -1 map to 32767 and -32767 and neither
            // overflows. The loop then writes bits / 8 bytes, low byte first, which also serves
            // 24-bit samples.
            double scale = std::ldexp(1.0, layout.bits - 1) - 1.0;
            auto v = static_cast<std::int64_t>(std::llround(x * scale));
            for (int b = 0; b < layout.bits / 8; ++b)
                data += static_cast<char>(v >> (8 * b) & 0xFF);
        }
    }
    std::string fmt;
    putU16(fmt, layout.tag);
    putU16(fmt, static_cast<unsigned>(layout.channels));
    putU32(fmt, static_cast<std::uint32_t>(layout.rate));
    // Bytes per second, then bytes per frame: mono 16-bit at 44100 gives 88200 and 2.
    putU32(fmt, static_cast<std::uint32_t>(layout.rate * layout.channels * layout.bits / 8));
    putU16(fmt, static_cast<unsigned>(layout.channels * layout.bits / 8));
    putU16(fmt, static_cast<unsigned>(layout.bits));
    if (layout.tag == 0xFFFE) {
        // Size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of
        // sub-format.
        putU16(fmt, 22);
        putU16(fmt, static_cast<unsigned>(layout.bits));
        putU32(fmt, 0);
        putU16(fmt, 1);  // sub-format: PCM
        fmt += std::string(14, '\0');
    }
    std::string out = "RIFF";
    // Counts everything after this field: "WAVE" (4), the LIST chunk with its pad byte (12), then
    // an 8-byte header plus contents for each of the other two chunks.
    putU32(out, static_cast<std::uint32_t>(4 + 12 + 8 + fmt.size() + 8 + data.size()));
    out += "WAVE";
    out += "LIST";  // an unrelated chunk first, as editors write them
    // The size leaves out the pad byte, so a reader that skips just 3 bytes misses the next chunk.
    putU32(out, 3);
    out += "abc";
    out += '\0';  // pad byte of the odd-sized chunk
    out += "fmt ";
    putU32(out, static_cast<std::uint32_t>(fmt.size()));
    out += fmt;
    out += "data";
    putU32(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    return out;
}

// A mono 16-bit tone of `seconds` at `rate`.
inline std::string toneWav(double seconds, int rate = 22050, double hz = 440.0, double amp = 0.5) {
    // Rounded, since a product such as 0.2 * 22050 may fall just below 4410 and would lose a
    // sample if cut off.
    std::vector<double> s(static_cast<std::size_t>(std::llround(seconds * rate)));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amp * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate);
    return wavBytes({1, 1, rate, 16}, s);
}

// A mono clip holding one value throughout, at the mix rate (for level checks).
inline std::string constantWav(double seconds, double value) {
    std::vector<double> s(static_cast<std::size_t>(std::llround(seconds * 44100)), value);
    // Stored as 32-bit floats, so the level is not rounded to a 16-bit step.
    return wavBytes({3, 1, 44100, 32}, s);
}

}  // namespace furrow::test
