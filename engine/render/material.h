#pragma once
// Materials: how a surface is shaded. A material file (assets/materials/*.json, format in
// engine/render/FORMAT.md) is read once per World into one shared Material that every renderer
// naming it draws with, so a change to the shared material (a scrolling water offset, say) shows
// everywhere at once. MeshRenderer::material(i) gives a renderer its own copy instead, made on
// first use; changes to that copy show on that renderer only.

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/registry.h"

namespace furrow {

struct RawValue;

// Asset kind tag of material files: fields of type MaterialRef hold a path under assets/.
struct MaterialAsset {
    static constexpr const char* kAssetKind = "material";
};
using MaterialRef = AssetRef<MaterialAsset>;

inline constexpr const char* kMaterialFormat = "furrow-material/1";

struct Material {
    std::string path;            // the file it was read from; "" for a made one
    std::string shader = "lit";  // "lit", "unlit" or "sky"
    glm::vec4 color{1.0f};       // multiplies the texture; the sky's zenith colour
    glm::vec4 horizonColor{0.8f, 0.85f, 0.9f, 1.0f};  // sky only: the colour at the horizon
    std::string texture;                              // image path under assets/; "" = plain colour
    glm::vec2 textureOffset{0.0f};  // added to uvs after scaling (scrolls the texture)
    glm::vec2 textureScale{1.0f};   // tiling
    bool transparent = false;       // blended, drawn after the opaque surfaces
    std::string errorCode;          // why the file could not be used ("" when it could)
    std::string errorMessage;

    bool ok() const { return errorCode.empty(); }
    // The uv the shader samples for a mesh uv: uv * textureScale + textureOffset.
    glm::vec2 transformUv(glm::vec2 uv) const { return uv * textureScale + textureOffset; }
};

// Reads a material from parsed JSON: bad values are reported (errorCode/errorMessage name the
// first) and replaced by defaults, so the material is always usable.
Material parseMaterial(const RawValue& json, const std::string& display);
// Reads a material file. `assetsDir` is where its texture path must exist.
Material loadMaterialFile(const std::string& fullPath, const std::string& display,
                          const std::string& assetsDir);

}  // namespace furrow
