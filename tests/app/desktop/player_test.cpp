// The desktop player end to end: clicks land on the buttons where they are drawn, the window
// turns with the screen's orientation, the ad service's cards take the pointer and answer to Skip
// and Close, F12 and --screenshot write PNGs, and without a display `furrow play` says what to run
// instead.
#include <cstdlib>
#include <sstream>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/play_command.h"
#include "app/desktop/sdl_window.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "tests/app/desktop/desktop_fixture.h"

namespace furrow::test {
namespace {

// Each player test builds a scene in the fixture's world, opens a DesktopPlayer on it, pushes SDL
// events and then advances frames, since the events take effect only when a frame handles them.
// The results are read from the picture frames() returns, from the click and ad counters, and from
// AdService, a singleton that both fixtures share. The command tests instead pass argument lists
// to runDesktopPlayCommand and judge its exit code, its error text and the files it leaves behind.
const glm::vec4 kGreen{0.2f, 0.7f, 0.3f, 1.0f};
const glm::vec4 kPanel{0.9f, 0.88f, 0.8f, 1.0f};

class PlayerTest : public DesktopTest {
protected:
    // A canvas over a plain background with one green button that counts its clicks.
    void buttonScene() {
        Camera& cam = camera("Main Camera", {0, 0, -5}, {0, 0, 0});
        cam.clearFlags = "color";
        SceneObject& root = canvas();
        image(root, "Panel", {0, 0}, {400, 200}, kPanel);
        // The pointer is borrowed from the scene, so it is good only while the world keeps the
        // button. The listener below captures the fixture itself.
        go = &button(root, "Go", {90, -40}, {120, 50}, kGreen);
        go->onClick.addListener([this](const Value&) { ++clicks; });
        world.wake(root);
    }

    // Where the button's face is drawn (upper half of its colour, clear of the lip and shadow).
    glm::vec2 drawnButton(const RgbaImage& img) {
        // The colour sought is lighter than kGreen: red alone differs by 0.15, more than the 0.12
        // tolerance, so flat kGreen does not match.
        Found f = find(img, {0.35f, 0.77f, 0.43f}, 0.12f);  // the glossy upper half
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void.
        EXPECT_GT(f.count, 100);
        return f.centre;
    }

