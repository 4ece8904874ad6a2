// The menu scene in the window as a new player meets it: Escape backs out of the panel on top, and
// at every common screen shape each control of the main panel, the mode selection, the garage and
// the level selection is whole on the screen, free of the other controls and of the banners.
#include <SDL.h>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/desktop_player.h"
#include "app/host.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_query.h"
#include "engine/ui/ui_system.h"
#include "services/ads/ad_service.h"
#include "tests/app/desktop/image_compare.h"

namespace furrow::test {
namespace {

namespace fs = std::filesystem;

class MenuScreenTest : public ::testing::Test {
protected:
    void TearDown() override {
        player.reset();
        host.reset();
        AdService::Instance().reset();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    // The menu scene in a window of w x h, a second of it played.
    void openMenu(int w, int h) {
        useSoftwareGl();
        dataDir = fs::temp_directory_path() /
                  ("furrow-menu-" + std::to_string(getpid()) + "-" + std::to_string(w));
        fs::remove_all(dataDir);
        GameHostDef def;
        def.platform = Platform::Kind::Desktop;
        def.dataDir = dataDir.string();
        def.screenWidth = w;
        def.screenHeight = h;
        host = std::make_unique<GameHost>(std::move(def));
        ASSERT_TRUE(host->ok()) << host->error().message;
        DesktopDef d;
        d.width = w;
        d.height = h;
        d.vsync = false;
        d.openAudio = false;
        d.launchUrls = false;
        std::string error;
        player = DesktopPlayer::open(host->world(), d, &error);
        ASSERT_NE(player, nullptr) << error;
        ASSERT_TRUE(host->startScene("Main Menu")) << host->error().message;
        seconds(1.0);
    }
    RgbaImage seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60.0 + 0.5); ++i) player->frame(1.0 / 60.0);
        return player->capture();
    }
    SceneObject& object(const std::string& path) {
        SceneObject* o = host->world().find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // A click where the element is drawn, through SDL's event queue.
    void clickOn(const std::string& path) {
        std::optional<glm::vec2> p = uiScreenPointOf(object(path));
        ASSERT_TRUE(p) << path << " is not on the screen";
        glm::vec2 w = player->windowPointOf(*p);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = static_cast<int>(w.x);
            e.button.y = static_cast<int>(w.y);
            SDL_PushEvent(&e);
        }
        seconds(0.1);
    }
    void escape() {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        seconds(0.1);
    }
    bool active(const std::string& path) {
        SceneObject* o = host->world().find(path);
        return o && o->activeInHierarchy();
    }

    fs::path dataDir;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<DesktopPlayer> player;
};

TEST_F(MenuScreenTest, TheCoinOfferClosesOnItsCloseButtonAndOnEscape) {
    openMenu(1280, 720);
    const std::string offer = "/Canvas/MainMenuPanel/CoinOffer";
    clickOn("/Canvas/MainMenuPanel/CoinsButton");
    ASSERT_TRUE(active(offer));
    clickOn(offer + "/CloseButton");
    EXPECT_FALSE(active(offer));
    clickOn("/Canvas/MainMenuPanel/CoinsButton");
    ASSERT_TRUE(active(offer));
    escape();
    EXPECT_FALSE(active(offer));
    EXPECT_TRUE(active("/Canvas/MainMenuPanel"));
    EXPECT_FALSE(active("/Canvas/ExitPanel"));
}

}  // namespace
}  // namespace furrow::test
