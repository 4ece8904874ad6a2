// The menu scene in the window as a new player meets it: Escape backs out of the panel on top, and
// at every common screen shape each control of the main panel, the mode selection, the garage and
// the level selection is whole on the screen, free of the other controls and of the banners.
#include <SDL.h>

#include <cstdlib>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/desktop_player.h"
#include "app/desktop/sdl_window.h"
#include "app/host.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_query.h"
#include "engine/ui/ui_system.h"
#include "game/frontend/main_menu_handler.h"
#include "game/frontend/tractor_selection.h"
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
    void openMenu(int w, int h, bool launchUrls = false) {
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
        d.launchUrls = launchUrls;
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
        pushLeftClick(player->windowPointOf(*p));
        seconds(0.1);
    }
    void escape() {
        pushKeyPress(SDLK_ESCAPE);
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

TEST_F(MenuScreenTest, ALinkNoBrowserCanOpenSaysSoForTwoSeconds) {
    // A desktop with no opener for links at all.
    const char* path = std::getenv("PATH");
    std::string savedPath = path ? path : "";
    setenv("PATH", "/nonexistent-furrow-bin", 1);
    openMenu(1280, 720, /*launchUrls=*/true);
    const std::string notice = "/Canvas/LinkNotice";
    EXPECT_FALSE(active(notice));
    for (const char* link :
         {"/Canvas/MainMenuPanel/MoreGamesButton", "/Canvas/MainMenuPanel/RateButton",
          "/Canvas/MainMenuPanel/PrivacyButton", "/Canvas/MainMenuPanel/CrossPromo/PromoTile"}) {
        SCOPED_TRACE(link);
        clickOn(link);
        EXPECT_TRUE(active(notice));
        seconds(1.0);
        EXPECT_TRUE(active(notice));
        seconds(1.1);
        EXPECT_FALSE(active(notice));
    }
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(host->world().platform().openedUrls().size(), 4u);
}

// The shapes of common screens, each at a size a desktop window takes.
struct Shape {
    const char* name;
    int width, height;
};

class MenuLayoutTest : public MenuScreenTest, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override { openMenu(GetParam().width, GetParam().height); }

    glm::ivec2 screen() const { return {GetParam().width, GetParam().height}; }
    static bool overlaps(const Rect& a, const Rect& b) {
        const float slack = 1.0f;  // shared edges and rounding
        return a.x + slack < b.x + b.width && b.x + slack < a.x + a.width &&
               a.y + slack < b.y + b.height && b.y + slack < a.y + a.height;
    }
    static bool under(const SceneObject& o, const std::string& root) {
        std::string path = o.path();
        return path == root || path.rfind(root + "/", 0) == 0;
    }
    static bool within(const SceneObject* o, const SceneObject& top) {
        for (; o; o = o->parent())
            if (o == &top) return true;
        return false;
    }
    // The buttons drawn beneath root, with where they are.
    std::vector<std::pair<SceneObject*, Rect>> buttonsUnder(const std::string& root) {
        std::vector<std::pair<SceneObject*, Rect>> out;
        for (const UiDrawItem& item : host->world().service<UiSystem>().drawList()) {
            if (!item.graphic || !dynamic_cast<Button*>(item.graphic->tintedBy())) continue;
            SceneObject& o = item.graphic->object();
            if (under(o, root)) out.emplace_back(&o, item.placement.screenRect());
        }
        return out;
    }
    std::vector<Rect> banners() {
        std::vector<Rect> out;
        for (int slot : AdService::Instance().bannersShowing())
            out.push_back(AdOverlay::bannerRect(slot, screen()));
        return out;
    }
    // An element is whole on the screen, under no banner, and on top where a finger lands on it
    // (a picture or label that takes no touches: with nothing but its own card there that does).
    void expectWholeAndFree(SceneObject& o, const Rect& r, bool takesTouches = true) {
        SCOPED_TRACE(o.path());
        EXPECT_GE(r.x, -1.0f);
        EXPECT_GE(r.y, -1.0f);
        EXPECT_LE(r.x + r.width, static_cast<float>(screen().x) + 1.0f);
        EXPECT_LE(r.y + r.height, static_cast<float>(screen().y) + 1.0f);
        for (const Rect& banner : banners()) EXPECT_FALSE(overlaps(r, banner)) << "under a banner";
        UiSystem& ui = host->world().service<UiSystem>();
        for (glm::vec2 f : {glm::vec2(0.5f, 0.5f), glm::vec2(0.1f, 0.1f), glm::vec2(0.9f, 0.1f),
                            glm::vec2(0.1f, 0.9f), glm::vec2(0.9f, 0.9f)}) {
            glm::vec2 p(r.x + f.x * r.width, r.y + f.y * r.height);
            Graphic* top = ui.raycast(p);
            // What lies behind an element that takes no touches (its own card) may be found.
            bool free =
                top ? within(&top->object(), o) || (!takesTouches && within(&o, top->object()))
                    : !takesTouches;
            EXPECT_TRUE(free) << "at (" << p.x << ", " << p.y << ") the top is "
                              << (top ? top->object().path() : std::string("nothing"));
        }
    }
    // Every button beneath root whole and free, and so the extra elements named.
    void expectControlsWholeAndFree(const std::string& root,
                                    const std::vector<std::string>& extra = {}) {
        SCOPED_TRACE(root);
        auto buttons = buttonsUnder(root);
        EXPECT_FALSE(buttons.empty());
        for (auto& [o, r] : buttons) expectWholeAndFree(*o, r);
        for (const std::string& path : extra) {
            SceneObject& o = object(path);
            expectWholeAndFree(o, o.getComponent<RectTransform>()->screenRect(), false);
        }
    }
    // A notice leaves every button beneath root and the elements named in view.
    void expectNoticeClear(const std::string& notice, const std::string& root,
                           const std::vector<std::string>& extra = {}) {
        SCOPED_TRACE(notice);
        ASSERT_TRUE(active(notice));
        Rect n = object(notice).getComponent<RectTransform>()->screenRect();
        for (auto& [o, r] : buttonsUnder(root))
            if (!under(*o, notice)) EXPECT_FALSE(overlaps(n, r)) << "covers " << o->path();
        for (const std::string& path : extra)
            EXPECT_FALSE(overlaps(n, object(path).getComponent<RectTransform>()->screenRect()))
                << "covers " << path;
        for (const Rect& banner : banners()) EXPECT_FALSE(overlaps(n, banner)) << "under a banner";
    }
};

