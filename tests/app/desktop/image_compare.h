#pragma once
// Comparing frames against reference PNGs under tests/app/desktop/reference/, with a tolerance for
// rasteriser noise (drivers differ in the last bit of a blend or an edge pixel). Set
// FURROW_UPDATE_REFERENCES=1 to write the references from the frames instead; look at each one
// before committing it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/render/gl/image.h"

namespace furrow::test {

struct ImageDiff {
    bool sameSize = false;
    double differentFraction = 1.0;  // pixels off by more than the noise threshold
    double meanError = 255.0;        // mean absolute channel difference, 0..255
};

// Pixels whose channels differ by more than `noise` count as different.
inline ImageDiff compareImages(const RgbaImage& a, const RgbaImage& b, int noise = 40) {
    ImageDiff d;
    if (a.width != b.width || a.height != b.height || a.empty()) return d;
    d.sameSize = true;
    long different = 0;
    double total = 0.0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            int e = std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
            worst = std::max(worst, e);
            total += e;
        }
        if (worst > noise) ++different;
    }
    double pixels = double(a.width) * a.height;
    d.differentFraction = double(different) / pixels;
    d.meanError = total / (pixels * 3.0);
    return d;
}

// The references are Mesa's software rasteriser's pictures: tests draw with it whatever GPU the
// machine has.
inline void useSoftwareGl() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
}

inline std::filesystem::path referenceDir() {
    return std::filesystem::path(FURROW_SOURCE_DIR) / "tests/app/desktop/reference";
}

// Where a failing comparison leaves the frame it got, for a person to look at.
inline std::filesystem::path failureDir() {
    auto dir = std::filesystem::temp_directory_path() / "furrow-screenshot-failures";
    std::filesystem::create_directories(dir);
    return dir;
}

// Checks a frame against reference/<name>.png: at most 1% of pixels beyond the noise and a mean
// error under 3 (of 255). In update mode writes the reference and passes.
inline ::testing::AssertionResult matchesReference(const RgbaImage& frame,
                                                   const std::string& name) {
    std::filesystem::path ref = referenceDir() / (name + ".png");
    const char* update = std::getenv("FURROW_UPDATE_REFERENCES");
    std::string error;
    if (update && std::string(update) == "1") {
        if (!writePng(ref.string(), frame, &error)) return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess() << "wrote " << ref;
    }
    std::optional<RgbaImage> expected = readImage(ref.string(), &error);
    std::filesystem::path got = failureDir() / (name + ".png");
    if (!expected) {
        writePng(got.string(), frame, nullptr);
        return ::testing::AssertionFailure()
               << "no reference: " << error << "; this run's frame is " << got
               << " (FURROW_UPDATE_REFERENCES=1 writes it as the reference)";
    }
    ImageDiff d = compareImages(frame, *expected);
    if (d.sameSize && d.differentFraction <= 0.01 && d.meanError < 3.0)
        return ::testing::AssertionSuccess();
    writePng(got.string(), frame, nullptr);
    return ::testing::AssertionFailure()
           << name << " differs from " << ref << ": "
           << (d.sameSize ? ""
                          : "sizes differ (" + std::to_string(frame.width) + "x" +
                                std::to_string(frame.height) + " against " +
                                std::to_string(expected->width) + "x" +
                                std::to_string(expected->height) + "); ")
           << d.differentFraction * 100.0 << "% of pixels differ, mean error " << d.meanError
           << "; this run's frame is " << got;
}

}  // namespace furrow::test
