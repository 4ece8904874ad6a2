#pragma once
// The validator: everything the loader would report for a file, plus every type's needs checks,
// without running the game. Types must be registered first.

#include <string>
#include <vector>

#include "engine/data/diagnostic.h"

namespace furrow {

// Checks one scene or prefab file: builds it into a scratch World (never woken) whose declared
// tags are `tags`, then runs each component's needs checks.
Diagnostics validateSceneFile(const std::string& file, const std::string& assetsDir,
                              const std::vector<std::string>& tags);

// Checks a project, scene or prefab file, told apart by its "format". Tags come from
// assetsDir/project.json (whose problems are included when it cannot be read at all).
Diagnostics validateFile(const std::string& file, const std::string& assetsDir);

struct ValidationReport {
    std::vector<std::string> files;  // every file checked, as shown in messages
    Diagnostics diagnostics;
};

// The project file, every scene it lists and every prefab under assetsDir/prefabs/ (in path
// order). A problem inside a prefab is listed once, however many scenes instance it.
ValidationReport validateProject(const std::string& assetsDir);

}  // namespace furrow