TEST_P(MenuLayoutTest, TheMainPanelAndItsCoinOffer) {
    expectControlsWholeAndFree("/Canvas/MainMenuPanel", {"/Canvas/Header"});
    clickOn("/Canvas/MainMenuPanel/CoinsButton");
    expectControlsWholeAndFree("/Canvas/MainMenuPanel/CoinOffer");
    host->world().findObjectOfType<MainMenuHandler>()->RewardedADFailCoins();
    seconds(0.1);
    expectNoticeClear("/Canvas/AdsNotavl", "/Canvas/MainMenuPanel", {"/Canvas/Header"});
}

TEST_P(MenuLayoutTest, SettingsAndTheExitQuestion) {
    clickOn("/Canvas/MainMenuPanel/SettingsButton");
    expectControlsWholeAndFree("/Canvas/SettingsPanel");
    clickOn("/Canvas/SettingsPanel/Card/BackButton");
    clickOn("/Canvas/MainMenuPanel/ExitButton");
    expectControlsWholeAndFree("/Canvas/ExitPanel");
}

TEST_P(MenuLayoutTest, TheModeSelection) {
    clickOn("/Canvas/MainMenuPanel/PlayButton");
    expectControlsWholeAndFree("/Canvas/ModeSelectionPanel",
                               {"/Canvas/Header", "/Canvas/ModeSelectionPanel/TitlePlate"});
}

TEST_P(MenuLayoutTest, TheGarageWithItsNoticesAndTheLevelSelectionOverIt) {
    clickOn("/Canvas/MainMenuPanel/PlayButton");
    clickOn("/Canvas/ModeSelectionPanel/CargoModeButton");
    const std::string garage = "/Canvas/GaragePanel";
    expectControlsWholeAndFree(garage, {garage + "/TopBar/Title"});
    clickOn(garage + "/NextButton");  // a tractor the first coins do not buy
    expectControlsWholeAndFree(garage, {garage + "/TopBar/Title"});
    const std::vector<std::string> info = {garage + "/InfoPanel/Name", garage + "/LockMark"};
    clickOn(garage + "/BuyButton");
    expectNoticeClear(garage + "/NotEnoughCoins", garage, info);
    host->world().findObjectOfType<TractorSelection>()->RewardedADFail();
    seconds(0.1);
    expectNoticeClear(garage + "/AdsNotAvailable", garage, info);
    clickOn(garage + "/PrevButton");
    clickOn(garage + "/SelectButton");
    expectControlsWholeAndFree("/Canvas/LevelSelectionPanel");
    host->world().findObjectOfType<MainMenuHandler>()->RewardedADFail();
    seconds(0.1);
    expectNoticeClear("/Canvas/AdsNotavl", "/Canvas/LevelSelectionPanel");
}

INSTANTIATE_TEST_SUITE_P(Shapes, MenuLayoutTest,
                         ::testing::Values(Shape{"FourThree", 1000, 750},
                                           Shape{"SixteenTen", 1280, 800},
                                           Shape{"SixteenNine", 1280, 720},
                                           Shape{"TwentyOneNine", 1560, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

// The menu against reference pictures at the two ends of the shapes: the main panel, and the
// garage on its locked second tractor.
struct Picture {
    const char* name;
    int width, height;
};

class MenuPictureTest : public MenuScreenTest, public ::testing::WithParamInterface<Picture> {};

TEST_P(MenuPictureTest, MainPanelAndGarage) {
    const Picture& p = GetParam();
    openMenu(p.width, p.height);
    EXPECT_TRUE(matchesReference(seconds(0.5), std::string("menu_main_") + p.name));
    clickOn("/Canvas/MainMenuPanel/PlayButton");
    clickOn("/Canvas/ModeSelectionPanel/CargoModeButton");
    clickOn("/Canvas/GaragePanel/NextButton");
    EXPECT_TRUE(matchesReference(seconds(0.5), std::string("menu_garage_") + p.name));
}

INSTANTIATE_TEST_SUITE_P(Shapes, MenuPictureTest,
                         ::testing::Values(Picture{"4x3", 640, 480}, Picture{"21x9", 840, 360}),
                         [](const auto& info) {
                             return std::string("Aspect") +
                                    (info.param.name[0] == '4' ? "FourThree" : "TwentyOneNine");
                         });

}  // namespace
}  // namespace furrow::test
