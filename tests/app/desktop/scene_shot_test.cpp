// The game's own scenes in the window, against reference screenshots: the start-up scene's
// loading bar, the main menu, the garage with a tractor on its stand (reached by clicking through
// the menu as a player would), and a jam yard in portrait.
#include <SDL.h>

#include "app/desktop/desktop_player.h"
#include "app/desktop/sdl_window.h"
#include "app/host.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "engine/ui/ui_query.h"
#include "services/ads/ad_service.h"
#include "tests/app/desktop/image_compare.h"

namespace furrow::test {
namespace {

namespace fs = std::filesystem;

class SceneShotTest : public ::testing::Test {
protected:
    void SetUp() override {
        useSoftwareGl();
        dataDir = fs::temp_directory_path() / ("furrow-shots-" + std::to_string(getpid()));
        fs::remove_all(dataDir);
        GameHostDef def;
        def.platform = Platform::Kind::Desktop;
        def.dataDir = dataDir.string();
        def.screenWidth = 640;
        def.screenHeight = 360;
        host = std::make_unique<GameHost>(std::move(def));
        ASSERT_TRUE(host->ok()) << host->error().message;
        DesktopDef d;
        d.width = 640;
        d.height = 360;
        d.vsync = false;
        d.openAudio = false;
        d.launchUrls = false;
        std::string error;
        player = DesktopPlayer::open(host->world(), d, &error);
        ASSERT_NE(player, nullptr) << error;
    }
    void TearDown() override {
        player.reset();
        host.reset();
        AdService::Instance().reset();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    void start(const std::string& scene) {
        ASSERT_TRUE(host->startScene(scene)) << host->error().message;
    }
    RgbaImage seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60.0 + 0.5); ++i) player->frame(1.0 / 60.0);
        return player->capture();
    }
    // Clicks a UI element where it is on the screen, through SDL's event queue.
    void clickOn(const std::string& path) {
        SceneObject* o = host->world().find(path);
        ASSERT_NE(o, nullptr) << path;
        std::optional<glm::vec2> p = uiScreenPointOf(*o);
        ASSERT_TRUE(p) << path << " is not on the screen";
        pushLeftClick(player->windowPointOf(*p));
        seconds(0.1);
    }

    fs::path dataDir;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<DesktopPlayer> player;
};

TEST_F(SceneShotTest, StartUpSceneFillsItsLoadingBar) {
    start("Start");
    EXPECT_TRUE(matchesReference(seconds(1.5), "scene_start_bar"));
}

TEST_F(SceneShotTest, MainMenu) {
    start("Main Menu");
    EXPECT_TRUE(matchesReference(seconds(1.0), "scene_main_menu"));
}

TEST_F(SceneShotTest, GarageShowsATractorOnItsStand) {
    start("Main Menu");
    seconds(0.5);
    clickOn("/Canvas/MainMenuPanel/PlayButton");
    seconds(0.5);
    clickOn("/Canvas/ModeSelectionPanel/CargoModeButton");
    EXPECT_TRUE(matchesReference(seconds(1.0), "scene_garage"));
}

TEST_F(SceneShotTest, JamYardInPortrait) {
    start("TractorJamGame");
    host->world().screen().setOrientation(Orientation::Portrait);
    RgbaImage shot = seconds(1.0);
    EXPECT_EQ(shot.width, 360);
    EXPECT_EQ(shot.height, 640);
    EXPECT_TRUE(matchesReference(shot, "scene_jam_portrait"));
}

}  // namespace
}  // namespace furrow::test
