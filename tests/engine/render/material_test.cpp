// Materials: reading the files, shared materials against a renderer's own copy, texture offsets.
#include "engine/render/material.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/data/raw_value.h"
#include "tests/engine/render/render_test_support.h"

namespace furrow {
namespace {

// Material files are written into the test world's assets and then read through RenderAssets,
// which loads each file once and hands out the same object afterwards. Renderers hold only
// references to files. drawnMaterial turns a slot into the shared object, the renderer's own copy
// or the default, and the tests tell these apart by address as well as by value. Bad files are
// expected to give a usable material that carries an error, while an unset reference that is
// required throws.
class MaterialTest : public test::RenderWorldTest {
protected:
    void SetUp() override {
        RenderWorldTest::SetUp();
        // Reading a material only asks that its texture file exists. The picture is not decoded,
        // so plain text is enough here.
        write("textures/water.png", "not really an image, but it exists");
        write("materials/water.json", R"({"format": "furrow-material/1", "shader": "unlit",
            "color": [0.2, 0.4, 0.9], "texture": "textures/water.png",
            "textureOffset": [0, 0.5], "textureScale": [4, 2], "transparent": true})");
        write("materials/grass.json", R"({"format": "furrow-material/1", "color": [0, 1, 0, 1]})");
    }
    RenderAssets& assets() { return world.service<RenderAssets>(); }
};

TEST_F(MaterialTest, ReadsEveryKeyOfAFile) {
    Material* m = assets().material(MaterialRef{"materials/water.json"});
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->ok()) << m->errorMessage;
    EXPECT_EQ(m->shader, "unlit");
    // The file gives three numbers, and the missing alpha becomes 1.
    EXPECT_EQ(m->color, glm::vec4(0.2f, 0.4f, 0.9f, 1.0f));
    EXPECT_EQ(m->texture, "textures/water.png");
    EXPECT_EQ(m->textureOffset, glm::vec2(0, 0.5f));
    EXPECT_EQ(m->textureScale, glm::vec2(4, 2));
    EXPECT_TRUE(m->transparent);
    // Scale is applied before offset: 0.25 * 4 + 0 = 1 and 0.5 * 2 + 0.5 = 1.5. The other way
    // round, v would come out as 2.
    EXPECT_EQ(m->transformUv({0.25f, 0.5f}), glm::vec2(1.0f, 1.5f));
    // A plain path and a MaterialRef lead to the same stored object, so a change made through one
    // is seen through the other.
    EXPECT_EQ(assets().material("materials/water.json"), m);
    EXPECT_EQ(assets().material(MaterialRef{}), nullptr);
}

// A null json means the file is never written, which is the missing-file case. where is a piece of
// text the error message must contain.
struct BadMaterial {
    const char* name;
    const char* json;
    const char* code;
    const char* where;
};

class BadMaterialTest : public MaterialTest, public ::testing::WithParamInterface<BadMaterial> {};

TEST_P(BadMaterialTest, IsLoggedOnceAndStillDrawsWithDefaults) {
    const BadMaterial& b = GetParam();
    if (b.json) write("materials/bad.json", b.json);
    // The capture has to be in place before the first request, since that is the one that logs.
    LogCapture log;
    Material* m = assets().material("materials/bad.json");
    // The second request gets the stored result and must not add another line to the log.
    assets().material("materials/bad.json");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->errorCode, b.code);
    EXPECT_NE(m->errorMessage.find(b.where), std::string::npos) << m->errorMessage;
    // A rejected file leaves the default scale of 1, so the material can still be drawn.
    EXPECT_EQ(m->textureScale, glm::vec2(1.0f));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("assets/materials/bad.json"), std::string::npos);
}

