#pragma once
// Stable error codes of the render module: tests assert on these, never on the wording.

namespace furrow {

namespace render_errc {
inline constexpr const char* kMissingFile = "render.missing-file";  // no such file, unreadable
inline constexpr const char* kBadModel = "render.bad-model";        // a model file we cannot read
inline constexpr const char* kUnknownMesh = "render.unknown-mesh";  // no primitive of that name
inline constexpr const char* kBadMaterial = "render.bad-material";  // a material file problem
inline constexpr const char* kNoSettings = "render.no-settings";    // no RenderSettings in scene
inline constexpr const char* kBadCullTable = "render.bad-cull-table";  // not 32 distances
inline constexpr const char* kNoMainCamera = "render.no-main-camera";  // none tagged MainCamera
}  // namespace render_errc

}  // namespace furrow
