// The renderer as the player sees it: lighting, sky, texture offsets, per-layer culling, several
// cameras, the UI's widgets and text, and the same pictures under an OpenGL ES 3.0 context.
#include "app/desktop/minimap_overlay.h"
#include "engine/core/log.h"
#include "engine/render/gl/floor_light.h"
#include "engine/render/gl/glyph_atlas.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_errors.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/rect_transform.h"
#include "services/minimap/minimap.h"
#include "tests/app/desktop/desktop_fixture.h"

namespace furrow::test {
namespace {

const glm::vec4 kRed{0.85f, 0.2f, 0.15f, 1.0f};

class RenderTest : public DesktopTest {
protected:
    // A red cube on a grey ground under a sun, seen from the front and above.
    void litCubeScene(const std::string& sky, float intensity) {
        material("materials/red.json", "\"color\": [0.85, 0.2, 0.15, 1]");
        material("materials/ground.json", "\"color\": [0.55, 0.55, 0.5, 1]");
        material("materials/day.json",
                 "\"shader\": \"sky\", \"color\": [0.30, 0.53, 0.90, 1], "
                 "\"horizonColor\": [0.80, 0.89, 0.98, 1]");
        material("materials/night.json",
                 "\"shader\": \"sky\", \"color\": [0.02, 0.03, 0.09, 1], "
                 "\"horizonColor\": [0.10, 0.13, 0.24, 1]");
        settings(sky);
        sunLight = &sun({50.0f, 30.0f, 0.0f}, intensity);
        camera("Main Camera", {2.5f, 3.0f, -5.0f}, {25.0f, -25.0f, 0.0f});
        cube = &mesh("Cube", "cube", {0.0f, 0.5f, 0.0f}, "materials/red.json");
        cube->transform().setEulerAngles({0.0f, 30.0f, 0.0f});
        mesh("Ground", "plane", {0.0f, 0.0f, 0.0f}, "materials/ground.json");
    }

    // The mean colour of the cube's sunlit front face.
    glm::vec3 cubeColour(const RgbaImage& img) { return mean(img, {212, 120, 14, 25}); }

