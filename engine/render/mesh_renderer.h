#pragma once
// MeshRenderer: draws a mesh (a built-in primitive by name, or an OBJ model) with a list of
// materials, one per sub-mesh, on its object's layer. `materials` names shared materials: a change
// to one shows on every renderer that uses it (sharedMaterial). material(i) instead gives this
// renderer its own copy of slot i, made on first use from the shared one; from then on the
// renderer draws that copy, until the slot is pointed at another material file.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/render_assets.h"

namespace furrow {

struct Mesh;

struct BoundingSphere {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};

class MeshRenderer final : public Component {
public:
    // ---- serialized fields ----
    std::string mesh = "cube";  // a primitive: cube, sphere, cylinder, capsule, plane, quad
    ModelRef model;             // an OBJ file; when set, drawn instead of `mesh`
    std::vector<MaterialRef> materials;
    bool castShadows = true;
    bool receiveShadows = true;

    // The mesh drawn (an empty one for a bad model or unknown primitive name).
    std::shared_ptr<const Mesh> meshData() const;
    // The shared material of slot i; null when the slot is empty or absent.
    Material* sharedMaterial(int slot = 0) const;
    // This renderer's own material of slot i, copied from the shared one on first use (a white
    // lit material when the slot is empty). Throws SceneError (scene.missing-entry) for a slot
    // beyond the list.
    Material& material(int slot = 0);
    // What slot i is drawn with: its own copy, the shared material, or the default material.
    const Material& drawnMaterial(int slot) const;
    // The mesh's bounds in world space, as a sphere.
    BoundingSphere worldBounds() const;

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<MeshRenderer>& type);

private:
    RenderAssets& assets() const;
    struct Instance {
        std::string from;  // the material path it was copied from
        std::unique_ptr<Material> material;
    };
    std::vector<Instance> instances_;
};

}  // namespace furrow
