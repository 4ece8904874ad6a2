// MeshRenderer: mesh lookup, shared and own materials, world bounds.
#include "engine/render/mesh_renderer.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

// Resolves what a renderer draws, looking meshes and shared materials up in the World's
// RenderAssets service on each call. Own material copies sit in instances_, indexed like
// materials, each with the path it was copied from; comparing that path with the slot's current
// one decides whether the copy still applies.
void MeshRenderer::bind(TypeBuilder<MeshRenderer>& type) {
    type FURROW_FIELDS(MeshRenderer, mesh, model, materials, castShadows, receiveShadows);
}

RenderAssets& MeshRenderer::assets() const {
    return world().service<RenderAssets>();
}

std::shared_ptr<const Mesh> MeshRenderer::meshData() const {
    return assets().mesh(model.empty() ? mesh : model.path);
}

Material* MeshRenderer::sharedMaterial(int slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= materials.size()) return nullptr;
    return assets().material(materials[static_cast<std::size_t>(slot)]);
}

Material& MeshRenderer::material(int slot) {
    const MaterialRef& ref = entryOf(materials, slot, *this, "materials");
    // Only grows. Reallocation does not move the Materials themselves, as each is held by pointer,
    // so references returned earlier survive it.
    if (instances_.size() < materials.size()) instances_.resize(materials.size());
    Instance& inst = instances_[static_cast<std::size_t>(slot)];
    // Repointing the slot replaces the copy here, which discards its changes and ends references
    // to it.
    if (!inst.material || inst.from != ref.path) {
        const Material* shared = assets().material(ref);
        inst.material = std::make_unique<Material>(shared ? *shared : assets().defaultMaterial());
        inst.from = ref.path;
    }
    return *inst.material;
}

const Material& MeshRenderer::drawnMaterial(int slot) const {
    auto i = static_cast<std::size_t>(slot);
    // A copy from another path is passed over, not deleted.
    if (slot >= 0 && i < instances_.size() && i < materials.size() && instances_[i].material &&
        instances_[i].from == materials[i].path)
        return *instances_[i].material;
    if (const Material* shared = sharedMaterial(slot)) return *shared;
    return assets().defaultMaterial();
}

BoundingSphere MeshRenderer::worldBounds() const {
    std::shared_ptr<const Mesh> m = meshData();
    const Transform& t = transform();
    glm::vec3 scale = glm::abs(t.lossyScale());
    // The largest axis scale keeps the sphere around the mesh: a unit cube scaled (1, 3, 2) gets
    // radius 0.866 * 3, about 2.6.
    float grow = std::max({scale.x, scale.y, scale.z});
    glm::vec3 half = (m->boundsMax - m->boundsMin) * 0.5f;
    return {t.transformPoint(m->boundsCenter()), glm::length(half) * grow};
}

}  // namespace furrow
