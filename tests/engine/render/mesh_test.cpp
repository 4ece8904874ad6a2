// Built-in primitives: consistent normals, uvs and winding, the sizes they promise, and closed
// shapes that really are closed.
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "tests/engine/render/render_test_support.h"

namespace furrow {
namespace {

// Builds the named primitives and checks their geometry from the raw arrays, without drawing. Each
// shape in the tables below carries its expected size and either a volume or a single normal, and
// the parameterised tests work from those numbers. Closed shapes go through the general checks and
// a volume check, open ones through the general checks alone. The last tests cover the names:
// which ones makePrimitive accepts, and how RenderAssets stores and logs an unknown one.
class MeshAssetsTest : public test::RenderWorldTest {};

struct Shape {
    const char* name;
    glm::vec3 extent;  // bounds size
    float volume;      // 0 for open surfaces
    glm::vec3 facing;  // open surfaces: the one normal they have
};

class PrimitiveTest : public ::testing::TestWithParam<Shape> {
protected:
    // The name must be a known one, as the result is dereferenced at once. Each test gets its own
    // copy of the mesh.
    Mesh mesh = *makePrimitive(GetParam().name);
};

TEST_P(PrimitiveTest, AttributesLineUpAndStayInRange) {
    ASSERT_TRUE(mesh.ok());
    ASSERT_FALSE(mesh.indices.empty());
    EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
    EXPECT_EQ(mesh.uvs.size(), mesh.positions.size());
    EXPECT_EQ(mesh.indices.size() % 3, 0u);
    ASSERT_EQ(mesh.subMeshes.size(), 1u);
    // The single submesh has to cover the whole index list, or part of the shape would not be
    // drawn.
    EXPECT_EQ(mesh.subMeshes[0].indexCount, mesh.indices.size());
    for (std::uint32_t i : mesh.indices) EXPECT_LT(i, mesh.positions.size());
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        EXPECT_NEAR(glm::length(mesh.normals[v]), 1.0f, 1e-5f);
        EXPECT_GE(mesh.uvs[v].x, 0.0f);
        EXPECT_LE(mesh.uvs[v].x, 1.0f);
        EXPECT_GE(mesh.uvs[v].y, 0.0f);
        EXPECT_LE(mesh.uvs[v].y, 1.0f);
    }
    glm::vec3 size = mesh.boundsMax - mesh.boundsMin;
    EXPECT_NEAR(glm::distance(size, GetParam().extent), 0.0f, 1e-4f);
    // The outward check in the next test relies on the shape being centred on the origin.
    EXPECT_NEAR(glm::length(mesh.boundsCenter()), 0.0f, 1e-5f);
}

TEST_P(PrimitiveTest, EveryTriangleFacesTheWayItsNormalsPointAndOutwards) {
    const auto& p = mesh.positions;
    const auto& n = mesh.normals;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        auto a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        // Fronts wind clockwise in the engine's left-handed axes: the cross product points in.
        glm::vec3 front = -glm::cross(p[b] - p[a], p[c] - p[a]);
        // A triangle without area has no front, so the direction checks below would mean nothing
        // for it.
        ASSERT_GT(glm::length(front), 0.0f) << "degenerate triangle " << i / 3;
        for (auto v : {a, b, c}) {
            EXPECT_GT(glm::dot(front, n[v]), 0.0f) << GetParam().name << " triangle " << i / 3;
            if (GetParam().volume > 0)  // convex and centred: normals point away from the middle
                EXPECT_GT(glm::dot(n[v], p[v]), 0.0f);
            else
                EXPECT_EQ(n[v], GetParam().facing);
        }
    }
}

class ClosedPrimitiveTest : public PrimitiveTest {};

TEST_P(ClosedPrimitiveTest, EnclosesItsVolume) {
    // Divergence theorem over the triangles; a hole or a flipped triangle would change it.
    double volume = 0;
    const auto& p = mesh.positions;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        glm::dvec3 a = p[mesh.indices[i]], b = p[mesh.indices[i + 1]], c = p[mesh.indices[i + 2]];
        // Each triangle and the origin span a tetrahedron, subtracted because fronts wind
        // clockwise. For the cube each face adds a pyramid of 1 * 0.5 / 3 = 1/6, and six of them
        // make 1.
        volume -= glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    // Flat facets inside a round surface enclose slightly less than the true shape, hence the 3
    // percent: about 0.016 for the sphere's 0.524.
    EXPECT_NEAR(volume, GetParam().volume, 0.03 * GetParam().volume);
}

constexpr float kPi = 3.14159265f;

// The radius is 0.5 throughout. The capsule is 2 high, so its two half spheres leave a cylinder of
// length 1: pi / 4 + pi / 6, about 1.31.
const Shape kClosed[] = {{"cube", {1, 1, 1}, 1.0f, {}},
                         {"sphere", {1, 1, 1}, kPi / 6, {}},
                         {"cylinder", {1, 2, 1}, kPi * 0.25f * 2, {}},
                         {"capsule", {1, 2, 1}, kPi * 0.25f + kPi / 6, {}}};
const Shape kOpen[] = {{"plane", {10, 0, 10}, 0.0f, {0, 1, 0}},
                       {"quad", {1, 1, 0}, 0.0f, {0, 0, -1}}};

auto shapeName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Closed, PrimitiveTest, ::testing::ValuesIn(kClosed), shapeName);
INSTANTIATE_TEST_SUITE_P(Open, PrimitiveTest, ::testing::ValuesIn(kOpen), shapeName);
// Tests written for PrimitiveTest are not run again for the derived class, so the closed shapes
// are listed for both. The open ones enclose nothing and are left out here.
INSTANTIATE_TEST_SUITE_P(Closed, ClosedPrimitiveTest, ::testing::ValuesIn(kClosed), shapeName);

TEST(PrimitiveNamesTest, EveryNameMakesAMeshAndOthersNone) {
    for (const std::string& name : primitiveNames()) EXPECT_TRUE(makePrimitive(name)) << name;
    EXPECT_FALSE(makePrimitive("cone"));
    // Names are matched by case, and an unknown one gives an empty result.
    EXPECT_FALSE(makePrimitive("Cube"));
}

TEST_F(MeshAssetsTest, AnUnknownMeshNameIsLoggedOnceAndDrawsNothing) {
    LogCapture log;
    auto& assets = world.service<RenderAssets>();
    auto cone = assets.mesh("cone");
    // The failed mesh is stored under its name like a good one, which is what keeps the second
    // request from logging again.
    EXPECT_EQ(assets.mesh("cone"), cone);
    EXPECT_EQ(cone->errorCode, render_errc::kUnknownMesh);
    EXPECT_TRUE(cone->indices.empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("\"cone\""), std::string::npos);
    EXPECT_EQ(assets.mesh("cube"), assets.mesh("cube"));
}

}  // namespace
}  // namespace furrow
