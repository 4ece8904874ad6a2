// A fuzz target's failures and seeds, each run once through the target: none may crash, trip a
// sanitizer or break the target's own checks. One test per file, named after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The files found while the tests are being registered decide which tests exist: each regular file
// becomes one parameter, and its path supplies both the test's name and the bytes to run.
// FURROW_FUZZ_TARGET picks the folders and must name the same target whose entry point is linked
// in here.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace furrow::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> replayedFiles() {
    std::vector<fs::path> files;
    for (const char* folder : {"failures", "seeds"}) {
        fs::path dir = fs::path(FURROW_SOURCE_DIR) / "fuzz" / folder / FURROW_FUZZ_TARGET;
        std::error_code ec;
        // Passing ec leaves the iterator at its end when a folder cannot be opened, so a target
        // without one of the folders adds no files instead of throwing.
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the test order stable.
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<fs::path> {};

TEST_P(FuzzReplay, RunsThroughTheTargetCleanly) {
    std::ifstream in(GetParam(), std::ios::binary);
    ASSERT_TRUE(in) << GetParam();
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << GetParam();
}

// "scene_failures_crash_3f2a..." from fuzz/failures/scene/crash-3f2a...
std::string testName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string name = std::string(FURROW_FUZZ_TARGET) + "_" +
                       info.param.parent_path().parent_path().filename().string() + "_" +
                       info.param.filename().string();
    // GoogleTest accepts only letters, digits and underscores in these names.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzReplay, ::testing::ValuesIn(replayedFiles()), testName);
// Without this, GoogleTest fails a suite that has no files to run.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzReplay);

}  // namespace
}  // namespace furrow::test
