// Fuzz target: the scene and prefab loader with the validator. The input is a scene or prefab
// file, optionally followed by a line "//prefab" and a second file that the first may instance
// as "prefabs/fuzz.json". Both are written into a copy of the game's assets (made once, in a temp
// folder), so that the input can also instance the game's own prefabs and name its sounds,
// animations, materials and fonts. The file is validated as `furrow validate FILE` does, and the
// second one is instanced at run time as a behaviour would (not woken: no game code runs).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/host.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_loader.h"
#include "engine/data/validator.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

// The game's assets copied into a temp folder: regular files only, as the game reads them.
struct AssetsCopy {
    furrow::TempDir temp{"furrow-fuzz-scene"};
    std::string dir;
    std::vector<std::string> tags;

    AssetsCopy() {
        if (temp.path().empty()) __builtin_trap();
        dir = (fs::path(temp.path()) / "assets").string();
        fs::copy(FURROW_ASSETS_DIR, dir, fs::copy_options::recursive);
        furrow::Project project =
            furrow::readProjectFile((fs::path(dir) / "project.json").string(), dir);
        tags = project.tags;
        furrow::registerAllTypes();
    }
};

AssetsCopy& assets() {
    static AssetsCopy copy;
    return copy;
}

constexpr std::string_view kPrefabMark = "\n//prefab\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AssetsCopy& a = assets();
    std::string_view input = furrow::fuzz::asText(data, size);
    std::string_view first = input, second;
    if (std::size_t mark = input.find(kPrefabMark); mark != std::string_view::npos) {
        first = input.substr(0, mark);
        second = input.substr(mark + kPrefabMark.size());
    }
    fs::path scene = fs::path(a.dir) / "scenes" / "fuzz.json";
    fs::path prefab = fs::path(a.dir) / "prefabs" / "fuzz.json";
    std::error_code ec;
    fs::remove(prefab, ec);
    if (!furrow::fuzz::writeFile(scene, first)) __builtin_trap();
    if (!second.empty() && !furrow::fuzz::writeFile(prefab, second)) __builtin_trap();

    // What `furrow validate FILE` does, with the project's tags read once rather than per input
    // (reading the project opens every scene it lists, which would take most of the time).
    furrow::Diagnostics found = first.find("furrow-project/1") == std::string_view::npos
                                    ? furrow::validateSceneFile(scene.string(), a.dir, a.tags)
                                    : furrow::validateFile(scene.string(), a.dir);
    for (const furrow::Diagnostic& d : found) (void)d.text();

    if (!second.empty()) {
        furrow::World world;
        world.declareTags(a.tags);
        furrow::instantiatePrefabFile(world, a.dir, "prefabs/fuzz.json", nullptr, false);
    }
    return 0;
}