    // Null until buttonScene() has run.
    Button* go = nullptr;
    int clicks = 0;
};

enum class Pointer { Mouse, Finger };

// The parameter pairs an orientation with a pointer, so each TEST_P body runs for four
// combinations.
class ClickTest : public PlayerTest,
                  public ::testing::WithParamInterface<std::tuple<Orientation, Pointer>> {
protected:
    // A press and release within one frame, by the mouse or a finger of the touch screen.
    void tap(glm::vec2 screenPoint) {
        if (std::get<1>(GetParam()) == Pointer::Mouse) return click(screenPoint);
        for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) pushFinger(type, screenPoint);
    }
    // SDL gives finger positions as fractions of the window, so the screen point is first turned
    // into a window point and then divided by the window's size. The added half aims at the middle
    // of the pixel: in a window 480 wide, x = 240 becomes 240.5 / 480, which scales back to inside
    // pixel 240 and not onto its edge.
    void pushFinger(Uint32 type, glm::vec2 screenPoint) {
        glm::vec2 w = player->windowPointOf(screenPoint);
        glm::ivec2 size = player->window().size();
        SDL_Event e{};
        e.type = type;
        // Press and release carry the same ids, which makes them one finger's touch.
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 77;
        e.tfinger.x = (w.x + 0.5f) / static_cast<float>(size.x);
        e.tfinger.y = (w.y + 0.5f) / static_cast<float>(size.y);
        // SDL copies the event into its queue, so a local variable is enough.
        SDL_PushEvent(&e);
    }
};

TEST_P(ClickTest, AClickWhereTheButtonIsDrawnReachesIt) {
    buttonScene();
    open();
    world.screen().setOrientation(std::get<0>(GetParam()));
    RgbaImage img = frames(3);
    // The point comes from the picture and not from the button's RectTransform, so the test fails
    // if drawing and hit testing disagree after the window has turned.
    glm::vec2 face = drawnButton(img);
    tap(face);
    frames(3);
    EXPECT_EQ(clicks, 1);
    // The same tap on the panel beside it reaches nothing.
    tap(face + glm::vec2(-150.0f, 0.0f));
    frames(3);
    EXPECT_EQ(clicks, 1);
    // What follows drags with the mouse, so the finger runs end here.
    if (std::get<1>(GetParam()) == Pointer::Finger) return;
    // Pressed on the button, released off it: no click.
    pushMouse(SDL_MOUSEBUTTONDOWN, face);
    // The press gets a frame of its own, so it is handled on the button before the pointer moves
    // away.
    frames(1);
    pushMouse(SDL_MOUSEMOTION, face + glm::vec2(0.0f, 80.0f));
    pushMouse(SDL_MOUSEBUTTONUP, face + glm::vec2(0.0f, 80.0f));
    frames(3);
    EXPECT_EQ(clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(
    OrientationsAndPointers, ClickTest,
    ::testing::Combine(::testing::Values(Orientation::Landscape, Orientation::Portrait),
                       ::testing::Values(Pointer::Mouse, Pointer::Finger)),
    [](const auto& info) {
        // Gives names such as LandscapeMouse; GoogleTest needs them unique and free of spaces and
        // punctuation.
        return std::string(std::get<0>(info.param) == Orientation::Landscape ? "Landscape"
                                                                             : "Portrait") +
               (std::get<1>(info.param) == Pointer::Mouse ? "Mouse" : "Finger");
    });

// Four presses of Escape walk down the choices, each stage disabling the button that answered the
// one before. PlayButton and YesButton are there to be passed over: either would show up in the
// list if Escape chose it.
TEST_F(PlayerTest, EscapeSkipsTheAdCardElsePressesTheTopmostBackButton) {
    Camera& cam = camera("Main Camera", {0, 0, -5}, {0, 0, 0});
    cam.clearFlags = "color";
    SceneObject& root = canvas();
    std::vector<std::string> pressed;
    auto make = [&](SceneObject& parent, const std::string& name, glm::vec2 at) -> Button& {
        Button& b = button(parent, name, at, {80, 30}, kGreen);
        // The name is captured by value because the string passed to make() is gone by the time a
        // click runs the listener.
        b.onClick.addListener([&pressed, name](const Value&) { pressed.push_back(name); });
        return b;
    };
    make(root, "PlayButton", {-100, 0});
    Button& home = make(root, "HomeButton", {0, 0});
    Button& back = make(root, "BackButton", {100, 0});
    SceneObject& dialog = element(root, "ExitPanel", {0, 0}, {300, 150});  // drawn on top
    image(dialog, "Card", {0, 0}, {300, 150}, kPanel);
    make(dialog, "YesButton", {-60, 0});
    make(dialog, "NoButton", {60, 0});
    world.wake(root);
    open();
    auto escape = [&] {
        pushKeyPress(SDLK_ESCAPE);
        frames(2);
    };
    escape();  // the dialog on top: its No
    // Hiding the dialog takes its No button out of the running along with it.
    dialog.setActive(false);
    escape();  // then the back button
    back.interactable = false;
    escape();  // no usable back button: the one that leaves
    home.interactable = false;
    escape();  // nothing left to back out with
    // Comparing the whole list checks the order too, and that the fourth Escape pressed nothing.
    EXPECT_EQ(pressed, (std::vector<std::string>{"NoButton", "BackButton", "HomeButton"}));

    AdService& ads = AdService::Instance();
    // Five seconds is far longer than the few frames run here, so the failure counted below comes
    // from Escape and not from the video ending.
    ads.setPolicy({RewardedMode::Reward, 5.0});
    int failed = 0;
    ads.showRewardedVideo([] {}, [&] { ++failed; });
    frames(1);
    escape();
    frames(1);
    EXPECT_EQ(failed, 1);
}

TEST_F(PlayerTest, ClosingTheWindowOrQuittingTheGameEndsTheLoop) {
    buttonScene();
    open();
    EXPECT_TRUE(player->frame(1.0 / 60.0));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(player->frame(1.0 / 60.0));

    // The first player is destroyed before another is opened on the same world.
    player.reset();
    open();
    // Counts its updates and asks the platform to quit on the fifth. The test is for equality, so
    // it asks just once.
    class Quitter : public Behaviour {
    public:
        int frames = 0;
        void update() override {
            if (++frames == 5) world().platform().quit();
        }
    };
    SceneObject& o = world.createObject("Quitter");
    Quitter& q = o.addComponent<Quitter>();
    world.wake(o);
    player->run();  // returns once the game asks to quit
    // Exactly five: the loop must not update the game again after the request.
    EXPECT_EQ(q.frames, 5);
}

// Opens the player from a definition of its own instead of through open(), and asks only whether
// the audio system holds a device; no sound is started.
TEST_F(PlayerTest, SoundPlaysThroughTheAudioDevice) {
    buttonScene();
    DesktopDef def;
    def.width = 320;
    def.height = 180;
    def.vsync = false;
    def.launchUrls = false;
    std::string error;
    player = DesktopPlayer::open(world, def, &error);
    ASSERT_NE(player, nullptr) << error;
    EXPECT_TRUE(world.service<AudioSystem>().usingDevice());
}

TEST_F(PlayerTest, PortraitTurnsTheWindowAndTheFrameAndLandscapeTurnsThemBack) {
    buttonScene();
    open(480, 270);
    EXPECT_EQ(frames().width, 480);
    world.screen().setOrientation(Orientation::Portrait);
    // The turn is given three frames before the picture is measured. Picture, drawable and the
    // game's own screen width must then all agree on 270 x 480.
    RgbaImage portrait = frames(3);
    EXPECT_EQ(portrait.width, 270);
    EXPECT_EQ(portrait.height, 480);
    EXPECT_EQ(player->window().drawableSize(), glm::ivec2(270, 480));
    EXPECT_EQ(world.screen().width(), 270);
    world.screen().setOrientation(Orientation::Landscape);
    RgbaImage landscape = frames(3);
    EXPECT_EQ(landscape.width, 480);
    EXPECT_EQ(landscape.height, 270);
    EXPECT_EQ(player->window().drawableSize(), glm::ivec2(480, 270));
}

TEST_F(PlayerTest, ARewardedCardTakesThePointerAndSkipFailsTheVideo) {
    buttonScene();
    open();
    AdService& ads = AdService::Instance();
    ads.setPolicy({RewardedMode::Reward, 5.0});
    int rewarded = 0, failed = 0;
    ads.showRewardedVideo([&] { ++rewarded; }, [&] { ++failed; });
    RgbaImage card = frames(2);
    // ASSERT, because the card is dereferenced below to find its button.
    ASSERT_TRUE(ads.card());
    EXPECT_TRUE(matchesReference(card, "rewarded_card"));
    // The game's button under the card gets nothing.
    click(go->getComponent<RectTransform>()->screenCenter());
    frames(2);
    EXPECT_EQ(clicks, 0);
    // The overlay's own layout function gives the button's place, so the test holds no coordinates
    // that a change of layout would make stale.
    AdOverlay::CardLayout layout = AdOverlay::layout(*ads.card(), {480, 270});
    click(layout.button.center());
    frames(3);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(rewarded, 0);
    EXPECT_FALSE(ads.card());
}

TEST_F(PlayerTest, ARewardedVideoWatchedToTheEndRewards) {
    buttonScene();
    open();
    AdService& ads = AdService::Instance();
    ads.setPolicy({RewardedMode::Reward, 0.5});
    int rewarded = 0, failed = 0;
    ads.showRewardedVideo([&] { ++rewarded; }, [&] { ++failed; });
    // Half a second is 30 frames at 60 a second; the 15 to spare also show that the reward is not
    // paid again.
    frames(45);
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(ads.card());
}

TEST_F(PlayerTest, WithNoPolicyGivenAVideoButtonOpensACardThatPaysOnceAtItsEnd) {
    buttonScene();
    int rewarded = 0, failed = 0;
    // A second listener beside the counting one, so every click that reaches the button both adds
    // to clicks and asks for a video.
    go->onClick.addListener([&](const Value&) {
        AdService::Instance().showRewardedVideo([&] { ++rewarded; }, [&] { ++failed; });
    });
    open();
    AdService& ads = AdService::Instance();
    glm::vec2 videoButton = go->getComponent<RectTransform>()->screenCenter();
    click(videoButton);
    frames(2);
    ASSERT_TRUE(ads.card());
    // No policy was set in this test, so the card's length must be the window's default.
    EXPECT_EQ(ads.card()->seconds, kWindowAdPolicy.delaySeconds);
    EXPECT_EQ(rewarded, 0);
    // More clicks where the button was land on the card: no second video, no pay.
    click(videoButton);
    click(videoButton);
    frames(2);
    EXPECT_EQ(clicks, 1);
    // One video still waiting shows that the two extra clicks did not queue others behind the
    // card.
    EXPECT_EQ(ads.pendingRewarded(), 1);
    // The full delay is run again although some of it has passed, with two frames over for
    // rounding; a delay of 5 seconds would give 302 frames.
    frames(static_cast<int>(kWindowAdPolicy.delaySeconds * 60.0) + 2);
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(ads.card());
    // The next video is a card again, and Skip pays nothing.
    click(videoButton);
    frames(2);
    ASSERT_TRUE(ads.card());
    click(AdOverlay::layout(*ads.card(), {480, 270}).button.center());
    frames(3);
    // The counters run on from the first video: still one reward, and now one failure.
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(failed, 1);
}

TEST_F(PlayerTest, APolicyGivenBeforeTheWindowOpensHolds) {
    buttonScene();
    AdService& ads = AdService::Instance();
    // Set before open() on purpose: opening the window must not replace a policy already given.
    // With Fail and no delay, the callback comes within two frames and no card is left up.
    ads.setPolicy({RewardedMode::Fail, 0.0});
    open();
    int rewarded = 0, failed = 0;
    ads.showRewardedVideo([&] { ++rewarded; }, [&] { ++failed; });
    frames(2);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(rewarded, 0);
    EXPECT_FALSE(ads.card());
}

TEST_F(PlayerTest, AnInterstitialClosesOnItsCloseButtonAndBannersSitInTheirSlots) {
    buttonScene();
    open();
    AdService& ads = AdService::Instance();
    ads.showBanner(2);
    RgbaImage banner = frames(2);
    Rect slot = AdOverlay::bannerRect(2, {480, 270});
    // Averages a 6 x 6 patch near the slot's right end. High red with low blue is taken as the
    // banner's yellow.
    glm::vec3 yellow = mean(banner, {slot.x + slot.width - 12, slot.y + 4, 6, 6});
    EXPECT_GT(yellow.x, 0.85f);
    EXPECT_LT(yellow.z, 0.4f);
    ads.showInterstitial();
    frames(2);
    ASSERT_TRUE(ads.card());
    click(AdOverlay::layout(*ads.card(), {480, 270}).button.center());
    frames(3);
    EXPECT_FALSE(ads.card());
    // Closing the interstitial must leave the banner alone, as the two are shown independently.
    EXPECT_TRUE(ads.bannerShowing(2));
}

TEST_F(PlayerTest, F12SavesAScreenshotOfTheFrame) {
    buttonScene();
    open();
    frames(2);
    pushKeyPress(SDLK_F12);
    // Capture starts before the frame that handles the key, because that frame writes the log
    // line.
    LogCapture log;
    RgbaImage shown = frames(1);
    ASSERT_TRUE(fs::exists(dir / "shots"));
    std::vector<fs::path> files(fs::directory_iterator(dir / "shots"), fs::directory_iterator());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    std::optional<RgbaImage> saved = readImage(files[0].string(), nullptr);
    ASSERT_TRUE(saved);
    // At 480 x 270 this allows at most 129 differing pixels out of 129,600.
    EXPECT_LT(compareImages(*saved, shown).differentFraction, 0.001);
    EXPECT_TRUE(log.contains("screenshot saved: "));
}

// ---- the command ----

class PlayCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        useSoftwareGl();
        // The process id keeps test processes running side by side out of each other's directory.
        dir = fs::temp_directory_path() / ("furrow-play-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed removal instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
        AdService::Instance().reset();
    }
    // Takes the arguments by value so it can add a data directory inside the temporary one, which
    // TearDown removes. Both streams keep their text between calls, so a test that checks a second
    // message clears err first.
    int play(std::vector<std::string> args) {
        args.push_back("--data-dir");
        args.push_back((dir / "data").string());
        return runDesktopPlayCommand(args, out, err);
    }
    fs::path dir;
    std::ostringstream out, err;
};

TEST_F(PlayCommandTest, ScreenshotWritesThePngAtTheSizeAskedAndExits) {
    std::string path = (dir / "shot.png").string();
    // A quarter of a second at 60 frames a second is the 15 frames looked for in the message
    // below.
    ASSERT_EQ(play({"--size", "320x180", "--screenshot", path, "--after", "0.25"}), 0) << err.str();
    std::optional<RgbaImage> shot = readImage(path, nullptr);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 320);
    EXPECT_EQ(shot->height, 180);
    EXPECT_NE(err.str().find("after 15 frames"), std::string::npos) << err.str();

    std::string portrait = (dir / "portrait.png").string();
    // The size is given as landscape and --portrait swaps it, so 320x180 comes out 180 wide and
    // 320 high.
    ASSERT_EQ(play({"--size", "320x180", "--portrait", "--screenshot", portrait}), 0) << err.str();
    shot = readImage(portrait, nullptr);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 180);
    EXPECT_EQ(shot->height, 320);
}

