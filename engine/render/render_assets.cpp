// The per-World mesh and material cache.
#include "engine/render/render_assets.h"

#include <filesystem>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/obj_loader.h"

namespace furrow {

RenderAssets::RenderAssets(World& /*world*/) : assetsDir_(FURROW_DEFAULT_ASSETS_DIR) {}

std::string RenderAssets::full(const std::string& path) const {
    std::filesystem::path p(path);
    return p.is_relative() ? (std::filesystem::path(assetsDir_) / p).string() : path;
}

std::string RenderAssets::display(const std::string& path) const {
    return std::filesystem::path(path).is_relative() ? "assets/" + path : path;
}

// Entries are keyed by the path as written, so two spellings of one file give two materials. A
// failed load is cached as well, which is why it is logged once and not retried.
Material* RenderAssets::material(const std::string& path) {
    if (path.empty()) return nullptr;
    if (auto it = materials_.find(path); it != materials_.end()) return it->second.get();
    auto m = std::make_unique<Material>(loadMaterialFile(full(path), display(path), assetsDir_));
    m->path = path;
    if (!m->ok()) logLine("render: " + m->errorMessage + " [" + m->errorCode + "]");
    // Taken before the move empties m; the material sits on the heap, so the pointer survives
    // later insertions.
    Material* out = m.get();
    materials_.emplace(path, std::move(m));
    return out;
}

Material& RenderAssets::requireMaterial(const MaterialRef& ref, const Component& owner,
                                        std::string_view field) {
    if (Material* m = material(ref)) return *m;
    // Reached only for an empty path: a broken file still yields a Material from material().
    throw SceneError(errc::kNoneReference, owner.describe() + ": material field \"" +
                                               std::string(field) + "\" is not set");
}

std::shared_ptr<const Mesh> RenderAssets::mesh(const std::string& name) {
    if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
    Mesh m;
    // Built-in names win; otherwise an extension decides: "barn.obj" is loaded as a model, while
    // "barn" becomes an empty mesh with an unknown-mesh error.
    if (std::optional<Mesh> primitive = makePrimitive(name)) {
        m = std::move(*primitive);
    } else if (std::filesystem::path(name).has_extension()) {
        m = loadObjFile(full(name), display(name));
        m.name = name;
    } else {
        m.name = name;
        m.errorCode = render_errc::kUnknownMesh;
        m.errorMessage = "no built-in mesh \"" + name + "\" (cube, sphere, cylinder, capsule, " +
                         "plane, quad) and not a model file path";
    }
    // Failures go into the cache too, so a bad name asked for every frame logs one line.
    if (!m.ok()) logLine("render: " + m.errorMessage + " [" + m.errorCode + "]");
    auto shared = std::make_shared<const Mesh>(std::move(m));
    meshes_.emplace(name, shared);
    return shared;
}

}  // namespace furrow
