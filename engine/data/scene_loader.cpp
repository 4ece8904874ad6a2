// The JSON scene source and run-time prefab instancing.
#include "engine/data/scene_loader.h"

#include <filesystem>

#include "engine/data/asset_path.h"
#include "engine/data/scene_builder.h"
#include "engine/data/scene_document.h"

namespace furrow {

namespace {

// Turns scene and prefab files into objects in two steps: readSceneDocument parses a file without
// touching the World, then buildAndReport creates the objects and reports what went wrong in both
// steps. For a scene the steps are split between prepare and instantiate, and this struct carries
// the document from one to the other. instantiatePrefabFile runs both in a single call.
struct PreparedJsonScene : PreparedScene {
    SceneDocument doc;
};

void reportAll(World& world, const Diagnostics& diagnostics) {
    for (const Diagnostic& d : diagnostics) world.reportError(d.code, d.text());
}

// Builds doc and reports everything; a failure inside the builder (only memory exhaustion can
// cause one) is reported, never thrown into the frame loop.
std::vector<SceneObject*> buildAndReport(World& world, const SceneDocument& doc,
                                         const BuildOptions& options) {
    // Starts from a copy because doc is const: building problems are added after the reading ones,
    // and instantiating the same document again does not pile them up.
    Diagnostics found = doc.diagnostics;
    std::vector<SceneObject*> roots;
    try {
        // An unusable document builds nothing, yet its diagnostics are still reported below. If
        // the builder throws, the assignment never happens and roots stays empty.
        if (doc.usable) roots = buildSceneDocument(world, doc, options, found);
    } catch (const std::exception& e) {
        world.reportError(data_errc::kTooLarge,
                          (doc.files.empty() ? std::string("scene") : doc.files[0]) +
                              ": building stopped: " + e.what());
    }
    reportAll(world, found);
    return roots;
}

}  // namespace

JsonSceneSource::JsonSceneSource(std::string assetsDir) : assetsDir_(std::move(assetsDir)) {}

std::unique_ptr<PreparedScene> JsonSceneSource::prepare(const SceneEntry& entry) {
    auto prepared = std::make_unique<PreparedJsonScene>();
    std::filesystem::path path(entry.path);
    if (path.is_relative()) path = std::filesystem::path(assetsDir_) / path;
    prepared->doc = readSceneDocument(path.string(), assetsDir_);
    return prepared;
}

void JsonSceneSource::instantiate(World& world, const SceneEntry& /*entry*/,
                                  PreparedScene& prepared) {
    // The pointer form of the cast gives null on a mismatch instead of throwing, so a foreign
    // scene becomes a reported error.
    auto* scene = dynamic_cast<PreparedJsonScene*>(&prepared);
    if (!scene) {
        world.reportError(data_errc::kBadFormat,
                          "a scene prepared by another loader was handed "
                          "to the JSON scene source");
        return;
    }
    BuildOptions options;
    options.assetsDir = assetsDir_;
    options.checkNeeds = checkNeeds_;
    buildAndReport(world, scene->doc, options);
}

// Covers reading problems only, since building adds to a separate copy. A scene from another
// loader also gives an empty list.
Diagnostics diagnosticsOf(const PreparedScene& prepared) {
    auto* scene = dynamic_cast<const PreparedJsonScene*>(&prepared);
    return scene ? scene->doc.diagnostics : Diagnostics{};
}

SceneObject* instantiatePrefabFile(World& world, const std::string& assetsDir,
                                   const std::string& prefabPath, SceneObject* parent, bool wake) {
    AssetPath path = resolveAssetPath(assetsDir, prefabPath);
    if (!path.ok()) {
        // Only an outside-the-assets failure keeps its own code; any other path problem is
        // reported as a missing prefab.
        const char* code = path.code == data_errc::kAssetOutside ? data_errc::kAssetOutside
                                                                 : data_errc::kMissingPrefab;
        world.reportError(
            code, printable(displayPath(assetsDir + "/" + prefabPath, assetsDir) + ": prefab \"" +
                            prefabPath + "\" " + path.problem + " [" + code + "]"));
        return nullptr;
    }
    SceneDocument doc = readSceneDocument(path.full, assetsDir);
    // Clearing usable before buildAndReport makes it skip building while still reporting this
    // diagnostic.
    if (doc.usable && !doc.prefab) {
        doc.usable = false;
        Diagnostic d;
        d.code = data_errc::kBadFormat;
        d.file = doc.files[0];
        d.pointer = "/format";
        d.expected = "\"furrow-prefab/1\"";
        d.found = "a scene file";
        d.message = "a scene file cannot be instanced as a prefab";
        doc.diagnostics.push_back(std::move(d));
    }
    BuildOptions options;
    options.assetsDir = assetsDir;
    options.parent = parent;
    std::vector<SceneObject*> roots = buildAndReport(world, doc, options);
    // Empty when the document was unusable or building stopped on an exception. Otherwise the
    // first root is the instance, as a prefab file has one root.
    if (roots.empty()) return nullptr;
    // Marking it live even when inactive: it then wakes when it is first activated.
    if (wake) world.wake(*roots.front());
    return roots.front();
}

}  // namespace furrow
