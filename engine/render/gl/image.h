#pragma once
// RgbaImage: pixels as the player shows them (8-bit RGBA, top row first), for screenshots and
// image comparisons; PNG files in and out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace furrow {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, rows top first

    bool empty() const { return width <= 0 || height <= 0; }
    // The pixel at column x, row y counted from the top (0..255 per channel).
    glm::u8vec4 at(int x, int y) const;
};

// Why `path` cannot take a file written by writePng, or "" when it can: it must be a regular file
// (replaced) or a new name in an existing folder. No folder is made.
std::string pngTargetProblem(const std::string& path);
// Writes a PNG: the whole file goes to a new file beside the target, which then replaces it, so a
// failed write (a full disk) leaves no half file and an older file as it was. False with *error
// naming the file and the fault.
bool writePng(const std::string& path, const RgbaImage& image, std::string* error);
// Reads a PNG or JPEG as RGBA; nothing with *error naming the file and the fault.
std::optional<RgbaImage> readImage(const std::string& path, std::string* error);

}  // namespace furrow
