// The frame's render data: views in depth order, what each camera draws, lights and settings.
#include "engine/render/render_frame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "tests/engine/render/render_test_support.h"

namespace furrow {
namespace {

class RenderFrameTest : public test::RenderWorldTest {};

// Lists opaque items first, then transparent ones, each in draw order, so comparing the result
// checks order too. The renderers must still exist, as each id is resolved back to its object.
std::vector<std::string> drawnNames(World& world, const CameraView& v) {
    std::vector<std::string> names;
    for (const DrawItem& d : v.opaque)
        names.push_back(Handle<Component>::fromId(d.rendererId)->object().name());
    for (const DrawItem& d : v.transparent)
        names.push_back(Handle<Component>::fromId(d.rendererId)->object().name());
    (void)world;
    return names;
}

TEST_F(RenderFrameTest, EachCameraDrawsWhatItsMaskViewAndLayerDistancesAllow) {
    Camera& main = makeCamera("Main", {0, 0, 0}, "MainCamera");
    main.farClipPlane = 2000;
    // Layer 16 is cut at 300 although the far plane is at 2000: NearTree at 290 is drawn and
    // FarTree at 320 is not. FarHill at 1400 is on layer 14, which has no such limit here.
    main.layerCullDistances[16] = 300;
    // The two masks are complements: main takes every layer but 11, the minimap layer 11 alone, so
    // Marker appears in one view only.
    main.cullingMask = ~(1 << 11);
    Camera& minimap = makeCamera("Minimap", {0, 200, 0});
    // Turned to look straight down from a height of 200. Marker, 20 units to the side, is about 6
    // degrees off the axis and so within view.
    minimap.transform().setEulerAngles({90, 0, 0});
    // Main keeps its default depth, so the higher value puts the minimap second.
    minimap.depth = 1;
    minimap.rect = {0.75f, 0.7f, 0.25f, 0.3f};
    minimap.cullingMask = 1 << 11;
    minimap.clearFlags = "color";

    makeRenderer("NearTree", {0, 0, 290}, 16);
    makeRenderer("FarTree", {0, 0, 320}, 16);
    makeRenderer("FarHill", {0, 0, 1400}, 14);
    makeRenderer("Behind", {0, 0, -20});
    makeRenderer("Marker", {0, 0, 20}, 11, "quad");
    makeRenderer("Hidden", {0, 0, 30}).setEnabled(false);

    RenderFrame frame = collectRenderFrame(world, 1600, 900);
    ASSERT_EQ(frame.views.size(), 2u);
    EXPECT_EQ(frame.views[0].camera, &main);
    EXPECT_EQ(frame.views[1].camera, &minimap);
    EXPECT_EQ(drawnNames(world, frame.views[0]), (std::vector<std::string>{"NearTree", "FarHill"}));
    EXPECT_EQ(drawnNames(world, frame.views[1]), (std::vector<std::string>{"Marker"}));
    // The rect's fractions times the screen: 0.75 × 1600 = 1200, 0.7 × 900 = 630, 0.25 × 1600 =
    // 400, 0.3 × 900 = 270.
    EXPECT_EQ(frame.views[1].viewport, glm::ivec4(1200, 630, 400, 270));
    EXPECT_EQ(frame.views[1].clearFlags, "color");
    EXPECT_EQ(frame.views[0].view, main.viewMatrix());
}

TEST_F(RenderFrameTest, EverySubMeshIsOneItemWithItsSlotsMaterial) {
    // Each usemtl starts a sub-mesh, here of one triangle. The renderer's materials are matched by
    // slot, so A takes the first and B the second, whatever the names in the model.
    write("models/wedge.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl A\nf 1 3 2\nusemtl B\nf 1 2 3\n");
    write("materials/a.json", R"({"format": "furrow-material/1", "color": [1, 0, 0, 1]})");
    write("materials/glass.json", R"({"format": "furrow-material/1", "transparent": true})");
    makeCamera("Main", {0, 0, -5}, "MainCamera");
    MeshRenderer& r = makeRenderer("Wedge", {0, 0, 0});
    r.model.path = "models/wedge.obj";
    r.materials = {MaterialRef{"materials/a.json"}, MaterialRef{"materials/glass.json"}};
    MeshRenderer& pane = makeRenderer("Pane", {0, 0, 10}, 0, "quad");
    pane.materials = {MaterialRef{"materials/glass.json"}};

    CameraView v = collectRenderFrame(world, 1600, 900).views.at(0);
    ASSERT_EQ(v.opaque.size(), 1u);
    EXPECT_EQ(v.opaque[0].subMesh, 0);
    EXPECT_EQ(v.opaque[0].material->color, glm::vec4(1, 0, 0, 1));
    // Transparent items come far to near.
    ASSERT_EQ(v.transparent.size(), 2u);
    // From the camera at z = -5, the pane at z = 10 is 15 away and the wedge 5, so the pane comes
    // first.
    EXPECT_EQ(v.transparent[0].rendererId, pane.id());
    EXPECT_EQ(v.transparent[1].subMesh, 1);
}

TEST_F(RenderFrameTest, LightsAndTheScenesSettingsComeThrough) {
    write("materials/night_sky.json", R"({"format": "furrow-material/1", "shader": "sky"})");
    SceneObject& sunObject = world.createObject("Sun");
    sunObject.transform().setEulerAngles({50, 0, 0});
    Light& sun = sunObject.addComponent<Light>();
    sun.shadows = true;
    world.wake(sunObject);
    // Without a settings component, current() gives null while require() throws.
    EXPECT_EQ(RenderSettings::current(world), nullptr);
    EXPECT_THROW(RenderSettings::require(world), SceneError);

    SceneObject& settingsObject = world.createObject("Settings");
    auto& settings = settingsObject.addComponent<RenderSettings>();
    world.wake(settingsObject);
    // One field is set through require() and the others through the reference; both must reach the
    // same component.
    RenderSettings::require(world).skybox = MaterialRef{"materials/night_sky.json"};
    settings.ambientColor = {0.5f, 0.5f, 0.5f, 1.0f};
    settings.ambientIntensity = 0.5f;
    settings.fog = true;
    sun.setIntensity(0.5f);

    RenderFrame frame = collectRenderFrame(world, 1600, 900);
    ASSERT_EQ(frame.lights.size(), 1u);
    EXPECT_EQ(frame.lights[0].intensity, 0.5f);
    EXPECT_TRUE(frame.lights[0].shadows);
    EXPECT_NEAR(glm::distance(frame.lights[0].direction, sunObject.transform().forward()), 0, 1e-6);
    ASSERT_NE(frame.skybox, nullptr);
    EXPECT_EQ(frame.skybox->shader, "sky");
    // Colour is scaled by intensity, 0.5 × 0.5 = 0.25, while alpha stays 1.
    EXPECT_EQ(frame.ambient, glm::vec4(0.25f, 0.25f, 0.25f, 1.0f));
    EXPECT_TRUE(frame.fog.enabled);
    // No camera was made; lights and settings are collected all the same.
    EXPECT_TRUE(frame.views.empty());
}

}  // namespace
}  // namespace furrow
