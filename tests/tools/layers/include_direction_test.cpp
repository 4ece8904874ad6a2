// The layers depend downwards only (game -> services -> engine, app on top): every #include line
// of every tracked source file under engine/, services/ and game/ is checked, and a failure names
// the file, the line and the header that breaks the rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace furrow::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The layers, lowest first; a file may include headers of its own layer and the ones below.
constexpr const char* kLayers[] = {"engine", "services", "game", "app"};

// The layer of a path relative to the source root, or none for tests/, tools/, system headers...
std::optional<int> layerOf(const std::string& relativePath) {
    for (int i = 0; i < static_cast<int>(std::size(kLayers)); ++i) {
        std::string prefix = std::string(kLayers[i]) + "/";
        if (relativePath.rfind(prefix, 0) == 0) return i;
    }
    return std::nullopt;
}

struct Violation {
    std::string file;
    int line = 0;
    std::string header;
    std::string describe() const {
        return file + ":" + std::to_string(line) + ": includes \"" + header +
               "\", a header of a higher layer";
    }
    friend bool operator==(const Violation&, const Violation&) = default;
};

// The include lines of one source file (`file` relative to the root) that reach a higher layer.
// Headers are looked up from the root (the project's include directory) and, for quoted
// includes, beside the file, so "../../game/x.h" is caught as well as "game/x.h".
std::vector<Violation> upwardIncludes(const std::string& file, const std::string& text) {
    static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    std::vector<Violation> out;
    std::optional<int> own = layerOf(file);
    if (!own) return out;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, includeLine)) continue;
        std::string header = m[2].str();
        std::optional<int> target = layerOf(fs::path(header).lexically_normal().generic_string());
        if (m[1].str() == "\"" && !target) {
            std::string beside =
                (fs::path(file).parent_path() / header).lexically_normal().generic_string();
            target = layerOf(beside);
        }
        if (target && *target > *own) out.push_back({file, number, header});
    }
    return out;
}

bool isSource(const fs::path& p) {
    static const char* kExtensions[] = {".h", ".hpp", ".cpp", ".cc", ".inl"};
    for (const char* e : kExtensions)
        if (p.extension() == e) return true;
    return false;
}

// The tracked files under the layer folders (relative to root); every source file there when the
// tree is not a git checkout.
std::vector<std::string> sourceFiles(const fs::path& root) {
    std::vector<std::string> files;
    std::string command = "git -C '" + root.string() + "' ls-files -z -- engine services game app";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::string listing;
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            listing.append(buffer, n);
        if (pclose(pipe) == 0) {
            std::istringstream names(listing);
            for (std::string name; std::getline(names, name, '\0');)
                if (isSource(name) && fs::exists(root / name)) files.push_back(name);
        }
    }
    if (!files.empty()) return files;
    for (const char* layer : kLayers) {
        if (!fs::is_directory(root / layer)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / layer))
            if (entry.is_regular_file() && isSource(entry.path()))
                files.push_back(fs::relative(entry.path(), root).generic_string());
    }
    return files;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(IncludeDirectionTest, NoSourceFileIncludesAHeaderOfAHigherLayer) {
    const fs::path root = FURROW_SOURCE_DIR;
    std::vector<std::string> files = sourceFiles(root);
    ASSERT_FALSE(files.empty()) << "no sources found under " << root;
    bool sawEngine = false;
    std::vector<std::string> found;
    for (const std::string& file : files) {
        sawEngine = sawEngine || layerOf(file) == 0;
        for (const Violation& v : upwardIncludes(file, readFile(root / file)))
            found.push_back(v.describe());
    }
    EXPECT_TRUE(sawEngine) << "the engine's sources were not found under " << root;
    EXPECT_THAT(found, IsEmpty());
}

struct ScanCase {
    const char* name;
    const char* file;
    const char* text;
    std::vector<Violation> expected;
};

class IncludeScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(IncludeScanTest, FindsTheUpwardIncludesAndNothingElse) {
    const ScanCase& c = GetParam();
    EXPECT_EQ(upwardIncludes(c.file, c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, IncludeScanTest,
    ::testing::Values(
        ScanCase{"EngineIncludingGame",
                 "engine/core/world.cpp",
                 "#include \"engine/core/world.h\"\n\n#include \"game/driving/tractor.h\"\n",
                 {{"engine/core/world.cpp", 3, "game/driving/tractor.h"}}},
        ScanCase{"EveryHigherLayerFromTheEngine",
                 "engine/ui/canvas.h",
                 "#include <services/ads/ad_service.h>\n#include \"app/host.h\"\n"
                 "#  include \"game/state/level.h\"\n",
                 {{"engine/ui/canvas.h", 1, "services/ads/ad_service.h"},
                  {"engine/ui/canvas.h", 2, "app/host.h"},
                  {"engine/ui/canvas.h", 3, "game/state/level.h"}}},
        ScanCase{"ServicesIncludingGameOrApp",
                 "services/ads/ad_service.cpp",
                 "#include \"engine/core/world.h\"\n#include \"services/ads/ad_service.h\"\n"
                 "#include \"game/ads/offers.h\"\n#include \"app/player.h\"\n",
                 {{"services/ads/ad_service.cpp", 3, "game/ads/offers.h"},
                  {"services/ads/ad_service.cpp", 4, "app/player.h"}}},
        ScanCase{"GameIncludingApp",
                 "game/jam/yard.cpp",
                 "#include \"services/gestures/gesture_service.h\"\n#include \"app/scenario.h\"\n",
                 {{"game/jam/yard.cpp", 2, "app/scenario.h"}}},
        ScanCase{"ARelativePathUpIntoAHigherLayer",
                 "engine/core/world.cpp",
                 "#include \"object.h\"\n#include \"../../game/state/level.h\"\n",
                 {{"engine/core/world.cpp", 2, "../../game/state/level.h"}}},
        ScanCase{"DownwardAndSystemIncludes",
                 "app/player.cpp",
                 "#include <vector>\n#include <SDL2/SDL.h>\n#include \"game/state/level.h\"\n"
                 "#include \"services/ads/ad_service.h\"\n#include \"engine/core/world.h\"\n",
                 {}},
        ScanCase{"CommentsAndLookalikes",
                 "engine/core/world.h",
                 "// #include \"game/state/level.h\"\n"
                 "#include \"engine/core/gameplay.h\"\n#include <game_controller.h>\n"
                 "std::string s = \"#include \\\"game/x.h\\\"\";\n",
                 {}},
        ScanCase{"FilesOutsideTheLayers",
                 "tests/game/state/level_test.cpp",
                 "#include \"app/scenario.h\"\n#include \"game/state/level.h\"\n",
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace furrow::test
