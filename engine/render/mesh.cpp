// Built-in primitive meshes, generated in code.
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace furrow {

namespace {

// Generates the primitive meshes. Each generator fills a local Builder with vertices and
// triangles, then calls finish(), which adds the single sub-mesh and the bounds and moves the mesh
// out. Winding is worked out from the vertex normals, so generators may list corners in either
// direction but must supply normals that point outward. Curved shapes come from grid(), which
// samples a function of (s, t); where a row shrinks to a pole, dropDegenerate() has to run before
// finish() counts the indices.
constexpr float kPi = 3.14159265358979f;

struct Builder {
    Mesh mesh;

    // Grows the three arrays together, which keeps them parallel, and returns the new vertex's
    // index. n may have any length but zero, which cannot be normalised.
    std::uint32_t vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(glm::normalize(n));
        mesh.uvs.push_back(uv);
        return static_cast<std::uint32_t>(mesh.positions.size() - 1);
    }
    // One triangle, wound so that its front faces along the corners' normals.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const auto& p = mesh.positions;
        const auto& n = mesh.normals;
        glm::vec3 cr = glm::cross(p[b] - p[a], p[c] - p[a]);
        // A front triangle's cross product points against its normals, so a positive dot means the
        // corners run the wrong way. Both cylinder discs list their corners alike: the top one
        // gives a cross along -y against normals of +y and is kept, the bottom one is swapped.
        if (glm::dot(cr, n[a] + n[b] + n[c]) > 0.0f) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    // A grid of (cols + 1) x (rows + 1) vertices from point(s, t), s and t in 0..1.
    template <class F>
    void grid(int cols, int rows, F point) {
        // Indices are offset by the vertices already present, so a grid can follow other geometry
        // in the same Builder.
        auto first = static_cast<std::uint32_t>(mesh.positions.size());
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= cols; ++i) {
                // s reaches both 0 and 1, so a shape that wraps round has two vertices at its
                // seam, one with u = 0 and one with u = 1. Sharing them would squeeze the whole
                // texture backwards into the last column.
                float s = static_cast<float>(i) / static_cast<float>(cols);
                float t = static_cast<float>(j) / static_cast<float>(rows);
                auto [p, n] = point(s, t);
                vertex(p, n, {s, t});
            }
        auto at = [&](int i, int j) {
            // Vertices lie row by row, cols + 1 to a row: with 24 columns, at(2, 1) is first + 27.
            return first + static_cast<std::uint32_t>(j * (cols + 1) + i);
        };
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i)
                quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }
    // Drops triangles of no area (where a grid row shrinks to a point).
    void dropDegenerate() {
        std::vector<std::uint32_t> kept;
        const auto& p = mesh.positions;
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            auto a = mesh.indices[i], c = mesh.indices[i + 1], d = mesh.indices[i + 2];
            // The cross product's length is twice the area. A small threshold is used because
            // rounding can leave pole vertices slightly apart. Only indices are dropped; the
            // vertices stay.
            if (glm::length(glm::cross(p[c] - p[a], p[d] - p[a])) > 1e-9f)
                kept.insert(kept.end(), {a, c, d});
        }
        mesh.indices = std::move(kept);
    }
    Mesh finish(std::string name) {
        mesh.name = std::move(name);
        mesh.subMeshes = {{0, static_cast<std::uint32_t>(mesh.indices.size()), ""}};
        mesh.computeBounds();
        return std::move(mesh);
    }
};

struct PointNormal {
    glm::vec3 p;
    glm::vec3 n;
};

// A flat disc of radius r at height y facing `up` (+1 or -1).
void disc(Builder& b, int segments, float r, float y, float up) {
    glm::vec3 n(0.0f, up, 0.0f);
    std::uint32_t centre = b.vertex({0.0f, y, 0.0f}, n, {0.5f, 0.5f});
    auto first = static_cast<std::uint32_t>(b.mesh.positions.size());
    for (int i = 0; i <= segments; ++i) {
        // The last rim vertex repeats the first position, so the triangles below close the circle
        // without wrapping the index.
        float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        float x = std::cos(a), z = std::sin(a);
        b.vertex({r * x, y, r * z}, n, {0.5f + 0.5f * x, 0.5f + 0.5f * z});
    }
    for (int i = 0; i < segments; ++i)
        b.triangle(centre, first + static_cast<std::uint32_t>(i),
                   first + static_cast<std::uint32_t>(i + 1));
}

}  // namespace

void Mesh::computeBounds() {
    if (positions.empty()) {
        boundsMin = boundsMax = glm::vec3(0.0f);
        return;
    }
    // Starting from a real position, not zero, keeps the box tight for a mesh that does not
    // contain the origin.
    boundsMin = boundsMax = positions[0];
    for (const glm::vec3& p : positions) {
        boundsMin = glm::min(boundsMin, p);
        boundsMax = glm::max(boundsMax, p);
    }
}

