// PNG in and out through stb_image and stb_image_write.
#include "engine/render/gl/image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace furrow {

// Moves 8-bit RGBA pictures between memory and image files. Writing checks the picture and the
// target, encodes the whole PNG in memory, writes it to a temporary file in the target's folder
// and renames that over the target. Reading has stb_image decode to four channels and copies the
// result into the picture's own vector. Failures come back as a false or empty result, with a
// message if the caller passed a place for it. A pixel asked for outside the picture is
// transparent black.
glm::u8vec4 RgbaImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

namespace {

namespace fs = std::filesystem;

// The file a write lands in: the target itself, or the regular file a link at it names.
fs::path resolvedTarget(const std::string& path) {
    std::error_code ec;
    fs::path target(path);
    // symlink_status looks at the link itself, not at what it names. Were the link not resolved,
    // the rename in writePng would replace the link and leave the file behind it unchanged.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::path real = fs::weakly_canonical(target, ec);
        if (!ec) return real;
    }
    return target;
}

// Writes all of `bytes` to fd; false with errno set on the first failed write.
bool writeAll(int fd, const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is given here for systemError to put
            // into words.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        // A write may take only part of the bytes; the loop goes on from the first one not yet
        // written.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string systemError(const char* what) {
    return std::string(what) + " (" + std::strerror(errno) + ")";
}

}  // namespace

std::string pngTargetProblem(const std::string& path) {
    if (path.empty()) return "no file name given";
    std::error_code ec;
    const fs::path target = resolvedTarget(path);
    const fs::file_status status = fs::status(target, ec);
    if (fs::exists(status)) {
        if (!fs::is_regular_file(status)) return "is not a regular file";
        return "";
    }
    // A path such as "shots/" has an empty file name.
    if (target.filename().empty() || target.filename() == "." || target.filename() == "..")
        return "names a folder, not a file";
    // A bare "shot.png" has no parent path and means the current folder.
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (!fs::is_directory(parent, ec)) return "the folder " + parent.string() + " does not exist";
    return "";
}

bool writePng(const std::string& path, const RgbaImage& image, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    // The encoder reads width * height * 4 bytes without knowing the vector's length, so a 2 x 2
    // picture must hold exactly 16.
    if (image.empty() ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return fail("no picture to write");
    if (std::string problem = pngTargetProblem(path); !problem.empty()) return fail(problem);
    std::vector<unsigned char> png;
    // Captures nothing, so it can pass as a plain C callback; the vector arrives through
    // `context`, and pieces are appended in the order they come.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        const auto* bytes = static_cast<const unsigned char*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.pixels.data(),
                                image.width * 4) ||
        png.empty())
        return fail("the picture could not be encoded as a PNG");

    const fs::path target = resolvedTarget(path);
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // In the same folder, so the rename stays within one file system. For "shot.png" the pattern
    // is ".shot.png.XXXXXX", and mkstemp puts the real name into this string.
    std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(
            systemError(("cannot be written: no new file can be made in " + dir.string()).c_str()));
    // An existing file keeps its permissions; a new one gets the usual ones for new files.
    struct stat old {};
    // mkstemp makes files only their owner can read and write, so the mode has to be set in either
    // case.
    if (::stat(target.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        // The mask can only be read by setting it, so it is set to 0 and put back at once. A mask
        // of 022 gives mode 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    auto discard = [&](const std::string& why) {
        ::unlink(temp.c_str());
        return fail(why);
    };
    if (!writeAll(fd, png)) {
        // The message is made before close and unlink, since either may change errno.
        std::string why = systemError("cannot be written");
        ::close(fd);
        return discard(why);
    }
    // The bytes must reach the disk before the name points at them. EINVAL and EROFS mean that
    // this kind of file cannot be synced, which is no write failure.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        std::string why = systemError("cannot be written");
        ::close(fd);
        return discard(why);
    }
    // Closing can still report a delayed write error, so the target is not replaced until it
    // succeeds.
    if (::close(fd) != 0) return discard(systemError("cannot be written"));
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return discard(systemError("cannot be replaced"));
    return true;
}

std::optional<RgbaImage> readImage(const std::string& path, std::string* error) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        if (error) {
            std::error_code ec;
            // Only chooses between the two messages; the load has failed either way.
            bool exists = std::filesystem::exists(path, ec);
            *error = path + ": " +
                     (exists ? std::string("not a readable image (") + stbi_failure_reason() + ")"
                             : std::string("no such file"));
        }
        return std::nullopt;
    }
    RgbaImage image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    std::memcpy(image.pixels.data(), data, image.pixels.size());
    // stb_image owns this buffer, so it is released only after the copy.
    stbi_image_free(data);
    return image;
}

}  // namespace furrow
