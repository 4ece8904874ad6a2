#pragma once
// Meshes as the renderer draws them: positions, normals, uvs and triangle indices, split into
// sub-meshes (one per material slot). Built-in primitives are generated here; model files come
// from the OBJ loader.
//
// Conventions (the GL renderer relies on them): the engine's axes are left-handed (x right, y up,
// z forward); a triangle's front is the side from which its corners run clockwise, so for front
// triangle (a, b, c) cross(b - a, c - a) points into the surface, away from its normal. The view
// matrix of a Camera flips z, which makes those fronts GL's default counter-clockwise ones.
// uv (0, 0) is the bottom-left of a texture.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/render_errors.h"

namespace furrow {

struct SubMesh {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    std::string material;  // the model file's material name, "" for primitives
};

struct Mesh {
    std::string name;  // "cube", or the model's path
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;      // unit length, one per position
    std::vector<glm::vec2> uvs;          // one per position
    std::vector<std::uint32_t> indices;  // triangles
    std::vector<SubMesh> subMeshes;      // cover indices in order
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
    std::string errorCode;  // "" when good; an empty mesh carries why it is empty
    std::string errorMessage;

    bool ok() const { return errorCode.empty(); }
    std::size_t triangleCount() const { return indices.size() / 3; }
    // Recomputes boundsMin/boundsMax from the positions.
    void computeBounds();
    glm::vec3 boundsCenter() const { return (boundsMin + boundsMax) * 0.5f; }
};

// The names of the built-in primitives: cube, sphere, cylinder, capsule, plane, quad.
const std::vector<std::string>& primitiveNames();
// A primitive by name, or nothing for an unknown name. Sizes: cube 1 unit, sphere 1 across,
// cylinder and capsule 2 tall and 1 across (along y), plane 10 x 10 facing +y, quad 1 x 1 facing
// -z (toward a camera in front of it looking along +z). All centred on the origin.
std::optional<Mesh> makePrimitive(std::string_view name);

Mesh makeCube();
Mesh makeSphere(int segments = 24, int rings = 16);
Mesh makeCylinder(int segments = 24);
Mesh makeCapsule(int segments = 24, int capRings = 8);
Mesh makePlane(int divisions = 10);
Mesh makeQuad();

}  // namespace furrow
