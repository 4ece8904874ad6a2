// Camera: projection and picking rays, per-layer culling, the view volume and the main camera.
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/errors.h"
#include "tests/engine/render/render_test_support.h"

namespace furrow {
namespace {

// Each test places cameras in a world of its own, changes their fields directly and reads the
// results back through the projection, culling or lookup calls. Projection is checked by going
// from pixels to the world and back, and by expected pixels on the 1600 by 900 screen the fixture
// starts with. Culling goes through isVisible, which weighs a sphere and its layer against the
// view volume, the culling mask and a per-layer distance table. The last test turns cameras on and
// off to see which one the world counts as its main camera.
class CameraTest : public test::RenderWorldTest {};

// One camera setup for the round trip. rect gives x, y, width and height as shares of the screen,
// so {0.7, 0.65, 0.3, 0.35} fills the top right corner.
struct Lens {
    const char* name;
    bool orthographic;
    float fov;
    glm::vec4 rect;
    glm::vec3 position;
    glm::vec3 euler;  // degrees
};

class CameraProjectionTest : public test::RenderWorldTest,
                             public ::testing::WithParamInterface<Lens> {};

// Points anywhere in view come back from their pixel: through the ray and through the depth.
TEST_P(CameraProjectionTest, ScreenPointsRoundTripToTheWorld) {
    const Lens& l = GetParam();
    Camera& cam = makeCamera("Cam", l.position);
    cam.transform().setEulerAngles(l.euler);
    cam.orthographic = l.orthographic;
    cam.fieldOfView = l.fov;
    cam.rect = l.rect;
    // The size has to match the world's screen, because the conversion calls below take no size of
    // their own.
    glm::ivec4 px = cam.pixelRect(1600, 900);

    for (float sx : {0.1f, 0.5f, 0.93f})
        for (float sy : {0.05f, 0.5f, 0.8f})
            for (float depth : {1.0f, 25.0f, 400.0f}) {
                // sx and sy are shares of the camera's own rectangle, so the inset lenses are
                // sampled inside their inset. On the full screen, 0.1 and 0.05 give pixel (160,
                // 45). The third component is the depth in front of the camera, not a pixel.
                glm::vec3 screen(px.x + sx * px.z, px.y + sy * px.w, depth);
                glm::vec3 world = cam.screenToWorldPoint(screen);
                glm::vec3 back = cam.worldToScreenPoint(world);
                // The allowance widens with depth, as float error does: about 0.01 pixels at depth
                // 1 and 0.09 at depth 400.
                EXPECT_NEAR(back.x, screen.x, 1e-2 * (1 + depth / 50)) << l.name;
                EXPECT_NEAR(back.y, screen.y, 1e-2 * (1 + depth / 50)) << l.name;
                EXPECT_NEAR(back.z, depth, 1e-3 * depth) << l.name;
                Ray ray = cam.screenPointToRay({screen.x, screen.y});
                // The dot product is the distance along the ray only because the direction has
                // unit length. ray.at(along) is then the ray's nearest point to world, so the
                // distance below measures how far the ray misses it.
                float along = glm::dot(world - ray.origin, ray.direction);
                EXPECT_GT(along, 0.0f);
                EXPECT_NEAR(glm::distance(ray.at(along), world), 0.0f, 1e-3f * (1 + depth))
                    << l.name;
            }
}

INSTANTIATE_TEST_SUITE_P(
    Lenses, CameraProjectionTest,
    ::testing::Values(
        Lens{"plain", false, 60, {0, 0, 1, 1}, {0, 0, 0}, {0, 0, 0}},
        Lens{"wide_turned", false, 90, {0, 0, 1, 1}, {12, 5, -30}, {20, 135, 0}},
        Lens{"narrow_rolled", false, 20, {0, 0, 1, 1}, {-3, 40, 8}, {60, -45, 15}},
        Lens{"minimap_corner", false, 60, {0.7f, 0.65f, 0.3f, 0.35f}, {5, 100, 5}, {90, 0, 0}},
        Lens{"orthographic", true, 60, {0, 0, 1, 1}, {0, 50, 0}, {90, 0, 0}},
        Lens{"orthographic_inset", true, 60, {0.1f, 0.1f, 0.4f, 0.5f}, {2, 3, 4}, {10, 30, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, PixelsCountFromTheBottomLeftAlongTheCameraAxes) {
    Camera& cam = makeCamera("Cam");
    glm::vec3 centre = cam.worldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(centre.x, 800.0f, 1e-3);
    EXPECT_NEAR(centre.y, 450.0f, 1e-3);
    EXPECT_NEAR(centre.z, 10.0f, 1e-5);
    glm::vec3 upRight = cam.worldToScreenPoint({1, 1, 10});
    EXPECT_GT(upRight.x, 800.0f);
    EXPECT_GT(upRight.y, 450.0f);
    // A point behind still gets a result, and the sign of z is what tells it apart from one in
    // front.
    EXPECT_LT(cam.worldToScreenPoint({0, 0, -5}).z, 0.0f);  // behind the camera

    // A camera turned to look along +x: world +z is now to its left.
    cam.transform().setEulerAngles({0, 90, 0});
    EXPECT_LT(cam.worldToScreenPoint({10, 0, 1}).x, 800.0f);

    // The middle pixel looks straight along the camera's axis, so after the 90 degree turn its ray
    // must run along +x.
    Ray ray = cam.screenPointToRay({800, 450});
    EXPECT_NEAR(glm::distance(ray.direction, glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
}

TEST_F(CameraTest, TheScreenItProjectsOntoFollowsTheOrientation) {
    Camera& cam = makeCamera("Cam");
    world.screen().setOrientation(Orientation::Portrait);
    // Portrait swaps the sides to 900 by 1600, which moves the middle from (800, 450) to (450,
    // 800).
    glm::vec3 centre = cam.worldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(centre.x, 450.0f, 1e-3);
    EXPECT_NEAR(centre.y, 800.0f, 1e-3);
}

struct LayerCut {
    int layer;
    float distance;  // 0 = the far plane
};

class CameraCullingTest : public test::RenderWorldTest,
                          public ::testing::WithParamInterface<LayerCut> {
protected:
    // The table the driving scene's main camera gets.
    Camera& drivingCamera() {
        Camera& cam = makeCamera("Main", {0, 0, 0}, "MainCamera");
        // The far plane lies beyond the longest entry, 1500, so for the layers in the table it is
        // the entry that cuts and not the plane.
        cam.farClipPlane = 2000.0f;
        // One entry for each of the 32 layers; those left at 0 fall back to the far plane.
        std::vector<float> table(32, 0.0f);
        table[13] = 400;
        table[14] = 1500;
        table[15] = 1000;
        table[16] = 300;
        table[17] = 800;
        cam.setLayerCullDistances(table);
        return cam;
    }
};

TEST_P(CameraCullingTest, ObjectsOfALayerAreNotDrawnBeyondItsDistance) {
    Camera& cam = drivingCamera();
    const LayerCut& cut = GetParam();
    float limit = cut.distance > 0 ? cut.distance : cam.farClipPlane;
    EXPECT_FLOAT_EQ(cam.cullDistance(cut.layer), limit);
    const float r = 0.5f;
    EXPECT_TRUE(cam.isVisible({0, 0, limit - 1.0f}, r, cut.layer, 1600, 900));
    // A sphere counts until all of it is past the limit. On layer 16 the one centred at 300.4
    // still reaches back to 299.9, while the next, at 301, starts at 300.5.
    EXPECT_TRUE(cam.isVisible({0, 0, limit + 0.4f}, r, cut.layer, 1600, 900));  // still reaching in
    EXPECT_FALSE(cam.isVisible({0, 0, limit + 1.0f}, r, cut.layer, 1600, 900));
}

// Layers 0, 12 and 31 have no entry of their own, so they are expected to be cut at 2000. They
// cover both ends of the table and the layer just before the first entry set.
INSTANTIATE_TEST_SUITE_P(DrivingTable, CameraCullingTest,
                         ::testing::Values(LayerCut{13, 400}, LayerCut{14, 1500},
                                           LayerCut{15, 1000}, LayerCut{16, 300}, LayerCut{17, 800},
                                           LayerCut{0, 0}, LayerCut{12, 0}, LayerCut{31, 0}));

TEST_F(CameraTest, DistancesAreAlongTheViewUnlessSpherical) {
    Camera& cam = makeCamera("Cam");
    // This writes into the table in place, so a new camera must already hold entries at least up
    // to index 3.
    cam.layerCullDistances[3] = 100.0f;
    // Depth 95 is within the limit of 100, but the straight distance is sqrt(60² + 95²), about
    // 112.4, so only the spherical measure drops it. The radius of 0.1 is too small to bridge
    // either gap.
    glm::vec3 offAxis(60, 0, 95);  // 95 ahead, about 112 away
    EXPECT_TRUE(cam.isVisible(offAxis, 0.1f, 3, 1600, 900));
    cam.layerCullSpherical = true;
    EXPECT_FALSE(cam.isVisible(offAxis, 0.1f, 3, 1600, 900));
}

TEST_F(CameraTest, TheViewVolumeAndTheCullingMaskDecideTheRest) {
    Camera& cam = makeCamera("Cam");
    EXPECT_FALSE(cam.isVisible({0, 0, -5}, 1.0f, 0, 1600, 900));     // behind
    EXPECT_FALSE(cam.isVisible({50, 0, 10}, 1.0f, 0, 1600, 900));    // far to the side
    // The far side of this sphere is at 0.15, still short of the near plane.
    EXPECT_FALSE(cam.isVisible({0, 0, 0.1f}, 0.05f, 0, 1600, 900));  // before the near plane
    // Layer 31 is the highest bit of a 32-bit mask, and a new camera has to draw it like the
    // others.
    EXPECT_TRUE(cam.isVisible({0, 0, 10}, 1.0f, 31, 1600, 900));
    // Only bit 11 is cleared, so the neighbouring layer 10 must stay visible.
    cam.cullingMask = ~(1 << 11);
    EXPECT_FALSE(cam.isVisible({0, 0, 10}, 1.0f, 11, 1600, 900));
    EXPECT_TRUE(cam.isVisible({0, 0, 10}, 1.0f, 10, 1600, 900));
}

TEST_F(CameraTest, CullTablesHoldAtMost32Distances) {
    Camera& cam = makeCamera("Cam");
    // The setter pads to 32 entries: layer 1 keeps its 6, and layer 2 gets a 0, which means the
    // far plane.
    cam.setLayerCullDistances({5, 6});
    ASSERT_EQ(cam.layerCullDistances.size(), 32u);
    EXPECT_FLOAT_EQ(cam.cullDistance(1), 6);
    EXPECT_FLOAT_EQ(cam.cullDistance(2), cam.farClipPlane);
    try {
        cam.setLayerCullDistances(std::vector<float>(33, 1.0f));
        FAIL() << "33 distances were taken";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.code(), render_errc::kBadCullTable);
        EXPECT_NE(std::string(e.what()).find("/Cam"), std::string::npos);
    }
    // A short table from a scene file is read as if padded with zeros.
    cam.layerCullDistances = {7};
    // Layer 20 is past the end of this one-entry table, so the lookup must check the size before
    // it indexes.
    EXPECT_FLOAT_EQ(cam.cullDistance(20), cam.farClipPlane);
}

TEST_F(CameraTest, TheMainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    EXPECT_EQ(Camera::main(world), nullptr);
    try {
        // main answers null when there is no camera, whereas requireMain throws, so its callers
        // need no null check.
        Camera::requireMain(world);
        FAIL() << "no camera, yet one was found";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.code(), render_errc::kNoMainCamera);
    }
    Camera& untagged = makeCamera("Overlay");
    // A higher depth does not make up for the missing tag. The value also fixes this camera's
    // place in the list at the end.
    untagged.depth = 5;
    EXPECT_EQ(Camera::main(world), nullptr);
    Camera& garage = makeCamera("GarageCam", {}, "MainCamera");
    Camera& menu = makeCamera("MenuCam", {}, "MainCamera");
    // Both carry the tag and neither has had its depth set, so the one made first wins.
    EXPECT_EQ(Camera::main(world), &garage);
    EXPECT_EQ(&Camera::requireMain(world), &garage);
    // Switching off the whole object and, below, disabling just the camera component must both
    // take a camera out of the search.
    garage.object().setActive(false);
    EXPECT_EQ(Camera::main(world), &menu);
    menu.setEnabled(false);
    EXPECT_EQ(Camera::main(world), nullptr);
    menu.setEnabled(true);
    menu.depth = -1;
    std::vector<Camera*> order = Camera::allCameras(world);
    // The list runs from low to high depth, -1 before 5, and needs no tag. garage is left out
    // because its object is still inactive.
    EXPECT_EQ(order, (std::vector<Camera*>{&menu, &untagged}));
}

}  // namespace
}  // namespace furrow
