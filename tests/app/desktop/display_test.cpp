// The desktop window on a real X display (a private Xvfb server of the display's size, no window
// manager): turning to portrait fits the turned window on the display, and turning back gives the
// player the landscape window they had.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/desktop/desktop_player.h"
#include "app/desktop/sdl_window.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "services/ads/ad_service.h"
#include "tests/app/desktop/image_compare.h"

namespace furrow::test {
namespace {

// An Xvfb server of one screen, on the display number it picks itself; gone with this object.
class PrivateDisplay {
public:
    explicit PrivateDisplay(const std::string& screen) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~PrivateDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // ":N", or "" when no server started.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        useSoftwareGl();
        display = std::make_unique<PrivateDisplay>("1280x720x24");
        ASSERT_FALSE(display->name().empty()) << "Xvfb did not start (apt-get install xvfb)";
        // Before SDL's video starts in this process: the X driver on that server.
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", display->name().c_str(), 1);
        AdService::Instance().reset();
        SceneObject& cam = world.createObject("Main Camera");
        world.declareTags({"MainCamera"});
        cam.setTag("MainCamera");
        cam.addComponent<Camera>().clearFlags = "color";
        world.wake(cam);
        DesktopDef def;
        def.vsync = false;
        def.openAudio = false;
        def.launchUrls = false;
        std::string error;
        player = DesktopPlayer::open(world, def, &error);
        ASSERT_NE(player, nullptr) << error;
        ASSERT_TRUE(player->window().onRealDisplay()) << player->window().videoDriver();
    }
    void TearDown() override {
        player.reset();
        AdService::Instance().reset();
    }

    // Frames until the window has the orientation's shape (the X server answers a resize a few
    // events later); its size then.
    glm::ivec2 turnTo(Orientation orientation) {
        world.screen().setOrientation(orientation);
        const bool portrait = orientation == Orientation::Portrait;
        for (int i = 0; i < 400; ++i) {
            player->frame(1.0 / 60.0);
            glm::ivec2 size = player->window().size();
            if ((size.y > size.x) == portrait && world.screen().width() == size.x) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int i = 0; i < 5; ++i) player->frame(1.0 / 60.0);
        return player->window().size();
    }

    std::unique_ptr<PrivateDisplay> display;
    World world;
    std::unique_ptr<DesktopPlayer> player;
};

TEST_F(DisplayTest, PortraitFitsTheDisplayAndLandscapeGivesBackTheWindowThePlayerHad) {
    EXPECT_EQ(turnTo(Orientation::Landscape), glm::ivec2(1280, 720));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        glm::ivec2 portrait = turnTo(Orientation::Portrait);
        EXPECT_LE(portrait.y, 720) << "taller than the display";
        EXPECT_NEAR(static_cast<float>(portrait.x) / static_cast<float>(portrait.y), 720.0f / 1280,
                    0.01f);
        EXPECT_EQ(turnTo(Orientation::Landscape), glm::ivec2(1280, 720));
        EXPECT_EQ(world.screen().width(), 1280);
        EXPECT_EQ(world.screen().height(), 720);
    }
}

}  // namespace
}  // namespace furrow::test
