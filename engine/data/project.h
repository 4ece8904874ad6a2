#pragma once
// The project file, assets/project.json: the scenes in build order, the declared tags and the
// names of layers.
//
//   {"format": "furrow-project/1",
//    "scenes": [{"name": "Start", "file": "scenes/start.json"}, ...],
//    "tags": ["Untagged", "Player", ...],
//    "layers": {"0": "Default", "5": "UI"}}

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/data/diagnostic.h"

namespace furrow {

struct Project {
    std::string assetsDir;
    std::string file;                   // the project file read
    std::vector<SceneEntry> scenes;     // build order; absolute file paths
    std::vector<std::string> tags;      // declared tags, "Untagged" first
    std::map<int, std::string> layers;  // named layers, 0..31
    Diagnostics diagnostics;            // every problem found (a usable project may have some)
    bool readable = false;              // read as a project file: tags and layers are known
    bool usable = false;                // readable and lists a scene to start the game from

    // The layer of that name, or -1.
    int layerIndex(std::string_view name) const;
};

// The project could not be used; carries every problem found.
class ProjectError : public std::runtime_error {
public:
    explicit ProjectError(Diagnostics diagnostics);
    const Diagnostics& diagnostics() const { return diagnostics_; }

private:
    Diagnostics diagnostics_;
};

// Reads a project file; never throws. Scene files are looked up below assetsDir.
Project readProjectFile(const std::string& file, const std::string& assetsDir);

// Reads assetsDir/project.json. Broken entries are skipped and listed in diagnostics; throws
// ProjectError when the file is missing or unreadable, not JSON, of another format, or lists no
// usable scene.
Project loadProject(const std::string& assetsDir);

}  // namespace furrow
