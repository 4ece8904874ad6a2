// The window player's log and frame-rate overlay: every line to <data>/furrow.log (the previous
// run's kept beside it, the size bounded), only problems on the terminal unless --log asks for
// every line; --fps shows the overlay from the first frame and F3 hides and shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/desktop/frame_rate_log.h"
#include "app/desktop/log_file.h"
#include "app/desktop/play_command.h"
#include "app/desktop/play_options.h"
#include "engine/ui/gui.h"
#include "game/fx/fps_display.h"
#include "tests/app/desktop/desktop_fixture.h"

namespace furrow::test {
namespace {

// Tests the log file, the problem filter, the frame-rate lines and the on-screen overlay, first as
// separate pieces and then through the play command and a real window. The filter tests fix which
// lines count as problems, and the command tests look for the same split between the log file and
// the terminal. The file tests share one folder named after the process id, emptied before each
// test and removed after it, so runs that build on each other's files must sit in one test body.
// Reading a missing file gives an empty string, which then fails the comparison or search that
// follows.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("furrow-log-" + std::to_string(getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST_F(LogFileTest, EachRunStartsAFreshFileAndKeepsThePreviousOneBesideIt) {
    // Neither the test folder nor data exists yet, so open has to create the missing folders
    // itself.
    const LogFileDef def{(dir / "data" / "furrow.log").string()};
    std::string error;
    {
        // The inner scope closes the first log before the second is opened on the same path, as
        // when one run ends before the next starts.
        auto first = LogFile::open(def, &error);
        ASSERT_NE(first, nullptr) << error;
        first->write("first run");
    }
    auto second = LogFile::open(def, &error);
    ASSERT_NE(second, nullptr) << error;
    second->write("second run");
    second->write("12.5");
    // The second log is still open here, so its lines must reach the disk as they are written,
    // each ended by a newline.
    EXPECT_EQ(readFile(def.path), "second run\n12.5\n");
    EXPECT_EQ(readFile(def.path + ".1"), "first run\n");
}

TEST_F(LogFileTest, AFileThatReachesItsLimitIsMovedAsideSoTheLogNeverGrowsPastTwoFiles) {
    // The limit is 100 bytes. A line such as 1000.25 takes 8 with its newline, so 12 lines (96
    // bytes) fit and a thirteenth would make 104. The 1000 lines come to 8000 bytes, so the file
    // is moved aside many times over.
    const LogFileDef def{(dir / "furrow.log").string(), 100};
    std::string error;
    auto log = LogFile::open(def, &error);
    ASSERT_NE(log, nullptr) << error;
    // An hour of a follow camera's lines, in miniature.
    for (int i = 0; i < 1000; ++i) log->write(std::to_string(1000 + i) + ".25");
    EXPECT_LE(fs::file_size(def.path), 100u);
    EXPECT_LE(fs::file_size(def.path + ".1"), 100u);
    // The size the log keeps for itself has to match the disk after all those moves, since a wrong
    // count would shift the point at which the limit is noticed.
    EXPECT_EQ(log->size(), fs::file_size(def.path));
    const std::string now = readFile(def.path);
    EXPECT_NE(now.find("1999.25\n"), std::string::npos) << "the newest line is kept";
    // Exactly two entries: older files are replaced, not numbered onwards.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(LogFileTest, AFolderThatCannotBeWrittenIsNamed) {
    fs::create_directories(dir);
    // A regular file stands where the folder should be, so open fails whoever runs the test; a
    // folder with its write permission removed would not stop root.
    std::ofstream(dir / "plain-file") << "x";
    std::string error;
    auto log = LogFile::open({(dir / "plain-file" / "furrow.log").string()}, &error);
    EXPECT_EQ(log, nullptr);
    EXPECT_NE(error.find("plain-file"), std::string::npos) << error;
}

TEST(LogLinesTest, ProblemsAreTheBoundarysStoreAndAssetReports) {
    // The false rows guard against too wide a rule: a subsystem prefix alone is no problem (ads:
    // show banner 0), and a saved screenshot differs from a failed one by its wording.
    const struct {
        const char* line;
        bool problem;
    } lines[] = {
        {"error: update on /Farm/Camera: scene.none-reference", true},
        {"store: /data/prefs.db is damaged; moved it aside", true},
        {"render: assets/materials/x.json: bad colour [render.bad-material]", true},
        {"anim: assets/anim/x.json: /states/0 [anim.bad-keys]", true},
        {"audio: no audio device (none); sound is off", true},
        {"screenshot not saved: disk full", true},
        {"12.5", false},
        {"Rotation", false},
        {"0levels unlock", false},
        {"ads: show banner 0", false},
        {"screenshot saved: a.png", false},
    };
    for (const auto& l : lines) EXPECT_EQ(isProblemLine(l.line), l.problem) << l.line;
}

TEST(PlayOptionsTest, FpsAndLogAreSwitches) {
    PlayOptionsParse p = parsePlayOptions({"--fps", "--log", "--scene", "Main Menu"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_TRUE(p.options->fps);
    EXPECT_TRUE(p.options->logLive);
    PlayOptionsParse plain = parsePlayOptions({});
    ASSERT_TRUE(plain.options);
    EXPECT_FALSE(plain.options->fps) << "the overlay is off unless asked for";
    EXPECT_FALSE(plain.options->logLive);
    EXPECT_NE(std::string(playUsage()).find("--fps"), std::string::npos);
    EXPECT_NE(std::string(playUsage()).find("--log"), std::string::npos);
}

// The "frame rate:" lines --fps writes: one per span, each counting only its own frames.
TEST(FrameRateLogTest, ALinePerSpanWithItsLongestFrameAndTheFramesThatCameLate) {
    // The display period is 1/60 s and a span lasts 1 s, so a frame is late past 1.5 / 60 = 0.025
    // s.
    FrameRateLog rate(1.0 / 60.0, 1.0);
    std::vector<std::string> lines;
    auto feed = [&](double seconds, int frames) {
        for (int i = 0; i < frames; ++i)
            if (std::string line = rate.add(seconds); !line.empty()) lines.push_back(line);
    };
    feed(0.016, 62);  // 0.992 s
    EXPECT_TRUE(lines.empty());
    feed(-1.0, 1);  // a clock that went back is no frame
    // NaN must be dropped before it reaches the sum: it would turn the total into NaN, which never
    // compares as past the span, and no line would come again.
    feed(std::nan(""), 1);
    feed(0.050, 1);  // a stutter ends the first second
    ASSERT_EQ(lines.size(), 1u);
    // 62 frames of 16 ms and one of 50 ms make 63 frames in 1.042 s, or 60.5 fps. Had the two bad
    // readings been counted as frames, the rate would be off.
    EXPECT_EQ(lines[0], "frame rate: 60.5 fps over 1.0 s, longest frame 50.0 ms, 1 late");
    feed(0.024, 40);  // a frame is late past 1.5 display periods (25 ms): these are not
    feed(0.045, 1);
    ASSERT_EQ(lines.size(), 2u);
    // The span starts afresh: 41 frames in 0.96 + 0.045 = 1.005 s give 40.8 fps, and the earlier
    // 50 ms frame no longer shows as the longest.
    EXPECT_EQ(lines[1], "frame rate: 40.8 fps over 1.0 s, longest frame 45.0 ms, 1 late");
}

// ---- the command ----

class PlayLogTest : public LogFileTest {
protected:
    void SetUp() override {
        // The base SetUp comes first because it deletes dir, which is created again below.
        LogFileTest::SetUp();
        useSoftwareGl();
        fs::create_directories(dir);  // the screenshot's folder: the command makes none
    }
    void TearDown() override {
        AdService::Instance().reset();
        LogFileTest::TearDown();
    }
    int play(std::vector<std::string> args) {
        // Adds a short run of the menu to the test's own options: a screenshot after 0.2 s. The
        // data folder is the same for each call within a test, so a second run finds the first
        // one's settings and log.
        args.insert(args.end(), {"--scene", "Main Menu", "--screenshot", (dir / "x.png").string(),
                                 "--after", "0.2", "--data-dir", (dir / "data").string()});
        // Empties both streams so that the checks see the output of this run alone.
        out.str("");
        err.str("");
        return runDesktopPlayCommand(args, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(PlayLogTest, TheGamesLinesGoToTheFileAndOnlyProblemsToTheTerminal) {
    ASSERT_EQ(play({}), 0) << err.str();
    const std::string file = readFile(dir / "data" / "furrow.log");
    EXPECT_NE(file.find("levels unlock"), std::string::npos) << file;  // the menu's own line
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str().find("levels unlock"), std::string::npos) << err.str();

    // A damaged settings store is a problem: it reaches the terminal too.
    std::ofstream(dir / "data" / "prefs.db", std::ios::trunc) << "not a database at all";
    // The damaged store is reported but does not stop the game: the run still returns 0.
    ASSERT_EQ(play({}), 0) << err.str();
    EXPECT_NE(err.str().find("store: "), std::string::npos) << err.str();
    EXPECT_NE(readFile(dir / "data" / "furrow.log").find("store: "), std::string::npos);
    EXPECT_NE(readFile(dir / "data" / "furrow.log.1").find("levels unlock"), std::string::npos)
        << "the previous run's log";
}

TEST_F(PlayLogTest, WithLogEveryLineIsPrintedAsItIsWritten) {
    ASSERT_EQ(play({"--log"}), 0) << err.str();
    EXPECT_NE(out.str().find("levels unlock"), std::string::npos) << out.str();
    EXPECT_NE(readFile(dir / "data" / "furrow.log").find("levels unlock"), std::string::npos);
}

// ---- the overlay in the window ----

class FpsWindowTest : public DesktopTest {
protected:
    void openWith(bool showFps) {
        // The instance is static and can outlast the test that set it, so it is cleared before a
        // new window opens.
        FPSDisplay::Instance = none;
        camera("Main Camera", {0, 0, -5}, {0, 0, 0}).clearFlags = "color";
        DesktopDef def;
        def.width = 960;
        def.height = 540;
        def.vsync = false;
        def.openAudio = false;
        def.launchUrls = false;
        def.showFps = showFps;
        std::string error;
        player = DesktopPlayer::open(world, def, &error);
        ASSERT_NE(player, nullptr) << error;
    }
    void pressF3() { pushKeyPress(SDLK_F3); }
    // Pixels of the overlay's red text (its edges blend into the dark background).
    static int redPixels(const RgbaImage& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const glm::vec3 c = rgb(img.at(x, y));
                // Green and blue must be low as well, so white or grey pixels are not counted. The
                // bool adds 0 or 1.
                n += c.x > 0.5f && c.y < 0.2f && c.z < 0.2f;
            }
        return n;
    }
};

TEST_F(FpsWindowTest, OffByDefaultAndF3ShowsAndHidesIt) {
    openWith(false);
    RgbaImage plain = frames(3);
    EXPECT_TRUE(Gui::labels(world).empty());
    EXPECT_EQ(redPixels(plain), 0);
    pressF3();
    RgbaImage shown = frames(3);
    // Stops the test if there is no label, as the next line reads the first one.
    ASSERT_EQ(Gui::labels(world).size(), 1u);
    EXPECT_NE(Gui::labels(world)[0].text.find(" fps)"), std::string::npos);
    EXPECT_GT(redPixels(shown), 20) << "red text on the screen";
    pressF3();
    EXPECT_EQ(redPixels(frames(3)), 0);
    EXPECT_TRUE(Gui::labels(world).empty());
}

TEST_F(FpsWindowTest, FpsShowsItFromTheFirstFrame) {
    openWith(true);
    // One frame only: a display that appeared a frame late would fail here.
    EXPECT_GT(redPixels(frames(1)), 20);
    ASSERT_NE(FPSDisplay::Instance, none);
    // The object has to survive scene loads, or the overlay would vanish when the game changes
    // scene.
    EXPECT_TRUE(FPSDisplay::Instance->object().keptAcrossLoads());
}

}  // namespace
}  // namespace furrow::test