Mesh makeCube() {
    Builder b;
    const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (glm::vec3 n : normals) {
        // Seen from outside: u to the right, v up (v is +z on the top and bottom faces).
        glm::vec3 v = std::fabs(n.y) > 0.5f ? glm::vec3(0, 0, n.y) : glm::vec3(0, 1, 0);
        glm::vec3 u = glm::cross(n, v);
        glm::vec3 c = n * 0.5f;
        // Corners are made per face, 24 in all, because neighbouring faces need different normals
        // at the same position.
        std::uint32_t a = b.vertex(c - 0.5f * u - 0.5f * v, n, {0, 0});
        std::uint32_t d = b.vertex(c + 0.5f * u - 0.5f * v, n, {1, 0});
        std::uint32_t e = b.vertex(c + 0.5f * u + 0.5f * v, n, {1, 1});
        std::uint32_t f = b.vertex(c - 0.5f * u + 0.5f * v, n, {0, 1});
        b.quad(a, d, e, f);
    }
    return b.finish("cube");
}

Mesh makeSphere(int segments, int rings) {
    // The lower limits keep the shape solid and stop grid() dividing by zero.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    b.grid(segments, rings, [](float s, float t) {
        float lon = 2.0f * kPi * s, lat = kPi * (t - 0.5f);
        glm::vec3 n(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
        return PointNormal{0.5f * n, n};
    });
    b.dropDegenerate();  // the grid's quads at the poles collapse
    return b.finish("sphere");
}

Mesh makeCylinder(int segments) {
    segments = std::max(segments, 3);
    Builder b;
    b.grid(segments, 1, [](float s, float t) {
        float a = 2.0f * kPi * s;
        glm::vec3 n(std::cos(a), 0.0f, std::sin(a));
        return PointNormal{glm::vec3(0.5f * n.x, 2.0f * t - 1.0f, 0.5f * n.z), n};
    });
    // The discs bring their own rim vertices, since the side's normals point outward and theirs
    // along y.
    disc(b, segments, 0.5f, 1.0f, 1.0f);
    disc(b, segments, 0.5f, -1.0f, -1.0f);
    return b.finish("cylinder");
}

Mesh makeCapsule(int segments, int capRings) {
    segments = std::max(segments, 3);
    capRings = std::max(capRings, 1);
    Builder b;
    // Rings from the bottom pole to the top pole: a hemisphere of radius 0.5 at each end of a
    // one-unit tube. v runs with height, so a texture wraps the whole capsule once.
    int rows = 2 * capRings + 1;
    b.grid(segments, rows, [&](float s, float t) {
        // Recovers the row number from t. Rounding is needed because t * rows may fall just below
        // a whole number, and truncating would pick the row beneath.
        int row = static_cast<int>(std::lround(t * static_cast<float>(rows)));
        float lat;
        float shift;
        // With capRings 8, rows 0 to 8 form the bottom cap and 9 to 17 the top. Rows 8 and 9 both
        // have latitude 0, at y = -0.5 and 0.5, so the quads between them are the tube.
        if (row <= capRings) {
            lat = -0.5f * kPi + 0.5f * kPi * static_cast<float>(row) / static_cast<float>(capRings);
            shift = -0.5f;
        } else {
            int up = row - capRings - 1;
            lat = 0.5f * kPi * static_cast<float>(up) / static_cast<float>(capRings);
            shift = 0.5f;
        }
        float lon = 2.0f * kPi * s;
        glm::vec3 n(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
        return PointNormal{0.5f * n + glm::vec3(0.0f, shift, 0.0f), n};
    });
    b.dropDegenerate();
    Mesh m = b.finish("capsule");
    // Replaces the grid's v, which spaces rows evenly whatever their height. With capRings 8 the
    // tube would span only 8/17 to 9/17; by height it spans 0.25 to 0.75.
    for (std::size_t i = 0; i < m.positions.size(); ++i)
        m.uvs[i].y = (m.positions[i].y + 1.0f) * 0.5f;
    return m;
}

Mesh makePlane(int divisions) {
    divisions = std::max(divisions, 1);
    Builder b;
    b.grid(divisions, divisions, [](float s, float t) {
        return PointNormal{glm::vec3(10.0f * s - 5.0f, 0.0f, 10.0f * t - 5.0f), glm::vec3(0, 1, 0)};
    });
    return b.finish("plane");
}

Mesh makeQuad() {
    Builder b;
    // Faces -z: seen from the front, +x is to the right.
    b.grid(1, 1, [](float s, float t) {
        return PointNormal{glm::vec3(s - 0.5f, t - 0.5f, 0.0f), glm::vec3(0, 0, -1)};
    });
    return b.finish("quad");
}

const std::vector<std::string>& primitiveNames() {
    static const std::vector<std::string> names = {"cube",    "sphere", "cylinder",
                                                   "capsule", "plane",  "quad"};
    return names;
}

// Names match exactly, case included. This chain is separate from primitiveNames(), so a new
// primitive has to be added to both.
std::optional<Mesh> makePrimitive(std::string_view name) {
    if (name == "cube") return makeCube();
    if (name == "sphere") return makeSphere();
    if (name == "cylinder") return makeCylinder();
    if (name == "capsule") return makeCapsule();
    if (name == "plane") return makePlane();
    if (name == "quad") return makeQuad();
    return std::nullopt;
}

}  // namespace furrow
