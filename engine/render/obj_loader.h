#pragma once
// Wavefront OBJ models: positions, uvs, normals, polygon faces (fanned into triangles) and
// `usemtl` groups, which become sub-meshes in order. OBJ files are right-handed; x is negated on
// the way in so a model looks the same in the engine's left-handed axes, not mirrored. Corners
// without normals get their face's normal, or, inside a smoothing group ("s 1"), the normal
// averaged over the group's faces around their position. Material libraries, objects and groups
// are read past.

#include <string>
#include <string_view>

#include "engine/render/mesh.h"

namespace furrow {

// Parses OBJ text. On a bad line the mesh is empty and its error names `display`, the line and
// what is wrong ("assets/models/barn.obj:12: face index 40 out of range (30 positions)").
Mesh parseObj(std::string_view text, const std::string& display);
// Reads and parses a file; an unreadable file gives an empty mesh with render.missing-file.
Mesh loadObjFile(const std::string& fullPath, const std::string& display);

}  // namespace furrow
