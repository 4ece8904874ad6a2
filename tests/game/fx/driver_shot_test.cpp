// The driver in a garage tractor's cab, as the player sees it in a window: the reference picture,
// and the figure's own colours inside the cab glass.
#include <gtest/gtest.h>

#include "engine/anim/animation_system.h"
#include "engine/data/scene_loader.h"
#include "tests/app/desktop/desktop_fixture.h"
#include "tests/engine/core/error_codes.h"

namespace furrow::test {
namespace {

class DriverShotTest : public DesktopTest {
protected:
    // The garage's set and its first tractor, the camera in front of the cab, over the hood.
    void cabScene() {
        world.service<RenderAssets>().setAssetsDir(FURROW_ASSETS_DIR);
        world.service<UiSystem>().setAssetsDir(FURROW_ASSETS_DIR);
        world.service<AnimationSystem>().setAssetsDir(FURROW_ASSETS_DIR);
        SceneObject* set =
            instantiatePrefabFile(world, FURROW_ASSETS_DIR, "prefabs/menu/garage_set.json");
        ASSERT_NE(set, nullptr);
        // The menu's covered showpiece stands where the stand's tractor goes.
        set->findChild("Showpiece")->setActive(false);
        SceneObject* model = set->findChild("Templates/TractorModel0");
        ASSERT_NE(model, nullptr);
        SceneObject& tractor = world.instantiate(*model);
        Camera& cam = camera("Main Camera", {0, 0, 0}, {0, 0, 0});
        cam.clearFlags = "color";
        cam.backgroundColor = {0.12f, 0.13f, 0.15f, 1.0f};
        cam.fieldOfView = 40.0f;
        cam.transform().setPosition({-1.5f, 3.0f, 2.8f});
        cam.transform().lookAt(tractor.transform().transformPoint({0, 2.1f, -0.75f}));
        // The menu's daylight ambience.
        RenderSettings& env = settings("materials/sky_day.json");
        env.ambientColor = {0.62f, 0.66f, 0.7f, 1.0f};
    }
};

TEST_F(DriverShotTest, TheDriverSitsInTheCabWithHisHandsOnTheWheel) {
    cabScene();
    open(480, 270);
    RgbaImage shot = frames(30);
    EXPECT_TRUE(matchesReference(shot, "fx_driver_cab"));
    EXPECT_TRUE(errorCodesOf(world).empty());
}

}  // namespace
}  // namespace furrow::test
