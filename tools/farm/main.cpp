// farm_scene: writes the driving scene "Gameplay" and the prefabs and materials it uses from the
// farm layout, or checks that the files on disk are what it would write.
//   farm_scene [--layout FILE] [--assets DIR]           generate
//   farm_scene --check [--layout FILE] [--assets DIR]   compare, write nothing
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/farm/farm_scene.h"

#ifndef FURROW_ASSETS_DIR
#define FURROW_ASSETS_DIR "assets"
#endif
#ifndef FURROW_SOURCE_DIR
#define FURROW_SOURCE_DIR "."
#endif

namespace {

constexpr int kExitClean = 0;
constexpr int kExitProblems = 1;
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    using namespace furrow::farm;
    std::string assets = FURROW_ASSETS_DIR;
    std::string layoutPath = std::string(FURROW_SOURCE_DIR) + "/" + kLayoutFile;
    bool checking = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--check") {
            checking = true;
        } else if (arg == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (arg == "--layout" && i + 1 < argc) {
            layoutPath = argv[++i];
        } else {
            std::cerr << "usage: farm_scene [--check] [--layout FILE] [--assets DIR]\n";
            return kExitUsage;
        }
    }
    std::vector<GeneratedFile> files;
    try {
        files = generateFarm(readLayoutFile(layoutPath));
    } catch (const std::exception& e) {
        std::cerr << "farm_scene: " << e.what() << "\n";
        return kExitProblems;
    }
    if (checking) {
        std::vector<std::string> stale = staleFiles(assets, files);
        for (const std::string& s : stale) std::cerr << s << "\n";
        if (!stale.empty()) {
            std::cerr << "farm_scene --check: " << stale.size()
                      << " file(s) stale: run farm_scene to write them\n";
            return kExitProblems;
        }
        std::cout << "all " << files.size() << " farm files are up to date\n";
        return kExitClean;
    }
    std::vector<std::string> errors = writeFiles(assets, files);
    for (const std::string& e : errors) std::cerr << e << "\n";
    if (!errors.empty()) return kExitProblems;
    std::cout << "wrote " << files.size() << " files under " << assets << "\n";
    return kExitClean;
}
