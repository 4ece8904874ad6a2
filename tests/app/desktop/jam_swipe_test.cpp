// Jam swipes through the desktop window: a press on a yard vehicle as it is drawn in the portrait
// window, dragged along its free lane at a player's pace, drives that vehicle, wherever on it the
// press landed.
#include <SDL.h>

#include <string>
#include <vector>

#include "app/desktop/desktop_player.h"
#include "app/desktop/sdl_window.h"
#include "app/host.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/store/prefs.h"
#include "game/jam/game_manager.h"
#include "game/jam/player_control.h"
#include "game/state/saved_keys.h"
#include "game/state/scene_names.h"
#include "game/state/tags.h"
#include "services/ads/ad_service.h"
#include "tests/app/desktop/image_compare.h"

namespace furrow::test {
namespace {

namespace fs = std::filesystem;

// A press in the portrait window (517 x 920, turned from a 920 x 517 landscape one) on a vehicle,
// dragged up the screen.
struct PressCase {
    const char* name;
    int savedLevel;          // saved "Level": the yard is this + 1
    bool restartFirst;       // the yard restarted once (its RESTART button) before the press
    const char* clearFirst;  // a vehicle swiped up and out first, or nullptr
    const char* vehicle;     // the vehicle pressed
    glm::ivec2 press;        // window point, origin top-left
    int dragPixels;          // how far up the screen the finger goes
};

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

class JamSwipeTest : public ::testing::TestWithParam<PressCase> {
protected:
    void SetUp() override {
        useSoftwareGl();
        dataDir = fs::temp_directory_path() / ("furrow-jam-swipe-" + std::to_string(getpid()));
        fs::remove_all(dataDir);
        GameHostDef def;
        def.platform = Platform::Kind::Desktop;
        def.dataDir = dataDir.string();
        def.screenWidth = 920;
        def.screenHeight = 517;
        host = std::make_unique<GameHost>(std::move(def));
        ASSERT_TRUE(host->ok()) << host->error().message;
        DesktopDef d;
        d.width = 920;
        d.height = 517;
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

    World& world() { return host->world(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) player->frame(1.0 / 60.0);
    }

    // The yard's vehicle of that name (the copy in play, not its template).
    SceneObject& vehicle(const std::string& name) {
        for (SceneObject* v : world().findAllWithTag(tags::kPlayer))
            if (v->name() == name) return *v;
        throw std::runtime_error("no vehicle " + name + " in the yard");
    }

    void push(Uint32 type, glm::ivec2 at) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = at.x;
            e.motion.y = at.y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = at.x;
            e.button.y = at.y;
        }
        SDL_PushEvent(&e);
    }
    // Presses at `at`, goes up the window by `pixels` in steps of 25 (one frame each, a quick
    // flick) and lifts.
    void dragUp(glm::ivec2 at, int pixels) {
        push(SDL_MOUSEBUTTONDOWN, at);
        frames(1);
        for (int moved = 25; moved <= pixels; moved += 25) {
            push(SDL_MOUSEMOTION, at - glm::ivec2(0, moved));
            frames(1);
        }
        push(SDL_MOUSEBUTTONUP, at - glm::ivec2(0, pixels));
        frames(1);
    }
    // A press on the middle of a vehicle as drawn.
    void swipeOut(SceneObject& v) {
        glm::vec3 s = Camera::requireMain(world()).worldToScreenPoint(v.transform().position());
        glm::vec2 w = player->windowPointOf({s.x, s.y});
        dragUp({static_cast<int>(w.x), static_cast<int>(w.y)}, 200);
        frames(120);
    }
    // The object the game's touch test finds under a window point.
    const SceneObject* under(glm::ivec2 windowPoint) {
        const Ray ray = Camera::requireMain(world()).screenPointToRay(player->screenPointOf(
            {static_cast<float>(windowPoint.x), static_cast<float>(windowPoint.y)}));
        std::optional<RaycastHit> hit =
            world().service<PhysicsWorld>().raycast(ray.origin, ray.direction, kUnlimited);
        return hit ? hit->object.get() : nullptr;
    }

    fs::path dataDir;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<DesktopPlayer> player;
};

TEST_P(JamSwipeTest, AQuickSwipeUpFromNearTheVehiclesFrontDrivesIt) {
    const PressCase& c = GetParam();
    prefs().setInt(keys::kLevel, c.savedLevel);
    ASSERT_TRUE(host->startScene(scene_names::kTractorJamGame)) << host->error().message;
    world().screen().setOrientation(Orientation::Portrait);
    frames(30);
    ASSERT_EQ(player->window().size(), glm::ivec2(517, 920));
    if (c.restartFirst) {
        GameManager::Instance->RetryLevel();
        frames(30);
    }
    if (c.clearFirst) swipeOut(vehicle(c.clearFirst));

    SceneObject& v = vehicle(c.vehicle);
    ASSERT_EQ(under(c.press), &v) << "the press does not land on " << c.vehicle;
    const glm::vec3 before = v.transform().position();
    dragUp(c.press, c.dragPixels);
    frames(10);
    EXPECT_GT(v.transform().position().z - before.z, 1.0f)
        << c.vehicle << " pressed at (" << c.press.x << ", " << c.press.y << ") did not drive up";
}

INSTANTIATE_TEST_SUITE_P(
    Yards, JamSwipeTest,
    ::testing::Values(
        PressCase{"Yard3AfterTheTrailer", 2, false, "Trailer_1", "Tractor_1", {194, 590}, 200},
        PressCase{
            "Yard4BottomOfColumn1AfterARestart", 3, true, nullptr, "Tractor_3", {150, 590}, 200},
        PressCase{"Yard4LowerOnTheHood", 3, false, nullptr, "Tractor_3", {150, 610}, 200}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace furrow::test
