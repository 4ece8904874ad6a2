#pragma once
// Asset paths as scene, prefab and project files write them ("sounds/horn.wav"): each must lead,
// once links and ".." are resolved, to a regular file inside the assets folder.

#include <string>

namespace furrow {

struct AssetPath {
    std::string full;     // the file, absolute and resolved; "" when the path cannot be used
    std::string code;     // "" when it can; else data.missing-asset or data.asset-outside
    std::string problem;  // why not: "does not exist under assets/", "leads outside assets/ ..."

    bool ok() const { return code.empty(); }
};

// Resolves `relative` against assetsDir. An absolute path, one that climbs out with "..", or one
// through a link that points out, is data.asset-outside; a missing file, a folder, a pipe or a
// device is data.missing-asset.
AssetPath resolveAssetPath(const std::string& assetsDir, const std::string& relative);

}  // namespace furrow
