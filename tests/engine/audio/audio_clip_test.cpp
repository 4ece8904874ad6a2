// Decoding sound files into the mixer format, and what a missing or broken file gives.
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "tests/engine/audio/audio_test_files.h"

namespace furrow {
namespace {

using test::AudioTempDir;
using test::wavBytes;
using test::WavLayout;

// A WAV encoding to try. The layout lists format tag, channels, rate and bits per sample; the rate
// is left 0 here because the test fills it in.
struct Encoding {
    const char* name;
    WavLayout layout;
    double tolerance;  // quantisation of the encoding
};

class WavEncodingTest : public ::testing::TestWithParam<Encoding> {};

// A stereo ramp survives every encoding: left rises, right falls, at the same rate.
TEST_P(WavEncodingTest, DecodesSamplesOfEveryEncoding) {
    const Encoding& e = GetParam();
    // Copied because the parameter is const. Writing at the mix rate means no rate conversion, so
    // each input frame can be compared with the output frame of the same index.
    WavLayout layout = e.layout;
    layout.channels = 2;
    layout.rate = kMixRate;
    std::vector<double> in;
    const int frames = 200;
    for (int i = 0; i < frames; ++i) {
        // Runs from -0.9 at the first frame to 0.9 at the last, staying inside full scale so that
        // no encoding has to clamp.
        double x = -0.9 + 1.8 * i / (frames - 1);
        in.push_back(x);
        in.push_back(-x);
    }
    AudioClip clip = decodeWav(wavBytes(layout, in), "ramp.wav");
    ASSERT_TRUE(clip.ok()) << clip.errorMessage;
    // Guards the loop below, which indexes the samples by the input's frame count.
    ASSERT_EQ(clip.frames(), frames);
    for (int i = 0; i < frames; ++i) {
        // Samples are interleaved: left at 2 * i, right at 2 * i + 1.
        EXPECT_NEAR(clip.samples[2 * i], in[2 * i], e.tolerance) << e.name << " frame " << i;
        EXPECT_NEAR(clip.samples[2 * i + 1], in[2 * i + 1], e.tolerance) << e.name;
    }
}

// Each tolerance is a little wider than the step of its encoding: 8 bits step by 1/128, about
// 0.008, against 0.01, and 16 bits by about 0.00003 against 0.0001.
INSTANTIATE_TEST_SUITE_P(Encodings, WavEncodingTest,
                         ::testing::Values(Encoding{"pcm8", {1, 2, 0, 8}, 1.0 / 100},
                                           Encoding{"pcm16", {1, 2, 0, 16}, 1e-4},
                                           Encoding{"pcm24", {1, 2, 0, 24}, 1e-6},
                                           Encoding{"pcm32", {1, 2, 0, 32}, 1e-6},
                                           Encoding{"float32", {3, 2, 0, 32}, 1e-6},
                                           Encoding{"float64", {3, 2, 0, 64}, 1e-6},
                                           Encoding{"extensible16", {0xFFFE, 2, 0, 16}, 1e-4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavDecodeTest, MonoGoesToBothSidesAndTheRateIsConverted) {
    // One second of a 100 Hz tone at 22.05 kHz: still one second and still 100 Hz at the mix rate.
    AudioClip clip = decodeWav(test::toneWav(1.0, 22050, 100.0), "tone.wav");
    ASSERT_TRUE(clip.ok());
    // 22050 input frames become kMixRate output frames: the count changes so that the length in
    // seconds does not.
    EXPECT_EQ(clip.frames(), kMixRate);
    EXPECT_NEAR(clip.lengthSeconds(), 1.0, 1e-9);
    // Counts upward zero crossings, one per cycle, so a second of 100 Hz gives 100. The margin of
    // one allows for a crossing right at either end.
    int rising = 0;
    for (std::int64_t i = 1; i < clip.frames(); ++i) {
        EXPECT_FLOAT_EQ(clip.samples[2 * i], clip.samples[2 * i + 1]);
        if (clip.samples[2 * (i - 1)] < 0 && clip.samples[2 * i] >= 0) ++rising;
    }
    EXPECT_NEAR(rising, 100, 1);
}

// A half-second stereo Vorbis file: 440 Hz on the left, 660 Hz on the right, at 22.05 kHz.
TEST(OggDecodeTest, DecodesAStereoVorbisFile) {
    AudioClipCache cache(std::string(FURROW_SOURCE_DIR) + "/tests/engine/audio/data");
    auto clip = cache.get("tone_440_660.ogg");
    ASSERT_TRUE(clip->ok()) << clip->errorMessage;
    EXPECT_NEAR(clip->lengthSeconds(), 0.5, 1e-3);
    // Counted per side: half a second holds 220 cycles of 440 Hz and 330 of 660 Hz, so swapped or
    // mixed channels would fail.
    int rising[2] = {0, 0};
    for (std::int64_t i = 1; i < clip->frames(); ++i)
        for (int c = 0; c < 2; ++c)
            if (clip->samples[2 * (i - 1) + c] < 0 && clip->samples[2 * i + c] >= 0) ++rising[c];
    EXPECT_NEAR(rising[0], 220, 3);
    EXPECT_NEAR(rising[1], 330, 3);
}

TEST(WavDecodeTest, MoreThanTwoChannelsFoldIntoLeftAndRight) {
    // Channels 0 and 2 go left, 1 and 3 go right.
    AudioClip clip = decodeWav(wavBytes({1, 4, kMixRate, 16}, {0.2, 0.4, 0.6, -0.4}), "quad.wav");
    ASSERT_TRUE(clip.ok());
    ASSERT_EQ(clip.frames(), 1);
    // The channels on a side are averaged, not added: (0.2 + 0.6) / 2 = 0.4 on the left and (0.4 -
    // 0.4) / 2 = 0 on the right.
    EXPECT_NEAR(clip.samples[0], 0.4, 1e-3);
    EXPECT_NEAR(clip.samples[1], 0.0, 1e-3);
}

TEST(WavDecodeTest, ADataChunkCutShortKeepsTheWholeFramesItHas) {
    std::string bytes = wavBytes({1, 1, kMixRate, 16}, std::vector<double>(100, 0.5));
    // The data chunk's header still announces all 200 bytes. 179 remain, which is 89 whole
    // two-byte frames and one odd byte that must be dropped.
    bytes.resize(bytes.size() - 21);  // 10 frames and a half gone
    AudioClip clip = decodeWav(bytes, "cut.wav");
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(clip.frames(), 89);
}

struct BrokenFile {
    const char* name;
    std::string bytes;  // written as the file; "<none>" writes nothing
    const char* code;
};

// Makes a good small file and overwrites fields of its fmt chunk in place, so only the given
// values are wrong.
std::string wavWithFmt(unsigned tag, int channels, int bits, int blockAlign) {
    std::string bytes = wavBytes({1, 1, 8000, 16}, {0.0, 0.1});
    // The fmt chunk sits after "RIFF....WAVE" and the 12-byte LIST chunk.
    std::size_t fmt = 12 + 12 + 8;
    // Fields are little-endian, low byte first. Only the tag needs both bytes; the others are
    // small enough for their high byte to stay 0.
    bytes[fmt] = static_cast<char>(tag & 0xFF);
    bytes[fmt + 1] = static_cast<char>(tag >> 8);
    bytes[fmt + 2] = static_cast<char>(channels);
    bytes[fmt + 12] = static_cast<char>(blockAlign);
    bytes[fmt + 14] = static_cast<char>(bits);
    return bytes;
}

class BrokenFileTest : public ::testing::TestWithParam<BrokenFile> {};

// Every broken file gives a silent clip, one log line naming it, and its stable code.
TEST_P(BrokenFileTest, GivesASilentClipAndOneLineNamingTheFile) {
    const BrokenFile& b = GetParam();
    AudioTempDir dir;
    std::string name = std::string("sounds/") + b.name;
    if (b.bytes != "<none>") dir.write(name, b.bytes);
    AudioClipCache cache(dir.str());
    LogCapture log;

    auto clip = cache.get(name);
    // A failure is cached like a success: the second request returns the same clip and adds no
    // second log line.
    auto again = cache.get(name);

    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip, again);
    EXPECT_EQ(clip->frames(), 0);
    EXPECT_EQ(clip->errorCode, b.code);
    ASSERT_EQ(log.lines().size(), 1u);
    // The log names the file as "assets/" plus the requested path, not by the real temporary
    // folder.
    EXPECT_NE(log.lines()[0].find("assets/" + name), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(b.code), std::string::npos);
}

// A file that is absent, one that can't be parsed and one whose format can't be handled each have
// their own code. The nofmt text is given an explicit length because it contains zero bytes, which
// would otherwise end it early. The nodata file is cut right after the 16-byte fmt body. In
// badblock the frame size is 7 where one 16-bit channel needs 2.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFileTest,
    ::testing::Values(
        BrokenFile{"missing.wav", "<none>", audio_errc::kMissingFile},
        BrokenFile{"empty.wav", "", audio_errc::kBadFile},
        BrokenFile{"text.wav", "this is not a sound at all", audio_errc::kBadFile},
        BrokenFile{"nofmt.wav", std::string("RIFF\x04\0\0\0WAVE", 12), audio_errc::kBadFile},
        BrokenFile{"nodata.wav", wavWithFmt(1, 1, 16, 2).substr(0, 12 + 12 + 8 + 16),
                   audio_errc::kBadFile},
        BrokenFile{"adpcm.wav", wavWithFmt(2, 1, 4, 1), audio_errc::kUnsupported},
        BrokenFile{"bits12.wav", wavWithFmt(1, 1, 12, 2), audio_errc::kUnsupported},
        BrokenFile{"nochannels.wav", wavWithFmt(1, 0, 16, 0), audio_errc::kUnsupported},
        BrokenFile{"badblock.wav", wavWithFmt(1, 1, 16, 7), audio_errc::kUnsupported},
        BrokenFile{"garbage.ogg", "OggS and then nothing that decodes", audio_errc::kBadFile}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in these names, so "missing.wav"
        // becomes "missing_wav".
        std::string n = info.param.name;
        return n.substr(0, n.find('.')) + "_" + n.substr(n.find('.') + 1);
    });

TEST(AudioClipCacheTest, TheContentsDecideTheFormatNotTheName) {
    AudioTempDir dir;
    // WAV bytes under an .ogg name must decode without even a log line.
    dir.write("sounds/really_a_wav.ogg", test::toneWav(0.1));
    AudioClipCache cache(dir.str());
    LogCapture log;
    auto clip = cache.get("sounds/really_a_wav.ogg");
    EXPECT_TRUE(clip->ok()) << clip->errorMessage;
    EXPECT_NEAR(clip->lengthSeconds(), 0.1, 1e-4);
    EXPECT_TRUE(log.lines().empty());
}

TEST(AudioClipCacheTest, DecodesEachFileOnce) {
    AudioTempDir dir;
    dir.write("sounds/a.wav", test::toneWav(0.25));
    AudioClipCache cache(dir.str());
    auto first = cache.get("sounds/a.wav");
    // If the cache read the file again, it would now get junk. The same pointer with its old
    // length shows that the first result is kept.
    dir.write("sounds/a.wav", "overwritten with junk");
    EXPECT_EQ(cache.get("sounds/a.wav"), first);
    EXPECT_TRUE(first->ok());
    EXPECT_NEAR(first->lengthSeconds(), 0.25, 1e-4);
    EXPECT_EQ(cache.size(), 1u);
}

// The game's own sounds decode cleanly and are as long as the game expects.
TEST(GameSoundsTest, EverySoundUnderAssetsDecodes) {
    AudioClipCache cache(FURROW_ASSETS_DIR);
    LogCapture log;
    struct Expect {
        const char* path;
        double minSeconds, maxSeconds;
    };
    // Allowed length in seconds for each sound, lowest then highest. A replaced sound must stay
    // within its range.
    const Expect sounds[] = {
        {"sounds/engine_loop.wav", 1.0, 4.0},  {"sounds/horn1.wav", 0.3, 2.0},
        {"sounds/horn2.wav", 0.3, 2.0},        {"sounds/click.wav", 0.01, 0.2},
        {"sounds/stop_thud.wav", 0.1, 1.0},    {"sounds/win_jingle.wav", 1.0, 4.0},
        {"sounds/menu_music.wav", 9.0, 12.0},  {"sounds/radio_music1.wav", 6.0, 12.0},
        {"sounds/radio_music2.wav", 6.0, 12.0}};
    for (const Expect& e : sounds) {
        auto clip = cache.get(e.path);
        EXPECT_TRUE(clip->ok()) << clip->errorMessage;
        EXPECT_GE(clip->lengthSeconds(), e.minSeconds) << e.path;
        EXPECT_LE(clip->lengthSeconds(), e.maxSeconds) << e.path;
        // The loudest sample on either side. It must be clearly audible yet stay below full scale
        // at 1.0.
        float peak = 0;
        for (float x : clip->samples) peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.3f) << e.path << " is nearly silent";
        EXPECT_LT(peak, 0.99f) << e.path << " clips";
    }
    // Checked after the loop, so it covers all the sounds at once.
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace furrow