    Light* sunLight = nullptr;
    MeshRenderer* cube = nullptr;
};

TEST_F(RenderTest, LitCubeMatchesItsReferenceByDayAndByNight) {
    litCubeScene("materials/day.json", 1.2f);
    open();
    EXPECT_TRUE(matchesReference(frames(), "lit_cube_day"));
    RenderSettings::require(world).skybox = MaterialRef{"materials/night.json"};
    sunLight->intensity = 0.5f;
    EXPECT_TRUE(matchesReference(frames(), "lit_cube_night"));
}

TEST_F(RenderTest, TheSunsIntensityLightsTheSurfaces) {
    litCubeScene("materials/day.json", 0.4f);
    open();
    glm::vec3 dim = cubeColour(frames());
    sunLight->intensity = 1.5f;
    glm::vec3 bright = cubeColour(frames());
    EXPECT_GT(brightness(bright), brightness(dim) + 0.1f);
    // Still the cube's red, only brighter.
    EXPECT_GT(bright.x, bright.y * 2.0f);
}

TEST_F(RenderTest, DayAndNightSkiesLookApart) {
    litCubeScene("materials/day.json", 1.0f);
    open();
    Rect top{0.0f, 250.0f, 480.0f, 20.0f};
    glm::vec3 day = mean(frames(), top);
    RenderSettings::require(world).skybox = MaterialRef{"materials/night.json"};
    glm::vec3 night = mean(frames(), top);
    EXPECT_GT(brightness(day), 0.45f);
    EXPECT_GT(day.z, day.x);  // blue
    EXPECT_LT(brightness(night), 0.15f);
}

TEST_F(RenderTest, MaterialTextureOffsetScrollsTheTexture) {
    writeChecker("textures/checker.png", 4, {250, 250, 250, 255}, {20, 60, 160, 255});
    material("materials/water.json",
             "\"shader\": \"unlit\", \"texture\": \"textures/checker.png\", "
             "\"textureOffset\": [0, 0]");
    camera("Main Camera", {0.0f, 0.0f, -0.7f}, {0.0f, 0.0f, 0.0f}).clearFlags = "color";
    MeshRenderer& quad = mesh("Water", "quad", {0.0f, 0.0f, 0.0f}, "materials/water.json");
    open();
    RgbaImage still = frames();
    Material* water = world.service<RenderAssets>().material("materials/water.json");
    ASSERT_NE(water, nullptr);
    water->textureOffset = {0.125f, 0.0f};  // half a checker square
    RgbaImage moved = frames();
    water->textureOffset = {1.0f, 0.0f};  // a whole repeat: as it started
    RgbaImage wrapped = frames();
    EXPECT_GT(compareImages(still, moved).differentFraction, 0.25);
    EXPECT_LT(compareImages(still, wrapped).differentFraction, 0.01);
    // A renderer's own copy scrolls only that renderer; the shared material is untouched.
    quad.material(0).textureOffset = {0.125f, 0.0f};
    water->textureOffset = {0.0f, 0.0f};
    EXPECT_LT(compareImages(moved, frames()).differentFraction, 0.01);
}

TEST_F(RenderTest, LayerCullingDistancesHideFarObjectsOfThatLayerOnly) {
    material("materials/red.json", "\"shader\": \"unlit\", \"color\": [0.85, 0.2, 0.15, 1]");
    material("materials/blue.json", "\"shader\": \"unlit\", \"color\": [0.1, 0.3, 0.9, 1]");
    Camera& cam = camera("Main Camera", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    cam.clearFlags = "color";
    cam.backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    MeshRenderer& far13 = mesh("Far13", "cube", {-3.0f, 0.0f, 30.0f}, "materials/red.json", 13);
    far13.transform().setLocalScale(glm::vec3(4.0f));
    MeshRenderer& far0 = mesh("Far0", "cube", {3.0f, 0.0f, 30.0f}, "materials/blue.json", 0);
    far0.transform().setLocalScale(glm::vec3(4.0f));
    std::vector<float> table(32, 0.0f);
    table[13] = 20.0f;
    cam.setLayerCullDistances(table);
    open();
    RgbaImage near = frames();
    EXPECT_EQ(find(near, {0.85f, 0.2f, 0.15f}).count, 0) << "layer 13 beyond its 20 units";
    EXPECT_GT(find(near, {0.1f, 0.3f, 0.9f}).count, 100) << "layer 0 keeps the far plane";
    table[13] = 40.0f;
    cam.setLayerCullDistances(table);
    EXPECT_GT(find(frames(), {0.85f, 0.2f, 0.15f}).count, 100);
}

TEST_F(RenderTest, ASecondCameraDrawsIntoItsOverlayRectangle) {
    litCubeScene("materials/day.json", 1.0f);
    Camera& map = camera("Minimap Camera", {0.0f, 20.0f, 0.0f}, {90.0f, 0.0f, 0.0f}, "Untagged");
    map.rect = {0.7f, 0.6f, 0.28f, 0.35f};
    map.depth = 1.0f;
    map.clearFlags = "color";
    map.backgroundColor = {0.1f, 0.4f, 0.1f, 1.0f};
    map.orthographic = true;
    map.orthographicSize = 4.0f;
    open();
    RgbaImage img = frames();
    EXPECT_TRUE(matchesReference(img, "two_cameras"));
    // Inside the rectangle: the map's ground seen from above; the cube in its middle is red.
    glm::vec3 mapCentre = at(img, {480 * 0.84f, 270 * 0.775f});
    EXPECT_GT(mapCentre.x, mapCentre.y * 1.5f);
    // Its corner shows the map's own clear colour, not the day sky behind it.
    glm::vec3 corner = at(img, {480 * 0.7f + 3, 270 * 0.95f - 3});
    EXPECT_LT(glm::length(corner - glm::vec3(0.1f, 0.4f, 0.1f)), 0.05f);
}

TEST_F(RenderTest, APointLightBrightensWhatIsNearItAndFogVeilsWhatIsFar) {
    material("materials/white.json", "\"color\": [0.9, 0.9, 0.9, 1]");
    SceneObject& env = world.createObject("Environment");
    RenderSettings& rs = env.addComponent<RenderSettings>();
    rs.ambientColor = {0.05f, 0.05f, 0.05f, 1.0f};
    world.wake(env);
    Camera& cam = camera("Main Camera", {0.0f, 6.0f, -6.0f}, {45.0f, 0.0f, 0.0f});
    cam.clearFlags = "color";
    cam.backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    MeshRenderer& ground = mesh("Ground", "plane", {0.0f, 0.0f, 0.0f}, "materials/white.json");
    ground.transform().setLocalScale({3.0f, 1.0f, 3.0f});
    SceneObject& bulb = world.createObject("Bulb");
    bulb.transform().setPosition({-4.0f, 1.0f, 0.0f});
    Light& point = bulb.addComponent<Light>();
    point.lightType = "point";
    point.range = 5.0f;
    point.intensity = 2.0f;
    world.wake(bulb);
    open();
    RgbaImage lit = frames();
    glm::vec2 under = glm::vec2(cam.worldToScreenPoint({-4.0f, 0.0f, 0.0f}));
    glm::vec2 away = glm::vec2(cam.worldToScreenPoint({4.0f, 0.0f, 0.0f}));
    EXPECT_GT(brightness(at(lit, under)), 0.5f);
    EXPECT_LT(brightness(at(lit, away)), 0.1f);  // beyond its range: ambient only

    rs.fog = true;
    rs.fogColor = {0.2f, 0.9f, 0.3f, 1.0f};
    rs.fogStartDistance = 2.0f;
    rs.fogEndDistance = 9.0f;
    RgbaImage fogged = frames();
    glm::vec2 farPoint = glm::vec2(cam.worldToScreenPoint({0.0f, 0.0f, 12.0f}));
    EXPECT_LT(glm::length(at(fogged, farPoint) - glm::vec3(0.2f, 0.9f, 0.3f)), 0.1f);
}

TEST_F(RenderTest, ParticlesShowAsSoftDotsWhereTheyAre) {
    Camera& cam = camera("Main Camera", {0.0f, 0.0f, -6.0f}, {0.0f, 0.0f, 0.0f});
    cam.clearFlags = "color";
    cam.backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    SceneObject& o = world.createObject("Stars");
    o.transform().setPosition({1.5f, 0.0f, 0.0f});  // right of the middle
    ParticleSystem& p = o.addComponent<ParticleSystem>();
    p.looping = false;
    p.emissionRate = 0.0f;
    p.burstCount = 40;
    p.startSpeed = 0.0f;
    p.radius = 0.6f;
    p.startLifetime = 10.0f;
    p.startSize = p.endSize = 0.3f;
    p.startColor = p.endColor = {1.0f, 0.0f, 1.0f, 1.0f};
    world.wake(o);
    open();
    Found dots = find(frames(3), {1.0f, 0.0f, 1.0f}, 0.1f);
    EXPECT_GT(dots.count, 200);
    // 1.5 units right at 6 units is 58 pixels right; the dots start within 0.6 units (23 pixels).
    EXPECT_NEAR(dots.centre.x, 298.0f, 23.0f);
    EXPECT_NEAR(dots.centre.y, 135.0f, 23.0f);
    // Soft edges: blended into the black, never a hard square.
    EXPECT_GT(find(player->capture(), {0.5f, 0.0f, 0.5f}, 0.3f).count, 20);
}

TEST_F(RenderTest, MinimapMarkersSitWhereTheOverlayPutsThem) {
    camera("Main Camera", {0.0f, 0.0f, -6.0f}, {0.0f, 0.0f, 0.0f}).clearFlags = "color";
    SceneObject& map = world.createObject("Minimap");
    MinimapRenderer& minimap = map.addComponent<MinimapRenderer>();
    minimap.viewRadius = 10.0f;
    auto marker = [&](const char* name, glm::vec3 at, glm::vec4 color, bool highlighted) {
        SceneObject& o = world.createObject(name);
        o.transform().setPosition(at);
        MinimapMarker& m = o.addComponent<MinimapMarker>();
        m.color = color;
        m.highlighted = highlighted;
        world.wake(o);
    };
    marker("Trailer", {5.0f, 0.0f, 0.0f}, {1.0f, 0.1f, 0.1f, 1.0f}, false);  // half way right
    marker("Unload", {0.0f, 0.0f, 40.0f}, {0.1f, 0.2f, 1.0f, 1.0f}, true);   // pinned to the top
    marker("Far", {-40.0f, 0.0f, 0.0f}, {0.1f, 1.0f, 0.1f, 1.0f}, false);    // out of range
    world.wake(map);
    open();
    RgbaImage img = frames(2);
    MinimapPlace place = minimapPlace(minimap, {480, 270});
    ASSERT_FALSE(place.hasCamera);
    glm::vec2 centre = place.rect.center();
    float radius = 0.5f * place.rect.width;
    EXPECT_LT(
        glm::length(at(img, centre + glm::vec2(0.5f * radius, 0.0f)) - glm::vec3(1.0f, 0.1f, 0.1f)),
        0.1f);
    EXPECT_LT(
        glm::length(at(img, centre + glm::vec2(0.0f, radius - 1.0f)) - glm::vec3(0.1f, 0.2f, 1.0f)),
        0.15f);
    EXPECT_EQ(find(img, {0.1f, 1.0f, 0.1f}, 0.1f).count, 0);
    // With a camera of its own, the overlay is that camera's viewport.
    Camera& own = map.addComponent<Camera>();
    own.rect = {0.05f, 0.05f, 0.3f, 0.4f};
    world.wake(map);
    MinimapPlace onCamera = minimapPlace(minimap, {480, 270});
    EXPECT_TRUE(onCamera.hasCamera);
    EXPECT_NEAR(onCamera.rect.x, 24.0f, 1.0f);
    EXPECT_NEAR(onCamera.rect.width, 144.0f, 1.0f);
}

// A minimap laid out on a canvas is drawn over its own rectangle there, whatever other camera
// draws into part of the screen; a camera of its own still decides.
TEST_F(RenderTest, AMinimapOnACanvasIsDrawnOverItsOwnRectangle) {
    camera("Main Camera", {0.0f, 0.0f, -6.0f}, {0.0f, 0.0f, 0.0f}).clearFlags = "color";
    Camera& mirror = camera("Mirror", {0.0f, 0.0f, -6.0f}, {0.0f, 0.0f, 0.0f});
    mirror.rect = {0.6f, 0.6f, 0.3f, 0.3f};
    SceneObject& canvas = world.createObject("HUD");
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();  // 1920 x 1080 units on the 480 x 270 screen: a quarter
    SceneObject& map = world.createObject("Minimap", &canvas);
    RectTransform& rt = map.addComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = {0.0f, 1.0f};  // the top-left corner
    rt.anchoredPosition = {70.0f, -90.0f};
    rt.sizeDelta = {100.0f, 100.0f};
    MinimapRenderer& minimap = map.addComponent<MinimapRenderer>();
    world.wake(canvas);
    open();
    frames(1);
    MinimapPlace place = minimapPlace(minimap, {480, 270});
    EXPECT_FALSE(place.hasCamera);
    EXPECT_NEAR(place.rect.x, (70.0f - 50.0f) / 4.0f, 0.5f);
    EXPECT_NEAR(place.rect.y, 270.0f - (90.0f + 50.0f) / 4.0f, 0.5f);
    EXPECT_NEAR(place.rect.width, 25.0f, 0.5f);
    EXPECT_NEAR(place.rect.height, 25.0f, 0.5f);
    Camera& own = map.addComponent<Camera>();
    own.rect = {0.05f, 0.05f, 0.3f, 0.4f};
    world.wake(map);
    EXPECT_TRUE(minimapPlace(minimap, {480, 270}).hasCamera);
}

// Twelve lamps along a row of ground tiles, seen from high above: more lamps than one surface
// takes, but each tile is lit by the lamps over it.
TEST_F(RenderTest, EveryLampLightsTheGroundBeneathItHoweverManyAreInView) {
    material("materials/white.json", "\"color\": [0.8, 0.8, 0.8, 1]");
    SceneObject& env = world.createObject("Environment");
    env.addComponent<RenderSettings>().ambientColor = {0.02f, 0.02f, 0.02f, 1.0f};
    world.wake(env);
    Camera& cam = camera("Main Camera", {0.0f, 40.0f, 0.0f}, {90.0f, 0.0f, 0.0f});
    cam.clearFlags = "color";
    cam.backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<glm::vec3> lamps;
    for (int i = 0; i < 12; ++i) {
        float x = -33.0f + 6.0f * static_cast<float>(i);
        MeshRenderer& tile =
            mesh("Tile" + std::to_string(i), "plane", {x, 0.0f, 0.0f}, "materials/white.json");
        tile.transform().setLocalScale({0.6f, 1.0f, 0.6f});
        SceneObject& bulb = world.createObject("Lamp" + std::to_string(i));
        bulb.transform().setPosition({x, 1.5f, 0.0f});
        Light& l = bulb.addComponent<Light>();
        l.lightType = "point";
        l.range = 4.0f;
        l.intensity = 2.0f;
        world.wake(bulb);
        lamps.push_back({x, 0.0f, 0.0f});
    }
    open();
    RgbaImage img = frames();
    for (glm::vec3 lamp : lamps)
        EXPECT_GT(brightness(at(img, glm::vec2(cam.worldToScreenPoint(lamp)))), 0.5f)
            << "the tile under the lamp at x = " << lamp.x;
}

// A long thin rail passes within reach of one lamp only, though its bounding sphere takes in all
// of them; the lamp far from it must not light it, and the near one must.
TEST_F(RenderTest, ALongSurfaceIsLitByTheLampsThatReachItOnly) {
    material("materials/white.json", "\"color\": [0.8, 0.8, 0.8, 1]");
    SceneObject& env = world.createObject("Environment");
    env.addComponent<RenderSettings>().ambientColor = {0.02f, 0.02f, 0.02f, 1.0f};
    world.wake(env);
    Camera& cam = camera("Main Camera", {0.0f, 30.0f, 0.0f}, {90.0f, 0.0f, 0.0f});
    cam.clearFlags = "color";
    cam.backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    MeshRenderer& rail = mesh("Rail", "cube", {0.0f, 0.0f, 0.0f}, "materials/white.json");
    rail.transform().setLocalScale({40.0f, 0.2f, 1.0f});
    auto lamp = [&](const char* name, glm::vec3 at, float intensity) {
        SceneObject& o = world.createObject(name);
        o.transform().setPosition(at);
        Light& l = o.addComponent<Light>();
        l.lightType = "point";
        l.range = 3.0f;
        l.intensity = intensity;
        world.wake(o);
    };
    // Nine bright lamps beside the rail, out of its reach but inside its bounding sphere, and
    // the one that reaches it last in the scene.
    for (int i = 0; i < 9; ++i)
        lamp(("Aside" + std::to_string(i)).c_str(), {-16.0f + 4.0f * i, 0.5f, 6.0f}, 3.0f);
    lamp("Over", {12.0f, 1.0f, 0.0f}, 2.0f);
    open();
    RgbaImage img = frames();
    EXPECT_GT(brightness(at(img, glm::vec2(cam.worldToScreenPoint({12.0f, 0.1f, 0.0f})))), 0.4f);
    EXPECT_LT(brightness(at(img, glm::vec2(cam.worldToScreenPoint({-8.0f, 0.1f, 0.0f})))), 0.1f);
}

// ---- the lamps' light baked on floors ----

// The bake is the lit shader's sum over a face looking up, at the texel centres; its edge is dark.
TEST(FloorLightTest, TheBakeIsTheLampsSumOverTheirReachWithADarkEdge) {
    using gl::Lamp;
    const Lamp over{{0.0f, 2.0f, 0.0f}, {1.0f, 0.5f, 0.25f}, 5.0f};
    const gl::FloorLightArea area = gl::floorLightArea({over}, 0.0f, 0.25f);
    ASSERT_GT(area.width, 0);
    // The lamp reaches the floor out to sqrt(5^2 - 2^2) = 4.58 m all round.
    EXPECT_NEAR(area.origin.x, -4.58f - 0.25f, 0.01f);
    EXPECT_NEAR(static_cast<float>(area.width) * area.texel, 2 * (4.58f + 0.25f), 0.3f);
    std::vector<float> rgb(static_cast<std::size_t>(area.width) * area.height * 3);
    for (int j = 0; j < area.height; ++j)
        gl::bakeFloorLightRow({over}, 0.0f, area, j,
                              &rgb[static_cast<std::size_t>(j) * area.width * 3]);
    auto texel = [&](int i, int j, int c) {
        return rgb[(static_cast<std::size_t>(j) * area.width + i) * 3 + c];
    };
    for (int j = 0; j < area.height; ++j)
        for (int i = 0; i < area.width; ++i) {
            glm::vec3 at(area.origin.x + (i + 0.5f) * area.texel, 0.0f,
                         area.origin.y + (j + 0.5f) * area.texel);
            glm::vec3 d = over.position - at;
            float r = std::clamp(1.0f - glm::length(d) / over.range, 0.0f, 1.0f);
            float expected = r * r * d.y / glm::length(d);
            ASSERT_NEAR(texel(i, j, 0), expected, 1e-5f) << i << ", " << j;
            ASSERT_NEAR(texel(i, j, 2), expected * 0.25f, 1e-5f);
            if (i == 0 || j == 0 || i == area.width - 1 || j == area.height - 1) {
                ASSERT_EQ(texel(i, j, 0), 0.0f) << "the edge is dark: " << i << ", " << j;
            }
        }
    // Right under it: (1 - 2/5)^2.
    EXPECT_NEAR(texel(area.width / 2, area.height / 2, 0), 0.36f, 0.02f);

    // A lamp at or under the floor, or out of its reach, lights none of it.
    EXPECT_EQ(gl::floorLightArea({{{0, -1, 0}, {1, 1, 1}, 5}}, 0.0f).width, 0);
    EXPECT_EQ(gl::floorLightArea({{{0, 0, 0}, {1, 1, 1}, 5}}, 0.0f).width, 0);
    EXPECT_EQ(gl::floorLightArea({{{0, 6, 0}, {1, 1, 1}, 5}}, 0.0f).width, 0);
    // Lamps far apart: the texels grow so neither side passes the most there may be.
    gl::FloorLightArea wide =
        gl::floorLightArea({{{-2000, 5, 0}, {1, 1, 1}, 20}, {{2000, 5, 0}, {1, 1, 1}, 20}}, 0.0f);
    EXPECT_LE(wide.width, gl::kMostTexels);
    EXPECT_GT(wide.texel, 3.9f);
}

// A lamp is settled once it is the same as in the frame before; one on the move never is.
TEST(FloorLightTest, OnlyLampsThatStayPutSettle) {
    using gl::Lamp;
    gl::FloorLights lights;
    const Lamp yard{{0, 6, 0}, {2, 2, 2}, 28};
    Lamp beacon{{10, 2, 0}, {1, 0.5f, 0}, 6};
    lights.update({yard, beacon});
    EXPECT_FALSE(lights.any()) << "nothing has stayed put yet";
    for (int frame = 0; frame < 3; ++frame) {
        beacon.position.x += 0.5f;
        lights.update({yard, beacon});
        EXPECT_TRUE(lights.settled(yard));
        EXPECT_FALSE(lights.settled(beacon));
    }
    beacon.position.x += 0.5f;
    lights.update({beacon});  // the yard lamp switched off
    EXPECT_FALSE(lights.any());
}

// Lamps that stay put light a floor from the baked texture just as they did lamp by lamp in
// the first frame, before they had settled; a spot light on the move is still summed per pixel.
// Under both version lines (the texture's format is one OpenGL ES 3.0 filters).
class FloorLightDrawTest : public RenderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FloorLightDrawTest, FloorsReadTheSettledLampsLightAsTheyWereLitLampByLamp) {
    material("materials/ground.json", "\"color\": [0.55, 0.55, 0.5, 1]");
    material("materials/road.json", "\"color\": [0.35, 0.35, 0.38, 1]");
    SceneObject& env = world.createObject("Environment");
    env.addComponent<RenderSettings>().ambientColor = {0.03f, 0.03f, 0.05f, 1.0f};
    world.wake(env);
    Camera& cam = camera("Main Camera", {0.0f, 12.0f, -26.0f}, {28.0f, 0.0f, 0.0f});
    cam.clearFlags = "color";
    cam.backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    MeshRenderer& ground = mesh("Ground", "plane", {0.0f, 0.0f, 0.0f}, "materials/ground.json");
    ground.transform().setLocalScale({8.0f, 1.0f, 8.0f});
    MeshRenderer& road = mesh("Road", "cube", {0.0f, 0.02f, 0.0f}, "materials/road.json");
    road.transform().setLocalScale({60.0f, 0.04f, 5.0f});
    auto light = [&](const char* name, const char* type, glm::vec3 at, float range,
                     float intensity) -> Light& {
        SceneObject& o = world.createObject(name);
        o.transform().setPosition(at);
        Light& l = o.addComponent<Light>();
        l.lightType = type;
        l.range = range;
        l.intensity = intensity;
        l.color = {1.0f, 0.78f, 0.48f, 1.0f};
        world.wake(o);
        return l;
    };
    light("Yard", "point", {-8.0f, 6.5f, 4.0f}, 28.0f, 2.0f);
    light("Porch", "point", {6.0f, 2.4f, -3.0f}, 14.0f, 1.6f);
    light("Shed", "point", {14.0f, 4.6f, 9.0f}, 16.0f, 1.4f);
    Light& beam = light("Headlights", "spot", {-2.0f, 1.4f, -12.0f}, 40.0f, 2.2f);
    beam.spotAngle = 70.0f;
    beam.transform().setEulerAngles({10.0f, 20.0f, 0.0f});
    open(480, 270, GetParam());
    RgbaImage lampByLamp = player->capture();
    EXPECT_EQ(player->renderer().stats().bakedFloorDraws, 0) << "nothing has settled yet";
    frames(2);
    player->renderer().setSkipUnchangedFrames(false);  // drawn again, not the kept frame shown
    RgbaImage baked = player->capture();
    EXPECT_GT(player->renderer().stats().bakedFloorDraws, 0);
    EXPECT_EQ(player->renderer().stats().glErrors, 0);
    ImageDiff d = compareImages(lampByLamp, baked, 3);
    EXPECT_LT(d.differentFraction, 0.001) << "mean error " << d.meanError;
    EXPECT_LT(d.meanError, 0.3);
    EXPECT_GT(brightness(at(baked, glm::vec2(cam.worldToScreenPoint({6.0f, 0.04f, -3.0f})))), 0.5f)
        << "the road under the porch lamp";
}

INSTANTIATE_TEST_SUITE_P(Contexts, FloorLightDrawTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OpenGlEs3" : "OpenGl33"; });

// ---- drawing only what changed ----

class RedrawTest : public RenderTest {
protected:
    // The lit cube scene, a small cube that moves and a label that changes.
    void SetUp() override {
        RenderTest::SetUp();
        litCubeScene("materials/day.json", 1.2f);
        mover = &mesh("Mover", "cube", {-1.5f, 0.3f, 0.0f}, "materials/red.json");
        mover->transform().setLocalScale(glm::vec3(0.4f));
        SceneObject& ui = canvas();
        caption = &label(ui, "Caption", {-150, 110}, {160, 40}, "Coins: 10", 22, {1, 1, 1, 1});
        world.wake(ui);
    }
    // The frame as drawn afresh, every piece of it.
    RgbaImage drawnAfresh() {
        player->renderer().setSkipUnchangedFrames(false);
        RgbaImage img = player->capture();
        player->renderer().setSkipUnchangedFrames(true);
        return img;
    }

    MeshRenderer* mover = nullptr;
    Text* caption = nullptr;
};

TEST_F(RedrawTest, AFrameThatLooksTheSameIsNeitherDrawnNorShownAgain) {
    open();
    frames(2);
    player->frame(1.0 / 60.0);
    EXPECT_FALSE(player->renderer().stats().drawn);
    caption->text = "Coins: 20";
    player->frame(1.0 / 60.0);
    EXPECT_TRUE(player->renderer().stats().drawn);
    player->frame(1.0 / 60.0);
    EXPECT_FALSE(player->renderer().stats().drawn);
    RenderSettings::require(world).fog = true;  // what every surface depends on
    player->frame(1.0 / 60.0);
    EXPECT_TRUE(player->renderer().stats().drawn);
}

TEST_F(RedrawTest, WhereOnlyPartsChangedTheKeptFrameMatchesAFreshDrawing) {
    open();
    frames(2);
    for (int step = 1; step <= 6; ++step) {
        // Far from where it was: the old place must be drawn again too.
        mover->transform().setPosition({step % 2 ? 1.4f : -1.6f, 0.3f, -0.3f * step});
        caption->text = "Coins: " + std::to_string(10 + 5 * step);
        if (step == 3) mover->material(0).color = {0.1f, 0.3f, 0.9f, 1.0f};
        player->frame(1.0 / 60.0);
        ASSERT_TRUE(player->renderer().stats().drawn);
        EXPECT_LT(player->renderer().stats().pixelsDrawn, 480 * 270 / 4) << "only what changed";
        RgbaImage kept = player->capture();
        ImageDiff d = compareImages(kept, drawnAfresh(), 0);
        EXPECT_EQ(d.differentFraction, 0.0) << "step " << step;
    }
}

TEST_F(RedrawTest, AFrameDrawnStraightIntoTheWindowIsTheFrameKept) {
    open();
    Camera& cam = *Camera::main(world);
    // The camera on the move: every frame changes everywhere, so it goes straight to the window.
    for (int i = 0; i < 4; ++i) {
        cam.transform().setPosition({2.5f + 0.05f * i, 3.0f, -5.0f});
        frames();
    }
    pushKey(SDLK_F12, true);
    cam.transform().setPosition({2.8f, 3.0f, -5.0f});
    player->frame(1.0 / 60.0);
    std::optional<RgbaImage> shot;
    std::string error;
    for (const auto& f : fs::directory_iterator(dir / "shots"))
        shot = readImage(f.path().string(), &error);
    ASSERT_TRUE(shot);
    // The window's framebuffer and the kept frame may round the odd pixel the other way.
    EXPECT_EQ(compareImages(*shot, drawnAfresh(), 1).differentFraction, 0.0);
}

// The window's picture of the next frame, as F12 saves it.
RgbaImage shotOfNextFrame(DesktopPlayer& player, const fs::path& shots) {
    pushKey(SDLK_F12, true);
    player.frame(1.0 / 60.0);
    std::optional<RgbaImage> shot;
    std::string error;
    for (const auto& f : fs::directory_iterator(shots)) {
        shot = readImage(f.path().string(), &error);
        fs::remove(f.path());
    }
    EXPECT_TRUE(shot) << error;
    return shot ? *shot : RgbaImage{};
}

TEST_F(RedrawTest, WhileTheCameraMovesASmall3DViewReachesTheWindowAFrameLate) {
    open();
    player->renderer().setRenderScale(0.5f);
    Camera& cam = *Camera::main(world);
    // Along and tilting, so that every pixel changes.
    auto place = [&](int i) {
        cam.transform().setPosition({2.5f + 0.4f * i, 3.0f, -5.0f});
        cam.transform().setEulerAngles({25.0f + 2.0f * i, -25.0f, 0.0f});
    };
    int late = 0;
    for (int i = 0; i < 5; ++i) {
        place(i);
        player->frame(1.0 / 60.0);
        late += player->renderer().stats().sceneLate;
    }
    EXPECT_GE(late, 2) << "the 3D view ran ahead once the camera was on the move";
    // A frame on the move: the last frame's 3D view under this frame's UI.
    place(5);
    RgbaImage moving = shotOfNextFrame(*player, dir / "shots");
    EXPECT_TRUE(player->renderer().stats().sceneLate);
    // The camera stops: the next frame puts the latest 3D view in the window, then nothing more
    // is drawn.
    RgbaImage stopped = shotOfNextFrame(*player, dir / "shots");
    EXPECT_TRUE(player->renderer().stats().drawn);
    EXPECT_FALSE(player->renderer().stats().sceneLate);
    player->frame(1.0 / 60.0);
    EXPECT_FALSE(player->renderer().stats().drawn);

    RgbaImage now = drawnAfresh();
    place(4);
    RgbaImage before = drawnAfresh();
    ASSERT_GT(compareImages(now, before, 8).differentFraction, 0.05) << "the camera moved";
    // The window's framebuffer and the kept frame may round the odd pixel the other way.
    EXPECT_EQ(compareImages(moving, before, 1).differentFraction, 0.0);
    EXPECT_EQ(compareImages(stopped, now, 1).differentFraction, 0.0);

    // A capture between moves draws the frame off screen while the window is a frame behind:
    // the small change after it is not taken for a window that loses its pixels.
    for (int i = 6; i < 9; ++i) {
        place(i);
        player->frame(1.0 / 60.0);
    }
    ASSERT_TRUE(player->renderer().stats().sceneLate);
    player->capture();
    LogCapture log;
    caption->text = "Coins: 11";
    player->frame(1.0 / 60.0);
    EXPECT_LT(player->renderer().stats().pixelsDrawn, 480 * 270 / 4) << "only what changed";
    EXPECT_FALSE(log.contains("does not keep its pixels"));
}

TEST_F(RedrawTest, AnOpaqueCardOverTheWholeFrameHidesThe3DView) {
    SceneObject& ui = canvas();
    Image& card = image(ui, "Card", {0, 0}, {480, 270}, {0.2f, 0.4f, 0.3f, 1.0f});
    card.getComponent<RectTransform>()->anchorMin = {0.0f, 0.0f};
    card.getComponent<RectTransform>()->anchorMax = {1.0f, 1.0f};
    card.getComponent<RectTransform>()->sizeDelta = {0.0f, 0.0f};
    label(ui, "Title", {0, 0}, {200, 40}, "Loading", 24, {1, 1, 1, 1});
    world.wake(ui);
    open();
    RgbaImage img = frames();
    EXPECT_TRUE(player->renderer().stats().sceneHidden);
    EXPECT_LT(glm::length(at(img, {20, 20}) - glm::vec3(0.2f, 0.4f, 0.3f)), 0.02f);
    EXPECT_GT(find(img, {1, 1, 1}, 0.1f).count, 50) << "what is drawn over the card shows";
    card.color.w = 0.9f;  // see-through: the 3D view shows beneath
    frames();
    EXPECT_FALSE(player->renderer().stats().sceneHidden);
}

TEST_F(RedrawTest, AtHalfScaleThe3DViewIsDrawnSmallerAndTheUiStaysSharp) {
    open();
    RgbaImage full = frames();
    player->renderer().setRenderScale(0.5f);
    RgbaImage half = frames();
    // The 3D view looks much the same, if softer...
    EXPECT_LT(glm::length(cubeColour(full) - cubeColour(half)), 0.05f);
    ImageDiff d = compareImages(full, half);
    EXPECT_LT(d.meanError, 4.0);
    // ... but the label's pixels are exactly those drawn at full scale.
    Rect r = caption->getComponent<RectTransform>()->screenRect();
    RgbaImage a = full, b = half;
    int same = 0, lit = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
            glm::vec3 ca = at(a, {x, y}), cb = at(b, {x, y});
            if (brightness(ca) < 0.97f) continue;  // the glyphs' solid ink only
            ++lit;
            same += glm::length(ca - cb) < 0.02f;
        }
    ASSERT_GT(lit, 30);
    EXPECT_EQ(same, lit);
}

class ContextTest : public RenderTest, public ::testing::WithParamInterface<bool> {};

// Every shader variant compiles under both version lines, and OpenGL ES 3.0 draws what the
// desktop context draws.
TEST_P(ContextTest, EveryShaderBuildsAndTheSceneDrawsAlike) {
    litCubeScene("materials/day.json", 1.2f);
    open(480, 270, GetParam());
    ASSERT_EQ(player->renderer().gles(), GetParam());
    std::string error;
    EXPECT_TRUE(player->renderer().buildAllShaders(&error)) << error;
    EXPECT_TRUE(matchesReference(frames(), "lit_cube_day"));
}

INSTANTIATE_TEST_SUITE_P(Contexts, ContextTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OpenGlEs3" : "OpenGl33"; });

// ---- glyphs ----

TEST(GlyphAtlasTest, AGlyphsBoxMapsOntoItsInkAndTrimmingStartsAfresh) {
    std::string error;
    std::shared_ptr<Font> font = Font::load(defaultFontPath(), &error);
    ASSERT_TRUE(font) << error;
    int block = font->glyphIndex(U'\u2588');  // a full block: ink fills its whole box
    ASSERT_GT(block, 0);
    gl::GlyphAtlas atlas;
    const gl::AtlasGlyph* g = atlas.glyph(font->path(), 40, block);
    ASSERT_TRUE(g && !g->empty);
    const auto& page = atlas.pagePixels(g->page);
    auto texel = [&](glm::vec2 uv) {
        glm::vec2 t = g->origin + uv * g->extent;
        return page[static_cast<std::size_t>(t.y) * gl::GlyphAtlas::kPageSize +
                    static_cast<std::size_t>(t.x)];
    };
    for (glm::vec2 uv : {glm::vec2(0.1f, 0.1f), glm::vec2(0.9f, 0.1f), glm::vec2(0.5f, 0.5f),
                         glm::vec2(0.1f, 0.9f), glm::vec2(0.9f, 0.9f)})
        EXPECT_GT(texel(uv), 200) << uv.x << ", " << uv.y;
    // Outside the box is the padding.
    EXPECT_EQ(texel({1.15f, 0.5f}), 0);
    EXPECT_EQ(texel({0.5f, -0.15f}), 0);
    EXPECT_EQ(atlas.glyph(font->path(), 40, block), g);  // rasterised once

    for (int pixels = 20; atlas.pageCount() < 3; pixels += 8)
        for (char32_t c = U'A'; c <= U'z'; ++c)
            atlas.glyph(font->path(), pixels, font->glyphIndex(c));
    atlas.trim(2);
    EXPECT_EQ(atlas.pageCount(), 0);
    const gl::AtlasGlyph* again = atlas.glyph(font->path(), 40, block);
    ASSERT_TRUE(again && !again->empty);
    EXPECT_EQ(atlas.pageCount(), 1);
}

// ---- the UI over the scene ----

class UiRenderTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        Camera& cam = camera("Main Camera", {0, 0, -5}, {0, 0, 0});
        cam.clearFlags = "color";
        cam.backgroundColor = {0.15f, 0.17f, 0.2f, 1.0f};
        root = &canvas();
        image(*root, "Panel", {0, 0}, {440, 230}, {0.93f, 0.9f, 0.82f, 1.0f});
        play = &button(*root, "Play", {-120, 60}, {160, 56}, {0.25f, 0.65f, 0.3f, 1.0f});
        label(play->object(), "Label", {0, 0}, {160, 56}, "PLAY", 26, {1, 1, 1, 1});
        locked = &button(*root, "Locked", {-120, -10}, {160, 56}, {0.25f, 0.65f, 0.3f, 1.0f});
        locked->interactable = false;
        label(locked->object(), "Label", {0, 0}, {160, 56}, "LOCKED", 22, {1, 1, 1, 1});
        caption = &label(*root, "Caption", {90, 70}, {220, 50}, "Level No: 7", 28,
                         {0.8f, 0.2f, 0.7f, 1.0f});
        SceneObject& track = element(*root, "Volume", {90, -10}, {200, 16});
        track.addComponent<Image>().color = {0.4f, 0.4f, 0.45f, 1.0f};
        SceneObject& fill = element(track, "Fill", {0, 0}, {0, 0});
        fill.addComponent<Image>().color = {0.9f, 0.6f, 0.1f, 1.0f};
        SceneObject& handle = element(track, "Handle", {0, 0}, {28, 28});
        handle.addComponent<Image>().color = {0.55f, 0.8f, 1.0f, 1.0f};
        volume = &track.addComponent<Slider>();
        volume->fillRect = fill.getComponent<RectTransform>();
        volume->handleRect = handle.getComponent<RectTransform>();
        volume->targetGraphic = handle.getComponent<Image>();
        volume->setValue(0.7f);
        label(*root, "Note", {0, -80}, {420, 30}, "Coins: 1250", 20, {0.2f, 0.2f, 0.2f, 1});
        world.wake(*root);
    }

