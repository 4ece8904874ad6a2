// The PNG writer: it keeps a picture whole or not at all, writes only regular files, and makes no
// folders.
#include "engine/render/gl/image.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace furrow::test {
namespace {

namespace fs = std::filesystem;

// A picture of noise, so that it does not compress: about width * height * 4 bytes as a PNG.
RgbaImage noise(int width, int height, unsigned seed) {
    RgbaImage img;
    img.width = width;
    img.height = height;
    // The cast comes first so that the whole product is worked out in std::size_t and not in int.
    // Each pixel takes four bytes.
    img.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    // The same seed gives the same bytes each time, so a failure repeats, while different seeds
    // keep the pictures in one test distinct.
    std::mt19937 random(seed);
    for (std::uint8_t& p : img.pixels) p = static_cast<std::uint8_t>(random());
    return img;
}

std::string contents(const fs::path& file) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PngWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Anything an earlier run left under the same id is cleared before the folder is made.
        dir = fs::temp_directory_path() / ("furrow-png-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed clean-up there instead of throwing out
        // of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The names in the folder, the picture's own and any left-over temporary file.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        // A directory iterator promises no order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir;
};

TEST_F(PngWriterTest, ANewFileAndAReplacedOneHoldTheWholePictureAndNothingElseIsLeft) {
    // Both pictures hold 512 bytes of pixels, 16 * 8 * 4 and 8 * 16 * 4, so only the width tells a
    // swapped shape from the right one.
    const RgbaImage first = noise(16, 8, 1), second = noise(8, 16, 2);
    std::string error;
    ASSERT_TRUE(writePng((dir / "shot.png").string(), first, &error)) << error;
    // The permissions are changed between the two writes to show that a replaced file keeps the
    // ones it had.
    fs::permissions(dir / "shot.png", fs::perms(0640));
    ASSERT_TRUE(writePng((dir / "shot.png").string(), second, &error)) << error;
    std::optional<RgbaImage> back = readImage((dir / "shot.png").string(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, 8);
    EXPECT_EQ(back->pixels, second.pixels);
    EXPECT_EQ(fs::status(dir / "shot.png").permissions(), fs::perms(0640));
    EXPECT_EQ(files(), std::vector<std::string>{"shot.png"});
}

TEST_F(PngWriterTest, TargetsThatAreNotANewOrRegularFileAreRefusedAndNoFolderIsMade) {
    fs::create_directories(dir / "folder");
    struct Case {
        std::string path;
        const char* says;
    };
    // Each message must name the path and give the reason. /proc/version reports itself as a
    // regular file, so it gets past the check that stops the folders and devices and has to fail
    // at the writing.
    const Case cases[] = {
        {"", "no file name"},
        {(dir / "missing/deeper/shot.png").string(), "does not exist"},
        {(dir / "folder").string(), "not a regular file"},
        {(dir / "folder/").string(), "not a regular file"},
        {"/dev/full", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {"/proc/version", "cannot be written"},
    };
    const std::string version = contents("/proc/version");
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(writePng(c.path, noise(4, 4, 3), &error)) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(contents("/proc/version"), version);
    EXPECT_EQ(files(), std::vector<std::string>{"folder"});
}

// Files may grow only so far (as on a disk that fills up) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default this signal ends the process, so it is ignored before the limit is lowered.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a short write instead of a signal
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
        // limit again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Undone in reverse order: the limit is lifted before the old handler returns, so no write
        // can meet the limit with the signal active.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(PngWriterTest, AWriteCutShortFailsAndLeavesNoHalfFileAndTheOlderPictureWhole) {
    // The small picture has only 256 bytes of pixels and fits well under the 4096 byte limit,
    // which cuts the big one off partway.
    const RgbaImage small = noise(8, 8, 4), big = noise(64, 64, 5);  // about 16 KB of PNG
    std::string error;
    ASSERT_TRUE(writePng((dir / "kept.png").string(), small, &error)) << error;
    const std::string before = contents(dir / "kept.png");
    bool newFile = true, replaced = true;
    std::string newError, replaceError;
    {
        // The limit covers just the two writes. Their results are kept in variables and checked
        // after the block, so the test's own output and file reads are not limited.
        FileSizeLimit limit(4096);
        newFile = writePng((dir / "new.png").string(), big, &newError);
        replaced = writePng((dir / "kept.png").string(), big, &replaceError);
    }
    EXPECT_FALSE(newFile);
    EXPECT_NE(newError.find("new.png: cannot be written"), std::string::npos) << newError;
    EXPECT_FALSE(replaced);
    EXPECT_NE(replaceError.find("kept.png"), std::string::npos) << replaceError;
    // Comparing the bytes shows that the failed replacement never touched the old file, and the
    // listing below that no temporary file stayed behind.
    EXPECT_EQ(contents(dir / "kept.png"), before);
    EXPECT_EQ(files(), std::vector<std::string>{"kept.png"});
}

}  // namespace
}  // namespace furrow::test
