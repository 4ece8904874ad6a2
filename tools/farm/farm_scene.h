#pragma once
// The driving scene "Gameplay" and every file it uses, generated from the farm layout:
// assets/scenes/gameplay.json, the prefabs under assets/prefabs/driving/ and the materials under
// assets/materials/farm/.
#include <string>
#include <vector>

#include "tools/farm/farm_layout.h"
#include "tools/farm/json_text.h"

namespace furrow::farm {

inline constexpr const char* kScenePath = "scenes/gameplay.json";          // under assets/
inline constexpr const char* kLayoutFile = "tools/farm/farm_layout.json";  // under the sources

struct GeneratedFile {
    std::string path;  // under assets/
    std::string text;
};

// The scene document itself (its controller wired to everything it reaches).
Json gameplayScene(const Layout& layout);
// Every file, the scene last. Throws LayoutError or std::runtime_error for a layout that names
// something the generator cannot build.
std::vector<GeneratedFile> generateFarm(const Layout& layout);

// Writes the files under assetsDir; returns one line per file that could not be written.
std::vector<std::string> writeFiles(const std::string& assetsDir,
                                    const std::vector<GeneratedFile>& files);
// One line per file under assetsDir that is missing or differs from what the generator makes.
std::vector<std::string> staleFiles(const std::string& assetsDir,
                                    const std::vector<GeneratedFile>& files);

}  // namespace furrow::farm