    SceneObject* root = nullptr;
    Button* play = nullptr;
    Button* locked = nullptr;
    Text* caption = nullptr;
    Slider* volume = nullptr;
};

TEST_F(UiRenderTest, WidgetsAndLabelsMatchTheirReference) {
    caption->object().addComponent<TestArc>();
    world.wake(caption->object());
    open();
    EXPECT_TRUE(matchesReference(frames(2), "ui_widgets"));
}

TEST_F(UiRenderTest, AnUnusableButtonIsGreyAndAUsableOneIsGreen) {
    open();
    RgbaImage img = frames();
    Rect playRect = play->getComponent<RectTransform>()->screenRect();
    Rect lockedRect = locked->getComponent<RectTransform>()->screenRect();
    // Sample the upper body of each face, away from the label.
    auto face = [&](const Rect& r) {
        return mean(img, {r.x + 8, r.y + r.height * 0.15f, 20, r.height * 0.2f});
    };
    EXPECT_GT(saturation(face(playRect)), 0.25f);
    EXPECT_LT(saturation(face(lockedRect)), 0.12f);
}

TEST_F(UiRenderTest, APressedButtonSinksOntoItsShadow) {
    open();
    glm::vec3 green = rgb({64, 166, 77, 255});  // the face's colour in the lower half
    Rect r = play->getComponent<RectTransform>()->screenRect();
    auto faceBottom = [&](const RgbaImage& img) {
        Found f = find(img, green, 0.08f);
        return f.box.y;
    };
    float up = faceBottom(frames());
    pushMouse(SDL_MOUSEBUTTONDOWN, r.center());
    float down = faceBottom(frames());
    EXPECT_TRUE(play->isPressed());
    EXPECT_LT(down, up - 1.0f);
    pushMouse(SDL_MOUSEBUTTONUP, r.center());
    EXPECT_NEAR(faceBottom(frames(2)), up, 0.5f);
}

TEST_F(UiRenderTest, BentGlyphsSpreadTheCaptionOverMoreRows) {
    open();
    glm::vec3 magenta(0.8f, 0.2f, 0.7f);
    Found straight = find(frames(), magenta, 0.12f);
    caption->object().addComponent<TestArc>();
    world.wake(caption->object());
    Found bent = find(frames(), magenta, 0.12f);
    ASSERT_GT(straight.count, 50);
    ASSERT_GT(bent.count, 50);
    EXPECT_GT(bent.box.height, straight.box.height + 6.0f);
    // The same glyphs, the same ink.
    EXPECT_NEAR(bent.count, straight.count, straight.count * 0.2);
}

TEST_F(UiRenderTest, TheSliderHandleSitsAtItsValue) {
    open();
    RgbaImage img = frames();
    Rect track = volume->getComponent<RectTransform>()->screenRect();
    const glm::vec3 blue(0.55f, 0.8f, 1.0f);
    Found handle = find(img, blue, 0.02f);
    ASSERT_GT(handle.count, 20);
    EXPECT_NEAR(handle.centre.x, track.x + 0.7f * track.width, 3.0f);
    volume->setValue(0.2f);
    EXPECT_NEAR(find(frames(), blue, 0.02f).centre.x, track.x + 0.2f * track.width, 3.0f);
}

TEST_F(UiRenderTest, SpritesDrawTheirImageAndAMissingOneIsReportedOnce) {
    writeChecker("sprites/check.png", 2, {230, 30, 30, 255}, {30, 30, 230, 255});
    Image& shown = image(*root, "Flag", {150, -70}, {60, 60}, {1, 1, 1, 1});
    shown.sprite = SpriteRef{"sprites/check.png"};
    Image& missing = image(*root, "Lost", {-150, -70}, {60, 60}, {1.0f, 0.9f, 0.0f, 1.0f});
    missing.sprite = SpriteRef{"sprites/none.png"};
    world.wake(*root);
    open();
    RgbaImage img = frames(3);
    Rect r = shown.getComponent<RectTransform>()->screenRect();
    // The file's top-left square is red, so the picture's is: rows are not flipped.
    EXPECT_GT(at(img, {r.x + 0.25f * r.width, r.y + 0.75f * r.height}).x, 0.8f);
    EXPECT_GT(at(img, {r.x + 0.25f * r.width, r.y + 0.25f * r.height}).z, 0.8f);
    EXPECT_GT(at(img, {r.x + 0.75f * r.width, r.y + 0.25f * r.height}).x, 0.8f);
    Rect lost = missing.getComponent<RectTransform>()->screenRect();
    EXPECT_LT(glm::length(at(img, lost.center()) - glm::vec3(1.0f, 0.9f, 0.0f)), 0.05f);
    int reports = 0;
    for (const CaughtError& e : world.caughtErrors())
        if (e.code == render_errc::kMissingFile && e.message.find("none.png") != std::string::npos)
            ++reports;
    EXPECT_EQ(reports, 1);
}

TEST_F(UiRenderTest, GuiLabelsAreDrawnWhereTheirRectangleSays) {
    class Overlay : public Behaviour {
    public:
        void onGui() override {
            GuiStyle style;
            style.fontSize = 20;
            style.color = {1.0f, 0.0f, 1.0f, 1.0f};
            Gui::label({10, 10, 120, 30}, "60 FPS", style);
        }
    };
    SceneObject& o = world.createObject("Fps");
    o.addComponent<Overlay>();
    world.wake(o);
    open();
    Found ink = find(frames(2), {1.0f, 0.0f, 1.0f}, 0.2f);
    ASSERT_GT(ink.count, 30);
    // 10 pixels from the top-left corner, 30 high: rows 230..260 from the bottom.
    EXPECT_GE(ink.box.x, 9.0f);
    EXPECT_LE(ink.box.x + ink.box.width, 131.0f);
    EXPECT_GE(ink.box.y, 229.0f);
    EXPECT_LE(ink.box.y + ink.box.height, 261.0f);
}

}  // namespace
}  // namespace furrow::test
