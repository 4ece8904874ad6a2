#pragma once
// RenderAssets: the per-World cache of meshes (built-in primitives and OBJ models) and shared
// materials. Everything it hands out lives as long as the World. A missing or broken file is
// logged once, naming it, and gives something harmless: an empty mesh (nothing drawn) or a plain
// white lit material.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/registry.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace furrow {

class World;

// Asset kind tag of model files (Wavefront OBJ) for MeshRenderer::model.
struct ModelAsset {
    static constexpr const char* kAssetKind = "model";
};
using ModelRef = AssetRef<ModelAsset>;

class RenderAssets {
public:
    explicit RenderAssets(World& world);

    // Where asset paths are looked up (defaults to the build's assets folder).
    void setAssetsDir(std::string dir) { assetsDir_ = std::move(dir); }
    const std::string& assetsDir() const { return assetsDir_; }

    // The shared material of a file (path under assets/, or absolute); null for an empty path.
    Material* material(const std::string& path);
    Material* material(const MaterialRef& ref) { return material(ref.path); }
    // The same for a field the scene must fill: throws SceneError (scene.none-reference) naming
    // `owner` and `field` when the reference is empty.
    Material& requireMaterial(const MaterialRef& ref, const Component& owner,
                              std::string_view field);
    // A primitive by name ("cube") or an OBJ model by path; never null.
    std::shared_ptr<const Mesh> mesh(const std::string& primitiveOrPath);
    // The white lit material drawn where a renderer has no material for a slot.
    const Material& defaultMaterial() const { return default_; }

private:
    std::string full(const std::string& path) const;
    std::string display(const std::string& path) const;

    std::string assetsDir_;
    std::map<std::string, std::unique_ptr<Material>, std::less<>> materials_;
    std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> meshes_;
    Material default_;
};

}  // namespace furrow
