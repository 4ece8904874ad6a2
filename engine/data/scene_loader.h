#pragma once
// Loading scene files into the World: the JSON scene source the SceneManager prepares and
// instantiates scenes through, and instancing a prefab file at run time. Every problem in a file
// is reported to the World (World::reportError, with its data.* code and one line naming the
// file, the JSON location and the object); the broken piece is skipped and the rest is loaded.

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/data/diagnostic.h"

namespace furrow {

class JsonSceneSource : public SceneSource {
public:
    // assetsDir: the assets folder; prefab and asset paths in scene files are relative to it, and
    // so is a relative SceneEntry::path.
    explicit JsonSceneSource(std::string assetsDir);

    // Reads and parses the scene file and every prefab it instances. Touches no World; safe on a
    // worker thread while nothing is being registered. Never throws.
    std::unique_ptr<PreparedScene> prepare(const SceneEntry& entry) override;
    // Creates the prepared scene's objects as roots of the active scene, not woken; reports the
    // problems found while preparing and while building.
    void instantiate(World& world, const SceneEntry& entry, PreparedScene& prepared) override;

    // Also run every type's needs checks after building (off by default: the validator does).
    void setCheckNeeds(bool check) { checkNeeds_ = check; }

    const std::string& assetsDir() const { return assetsDir_; }

private:
    std::string assetsDir_;
    bool checkNeeds_ = false;
};

// The problems the last prepare() found, without a World: for tools and tests.
Diagnostics diagnosticsOf(const PreparedScene& prepared);

// Builds the prefab file `prefabPath` (relative to assetsDir) into world under parent (nullptr =
// a root of the active scene). With wake set it is then woken as World::wake does: at once if
// active in the hierarchy, else when first activated; without, the caller wakes it.
// Problems are reported to the world. Returns the instance's root, or nullptr when the file could
// not be used at all.
SceneObject* instantiatePrefabFile(World& world, const std::string& assetsDir,
                                   const std::string& prefabPath, SceneObject* parent = nullptr,
                                   bool wake = true);

}  // namespace furrow