// Faults in a value are reported by its path in the JSON, such as /color. An unknown key is an
// error too, so that a misspelt one is not silently ignored, and a missing texture is named itself
// rather than the material file.
INSTANTIATE_TEST_SUITE_P(
    Files, BadMaterialTest,
    ::testing::Values(
        BadMaterial{"missing", nullptr, render_errc::kMissingFile, "bad.json"},
        BadMaterial{"not_json", "{ colour", render_errc::kBadMaterial, "bad.json"},
        BadMaterial{"wrong_format", R"({"format": "other/2"})", render_errc::kBadMaterial,
                    "/format"},
        BadMaterial{"short_colour", R"({"format": "furrow-material/1", "color": [1, 0]})",
                    render_errc::kBadMaterial, "/color"},
        BadMaterial{"unknown_shader", R"({"format": "furrow-material/1", "shader": "toon"})",
                    render_errc::kBadMaterial, "/shader"},
        BadMaterial{"typo_key", R"({"format": "furrow-material/1", "textureOfset": [0, 1]})",
                    render_errc::kBadMaterial, "textureOfset"},
        BadMaterial{"missing_texture",
                    R"({"format": "furrow-material/1", "texture": "textures/none.png"})",
                    render_errc::kMissingFile, "textures/none.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MaterialTest, ChangingASharedMaterialShowsOnEveryRendererUsingIt) {
    MeshRenderer& lake = makeRenderer("Lake", {0, 0, 0}, 4, "plane");
    MeshRenderer& river = makeRenderer("River", {20, 0, 0}, 4, "plane");
    lake.materials = river.materials = {MaterialRef{"materials/water.json"}};

    // Water scrolls: 0.05 texture units added twice.
    Material* water = assets().material(MaterialRef{"materials/water.json"});
    // The shared object is changed directly, without telling either renderer.
    for (int i = 0; i < 2; ++i) water->textureOffset += glm::vec2(0.0f, 0.05f);

    // The file's 0.5 plus twice 0.05 gives 0.6, compared with a tolerance because 0.05 has no
    // exact float value.
    EXPECT_NEAR(lake.drawnMaterial(0).textureOffset.y, 0.6f, 1e-6);
    EXPECT_NEAR(river.drawnMaterial(0).textureOffset.y, 0.6f, 1e-6);
    EXPECT_EQ(&lake.drawnMaterial(0), &river.drawnMaterial(0));
}

TEST_F(MaterialTest, ARenderersOwnMaterialIsACopyOnlyItDraws) {
    MeshRenderer& a = makeRenderer("A", {0, 0, 0});
    MeshRenderer& b = makeRenderer("B", {2, 0, 0});
    a.materials = b.materials = {MaterialRef{"materials/grass.json"}};
    // The first call copies the shared material for this renderer, and from then on
    // drawnMaterial(0) gives the copy. sharedMaterial still gives the file's own object, which is
    // why b stays green.
    Material& own = a.material(0);
    own.color = {1, 0, 0, 1};
    EXPECT_EQ(a.drawnMaterial(0).color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(b.drawnMaterial(0).color, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(a.sharedMaterial(0)->color, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(&a.material(0), &own);  // made once

    // Pointing the slot at another file drops the copy.
    a.materials[0] = MaterialRef{"materials/water.json"};
    // No call announces the new reference, so the renderer has to notice by itself that its copy
    // belongs to another file. The reference own is not used after this point.
    EXPECT_EQ(&a.drawnMaterial(0), assets().material("materials/water.json"));
    // The list has one slot, so index 3 is an error rather than a reason to make one.
    EXPECT_THROW(a.material(3), SceneError);
}

TEST_F(MaterialTest, AnUnsetMaterialFieldIsASceneErrorNamingTheOwner) {
    MeshRenderer& r = makeRenderer("Pond", {0, 0, 0});
    EXPECT_EQ(&assets().requireMaterial(MaterialRef{"materials/water.json"}, r, "waterMat"),
              assets().material("materials/water.json"));
    try {
        // The field name is passed in only so that the message can say which field of which object
        // was left unset.
        assets().requireMaterial(MaterialRef{}, r, "waterMat");
        FAIL() << "an empty reference gave a material";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.code(), errc::kNoneReference);
        EXPECT_NE(std::string(e.what()).find("/Pond"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("waterMat"), std::string::npos);
    }
}

TEST_F(MaterialTest, AnEmptyOrMissingSlotDrawsTheDefaultMaterial) {
    MeshRenderer& r = makeRenderer("Plain", {0, 0, 0});
    // The address is compared, so the slot must give the one shared default and not merely an
    // equal material.
    EXPECT_EQ(&r.drawnMaterial(0), &assets().defaultMaterial());
    EXPECT_EQ(assets().defaultMaterial().color, glm::vec4(1.0f));
    EXPECT_EQ(assets().defaultMaterial().shader, "lit");
}

// The materials shipped with the game read without a problem.
TEST(GameMaterialsTest, EveryMaterialUnderAssetsReadsCleanly) {
    // Counted because the loop would also pass if it found no material files at all.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::string(FURROW_ASSETS_DIR) + "/materials")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        ++files;
        Material m =
            loadMaterialFile(entry.path().string(), entry.path().string(), FURROW_ASSETS_DIR);
        EXPECT_TRUE(m.ok()) << m.errorMessage;
    }
    EXPECT_GT(files, 0);
    // The sky materials must name their shader, since a material read without one gets the
    // default, which is not "sky".
    for (const char* sky : {"/materials/sky_day.json", "/materials/sky_night.json"})
        EXPECT_EQ(
            loadMaterialFile(std::string(FURROW_ASSETS_DIR) + sky, sky, FURROW_ASSETS_DIR).shader,
            "sky");
}

}  // namespace
}  // namespace furrow
