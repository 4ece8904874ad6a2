// The OBJ loader: a small model file, the handedness turn, normals it makes, and bad files.
#include "engine/render/obj_loader.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "tests/engine/render/render_test_support.h"

namespace furrow {
namespace {

class ModelAssetsTest : public test::RenderWorldTest {};

const std::string kWedge = std::string(FURROW_SOURCE_DIR) + "/tests/engine/render/data/wedge.obj";

// Every triangle's front (clockwise in the engine's axes) agrees with its corners' normals.
void expectFrontsFollowNormals(const Mesh& m) {
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        auto a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        glm::vec3 front =
            -glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        for (auto v : {a, b, c})
            EXPECT_GT(glm::dot(front, m.normals[v]), 0.0f) << "triangle " << i / 3;
    }
}

TEST(ObjLoaderTest, ReadsASmallModelFile) {
    Mesh m = loadObjFile(kWedge, "wedge.obj");
    ASSERT_TRUE(m.ok()) << m.errorMessage;
    // Two end triangles and three quads fanned into two triangles each.
    EXPECT_EQ(m.triangleCount(), 8u);
    ASSERT_EQ(m.subMeshes.size(), 2u);
    EXPECT_EQ(m.subMeshes[0].material, "Paint");
    EXPECT_EQ(m.subMeshes[0].indexCount, 6u);
    EXPECT_EQ(m.subMeshes[1].material, "Wood");
    EXPECT_EQ(m.subMeshes[1].firstIndex, 6u);
    EXPECT_EQ(m.subMeshes[1].indexCount, 18u);
    // Mirrored in x on the way in.
    EXPECT_EQ(m.boundsMin, glm::vec3(-1, 0, 0));
    EXPECT_EQ(m.boundsMax, glm::vec3(0, 1, 1));
    // The given uvs and normals come through with the corner that names them.
    EXPECT_EQ(m.positions[0], glm::vec3(0, 0, 0));
    EXPECT_EQ(m.uvs[1], glm::vec2(0, 1));
    EXPECT_EQ(m.normals[0], glm::vec3(0, 0, -1));
    expectFrontsFollowNormals(m);
}

TEST(ObjLoaderTest, FacesWithoutNormalsGetSmoothOnesThatPointOut) {
    Mesh m = parseObj("v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nf 1 4 3 2\n", "floor.obj");
    ASSERT_TRUE(m.ok()) << m.errorMessage;
    // Counter-clockwise from above in the file: its front faces up.
    for (const glm::vec3& n : m.normals) EXPECT_NEAR(glm::distance(n, glm::vec3(0, 1, 0)), 0, 1e-6);
    expectFrontsFollowNormals(m);
    EXPECT_EQ(m.subMeshes.size(), 1u);
}

TEST(ObjLoaderTest, ASmoothingGroupSharesCornersAndAveragesTheirNormals) {
    // A shallow roof of two faces meeting along x = 1.
    const std::string roof =
        "v 0 0 0\nv 1 0.1 0\nv 2 0 0\nv 0 0 1\nv 1 0.1 1\nv 2 0 1\n"
        "f 1 4 5 2\nf 2 5 6 3\n";
    Mesh flat = parseObj(roof, "roof.obj");
    Mesh smooth = parseObj("s 1\n" + roof, "roof.obj");
    EXPECT_EQ(flat.positions.size(), 8u);  // each face keeps its own corners
    ASSERT_EQ(smooth.positions.size(), 6u);
    expectFrontsFollowNormals(flat);
    expectFrontsFollowNormals(smooth);
    for (std::size_t v = 0; v < smooth.positions.size(); ++v) {
        if (smooth.positions[v].x == -1.0f) {  // the ridge, mirrored
            EXPECT_NEAR(glm::distance(smooth.normals[v], glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
        }
    }
    for (std::size_t v = 0; v < flat.positions.size(); ++v)
        EXPECT_GT(std::fabs(flat.normals[v].x), 0.05f);
}

struct BadObj {
    const char* name;
    const char* text;
    const char* code;
    const char* where;  // expected in the message
};

class ObjErrorTest : public ::testing::TestWithParam<BadObj> {};

TEST_P(ObjErrorTest, ABadFileIsRejectedNamingTheLine) {
    Mesh m = parseObj(GetParam().text, "assets/models/bad.obj");
    EXPECT_EQ(m.errorCode, GetParam().code);
    EXPECT_TRUE(m.indices.empty());
    EXPECT_TRUE(m.positions.empty());
    EXPECT_NE(m.errorMessage.find(GetParam().where), std::string::npos) << m.errorMessage;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ObjErrorTest,
    ::testing::Values(
        BadObj{"index_past_end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", render_errc::kBadModel,
               "bad.obj:4: position index 9 out of range (3 positions)"},
        BadObj{"zero_index", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", render_errc::kBadModel,
               "bad.obj:4:"},
        BadObj{"uv_index_past_end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n",
               render_errc::kBadModel, "uv index 2 out of range"},
        BadObj{"not_a_number", "v 0 zero 0\n", render_errc::kBadModel,
               "bad.obj:1: \"zero\" is not a number"},
        BadObj{"short_vertex", "# header\n\nv 0 0\n", render_errc::kBadModel, "bad.obj:3:"},
        BadObj{"two_corner_face", "v 0 0 0\nv 1 0 0\nf 1 2\n", render_errc::kBadModel,
               "at least 3 corners"},
        BadObj{"no_faces", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", render_errc::kBadModel, "no faces"},
        BadObj{"binary_junk",
               "\x7f"
               "ELF\x01\x02\x03",
               render_errc::kBadModel, "no faces"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelAssetsTest, AMissingModelIsLoggedOnceWithItsPath) {
    LogCapture log;
    MeshRenderer& r = makeRenderer("Barn", {0, 0, 0});
    r.model.path = "models/barn.obj";
    auto m = r.meshData();
    r.meshData();
    EXPECT_EQ(m->errorCode, render_errc::kMissingFile);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("assets/models/barn.obj"), std::string::npos);
}

}  // namespace
}  // namespace furrow