TEST_F(PlayCommandTest, BadArgumentsAndUnknownScenesStopWithCode2) {
    EXPECT_EQ(play({"--size", "huge"}), 2);
    EXPECT_NE(err.str().find("usage: furrow play"), std::string::npos);
    // Without this, text left from the first call could satisfy the next search.
    err.str("");
    EXPECT_EQ(play({"--scene", "Moon Base", "--screenshot", (dir / "x.png").string()}), 2);
    EXPECT_NE(err.str().find("Moon Base"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(dir / "x.png"));
}

TEST_F(PlayCommandTest, AScreenshotThatCouldNotBeKeptOrABadHeadlessTimeStopsBeforeTheGameRuns) {
    // A full argument list and a piece of text the refusal must contain.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--screenshot", (dir / "missing/deeper/x.png").string()}, "does not exist"},
        {{"--screenshot", dir.string()}, "not a regular file"},
        {{"--screenshot", "/dev/full"}, "not a regular file"},
        {{"--screenshot", ""}, "--screenshot"},
        {{"--screenshot", (dir / "x.png").string(), "--after", "0x10"}, "--after"},
        {{"--scene", "", "--screenshot", (dir / "x.png").string()}, "--scene"},
        {{"--headless", "--seconds", ""}, "--seconds"},
        {{"--headless", "--seconds", "0x10"}, "--seconds"},
        {{"--headless", "--seconds", "1e3"}, "--seconds"},
        {{"--headless", "--seconds", "3601"}, "3600"},
        {{"--headless", "--data-dir", ""}, "--data-dir"},
    };
    for (const Case& c : cases) {
        err.str("");
        // Calls the command directly, since play() would append a usable --data-dir after the
        // empty one in the last case.
        EXPECT_EQ(runDesktopPlayCommand(c.args, out, err), 2) << c.args.back();
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        // A run of the game reports its frames in this stream, so the word's absence shows that
        // the refusal came first.
        EXPECT_EQ(err.str().find("frames"), std::string::npos) << "the game ran: " << err.str();
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_FALSE(fs::exists(dir / "x.png"));
}

TEST_F(PlayCommandTest, WithoutADisplayItSaysSoInOneLineAndNamesTheHeadlessCommands) {
    // No display at all: no X, no Wayland, no driver asked for.
    struct Saved {
        const char* name;
        // Empty if the variable was not set, in which case it is left unset afterwards.
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        // The value is copied before unsetenv, after which the pointer from getenv may no longer
        // be valid.
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        unsetenv(name);
    }
    int code = play({});
    // The environment is restored before any check, so a failure cannot leave later tests without
    // a display.
    for (const Saved& s : saved)
        if (s.value) setenv(s.name, s.value->c_str(), 1);
    EXPECT_EQ(code, 3);
    std::string message = err.str();
    // One newline in all means the message is a single finished line.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("no display"), std::string::npos) << message;
    EXPECT_NE(message.find("./furrow autoplay"), std::string::npos) << message;
    EXPECT_NE(message.find("./furrow scenario"), std::string::npos) << message;
}

TEST_F(PlayCommandTest, HeadlessRunsTheGameWithoutAWindow) {
    ASSERT_EQ(play({"--headless", "--seconds", "0.5"}), 0) << err.str();
    EXPECT_NE(err.str().find("frames"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace furrow::test
