// The scrolling water at several frame rates, and the frame-rate overlay: its label, its reading
// settling on the true rate, a frame of no length, one overlay however often a scene carrying one
// loads, and the runner's switch.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "engine/ui/gui.h"
#include "game/fx/fps_display.h"
#include "game/fx/water_move.h"
#include "tests/game/fx/fx_fixture.h"

namespace furrow::test {
namespace {

// ---- the water ----

class WaterTest : public FxTest, public ::testing::WithParamInterface<int> {
protected:
    static constexpr const char* kWater = "materials/water.json";

    // The mesh and the scroller are given the same material path, so what WaterMove scrolls is
    // what the surface draws. The speed is set before the object is woken.
    SceneObject& pond(float speed) {
        SceneObject& o = object("PondWater");
        auto& surface = o.addComponent<MeshRenderer>();
        surface.mesh = "cylinder";
        surface.materials = {MaterialRef{kWater}};
        auto& water = o.addComponent<WaterMove>();
        water.waterMat = MaterialRef{kWater};
        water.speed = speed;
        wake(o);
        return o;
    }
    glm::vec2 offset() { return world().service<RenderAssets>().material(kWater)->textureOffset; }
};

// Measures from the offset after the first frame, which takes one step whatever its length. From
// there a second must hold exactly 20 steps: the tolerance is a thousandth of one step, so one too
// many or too few fails.
TEST_P(WaterTest, ScrollsTwentyStepsASecondOfGameTimeAtAnyFrameRate) {
    const double dt = 1.0 / GetParam();
    const glm::vec2 before = offset();
    SceneObject& o = pond(0.01f);
    world().step(dt);  // the first frame: the first step at once
    const glm::vec2 started = offset();
    EXPECT_NEAR(started.y - before.y, 0.01f, 1e-6f);
    for (int i = 0; i < GetParam(); ++i) world().step(dt);  // one second more
    const glm::vec2 after = offset();
    EXPECT_NEAR(after.y - started.y, 20 * 0.01f, 1e-5f) << GetParam() << " frames a second";
    EXPECT_EQ(after.x, before.x);
    // The surface draws the shared material, so the scroll shows on it.
    EXPECT_EQ(o.requireComponent<MeshRenderer>().drawnMaterial(0).textureOffset, after);
    EXPECT_TRUE(errorCodes().empty());
}

// At 7 frames a second each frame spans nearly three steps, so several have to run in one frame;
// at 144 most frames run none. 30 and 144 are no multiples of 20, so the left-over time has to be
// carried from frame to frame.
INSTANTIATE_TEST_SUITE_P(FramesPerSecond, WaterTest, ::testing::Values(7, 20, 30, 60, 120, 144),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

TEST_F(WaterTest, StandsStillWhileGameTimeIsStopped) {
    pond(0.02f);
    frames(2);
    const glm::vec2 running = offset();
    world().setTimeScale(0.0);
    // 64 frames would be 20 steps if the time were running. The half second afterwards gives 10
    // steps and not 30, so the stopped time is not made up for later.
    frames(64);
    EXPECT_EQ(offset(), running);
    world().setTimeScale(1.0);
    seconds(0.5);
    EXPECT_NEAR(offset().y - running.y, 10 * 0.02f, 1e-5f);
}

// ---- the overlay ----

class OverlayTest : public FxTest {
protected:
    explicit OverlayTest(GameTestDef def = fxDef()) : FxTest(std::move(def)) {
        // Instance is static and outlasts a test's world. Left set, it could make the next test's
        // overlay give way to one from an earlier test.
        FPSDisplay::Instance = none;
    }
    FPSDisplay& overlay(const std::string& name = "FPS") {
        SceneObject& o = object(name);
        FPSDisplay& f = o.addComponent<FPSDisplay>();
        wake(o);
        return f;
    }
    const std::vector<GuiLabel>& labels() { return Gui::labels(world()); }
    // Frames of dt seconds of real time.
    void run(int n, double dt) {
        // Steps the world directly, past the kit's frames(), so that each test picks its own frame
        // length.
        for (int i = 0; i < n; ++i) world().step(dt);
    }
    // Call it after a frame with some length: before that the smoothed time is 0 and the division
    // gives infinity.
    static float reading(const FPSDisplay& f) { return 1.0f / f.smoothedFrameSeconds(); }
};

struct ScreenCase {
    int width, height;
    int fontSize;
};

class OverlayLabelTest : public OverlayTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(OverlayLabelTest, RedTextAtTheLeftOverTheWholeHeightSizedByTheScreen) {
    const ScreenCase& c = GetParam();
    world().screen().setLandscapeSize(c.width, c.height);
    overlay();
    run(1, 1.0 / 60.0);
    ASSERT_EQ(labels().size(), 1u);
    const GuiLabel& label = labels()[0];
    EXPECT_EQ(label.rect.x, 100.0f);
    EXPECT_EQ(label.rect.y, 0.0f);
    EXPECT_EQ(label.rect.width, static_cast<float>(c.width));
    EXPECT_EQ(label.rect.height, static_cast<float>(c.height));
    EXPECT_EQ(label.style.fontSize, c.fontSize);
    EXPECT_EQ(label.style.color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(label.style.alignment, TextAnchor::MiddleLeft);
    // Smoothed from 0: the first reading is ten times the true rate.
    EXPECT_EQ(label.text, "(600 fps)");
}

// The font is 4 percent of the height, rounded down: 1080 gives 43.2 and so 43, 720 gives 28.8 and
// so 28. The 2400 wide screen shows that the width plays no part.
INSTANTIATE_TEST_SUITE_P(Screens, OverlayLabelTest,
                         ::testing::Values(ScreenCase{1920, 1080, 43}, ScreenCase{1280, 720, 28},
                                           ScreenCase{480, 270, 10}, ScreenCase{2400, 1079, 43}));

TEST_F(OverlayTest, SettlesWithinOnePercentOfTheTrueRateAfterAbout50Frames) {
    for (double rate : {60.0, 30.0}) {
        // Each rate needs a new overlay that smooths from 0, so the one of the round before is
        // forgotten here and destroyed at the end of its round.
        FPSDisplay::Instance = none;
        FPSDisplay& f = overlay("FPS" + std::to_string(static_cast<int>(rate)));
        run(30, 1.0 / rate);
        EXPECT_GT(reading(f), rate * 1.01) << "still well above after 30 frames at " << rate;
        run(20, 1.0 / rate);
        EXPECT_NEAR(reading(f), rate, rate * 0.01) << "after 50 frames at " << rate;
        EXPECT_EQ(f.text(), "(" + std::to_string(static_cast<int>(rate)) + " fps)");
        world().destroy(f.object());
        run(1, 1.0 / rate);
    }
}

TEST_F(OverlayTest, ReadsRealFrameTimeWhileTheGameIsPaused) {
    FPSDisplay& f = overlay();
    world().setTimeScale(0.0);
    run(80, 1.0 / 60.0);
    EXPECT_EQ(f.text(), "(60 fps)");
}

TEST_F(OverlayTest, AFrameOfNoLengthDrawsNoReadingRatherThanADivisionByZero) {
    FPSDisplay& f = overlay();
    world().step(0.0);
    EXPECT_EQ(f.smoothedFrameSeconds(), 0.0f);
    EXPECT_TRUE(labels().empty());
    // The frame of no length left the smoothed time at 0, so this one reads like a first frame: a
    // tenth of 1/60 s, which is 600 a second.
    world().step(1.0 / 60.0);
    ASSERT_EQ(labels().size(), 1u);
    EXPECT_EQ(labels()[0].text, "(600 fps)");
    EXPECT_TRUE(errorCodes().empty());

    struct Case {
        float seconds;
        std::optional<std::string> text;
    };
    // NaN compares false with every number, so a plain test for zero or less would let it through;
    // it has to give no text as well.
    const Case cases[] = {
        {0.0f, std::nullopt},       {-0.01f, std::nullopt}, {std::nanf(""), std::nullopt},
        {1.0f / 60.0f, "(60 fps)"}, {0.4f, "(3 fps)"},  // 2.5 as a float: rounds away from zero
        {2.0f, "(1 fps)"},                              // 0.5 too
        {1.0f / 59.4f, "(59 fps)"}};
    for (const Case& c : cases) EXPECT_EQ(FPSDisplay::textFor(c.seconds), c.text) << c.seconds;
    // However small a frame time, the text is digits.
    for (float tiny : {1e-30f, 1e-45f}) {
        std::string text = FPSDisplay::textFor(tiny).value_or("");
        EXPECT_EQ(text.find_first_not_of("(0123456789 fps)"), std::string::npos) << text;
    }
}

// Three scenes: two carry an overlay of their own, one carries nothing.
GameTestDef threeScenes() {
    GameTestDef def = fxDef();
    auto withOverlay = [](World& w) {
        w.createObject("Ground");
        w.createObject("FPS").addComponent<FPSDisplay>();
    };
    def.scenes = {{"Farm", withOverlay}, {"Menu", withOverlay}, {"Empty", nullptr}};
    return def;
}

class OverlayLoadsTest : public OverlayTest {
protected:
    OverlayLoadsTest() : OverlayTest(threeScenes()) {}
    // Counts the objects that carry an overlay, each adding one or zero.
    int overlays() {
        int n = 0;
        for (SceneObject* o : world().allObjects(true))
            n += o->getComponent<FPSDisplay>() != nullptr;
        return n;
    }
    void load(const char* scene) {
        world().scenes().loadScene(scene);
        frames(3);
    }
};

TEST_F(OverlayLoadsTest, OneOverlayHoweverOftenAScenesCarryingOneLoad) {
    startScene("Farm");
    frames(3);
    const Handle<FPSDisplay> first = FPSDisplay::Instance;
    ASSERT_NE(first, none);
    // The order covers a change of scene, a scene without an overlay and the same scene twice
    // running. An overlay lost in a load would give 0 after Empty, and a second one left standing
    // would give 2.
    for (const char* scene : {"Menu", "Farm", "Empty", "Farm", "Menu", "Menu", "Farm"}) {
        load(scene);
        EXPECT_EQ(overlays(), 1) << "after loading " << scene;
        EXPECT_EQ(FPSDisplay::Instance, first) << "the first overlay is the one kept";
        EXPECT_TRUE(first->object().keptAcrossLoads());
        EXPECT_EQ(labels().size(), 1u) << "one reading on the screen after " << scene;
    }
    // Kept all along: its reading goes on settling across the loads.
    frames(40);
    // 3 frames, seven loads of 3 and these 40 make 64, which leaves a reading of about 64.1. Had
    // the smoothing started again with the last load, 43 frames would read 64.7 and show as 65.
    EXPECT_EQ(first->text(), "(64 fps)");
    EXPECT_TRUE(errorCodes().empty());
}

TEST_F(OverlayLoadsTest, TheRunnersSwitchShowsHidesAndReusesOneOverlay) {
    startScene("Empty");
    EXPECT_FALSE(FPSDisplay::shown());
    EXPECT_TRUE(FPSDisplay::toggle(world()));
    frames(2);
    const Handle<FPSDisplay> made = FPSDisplay::Instance;
    ASSERT_NE(made, none);
    EXPECT_EQ(labels().size(), 1u);

    EXPECT_FALSE(FPSDisplay::toggle(world()));
    frames(2);
    EXPECT_TRUE(labels().empty()) << "hidden";
    // The hidden overlay still holds its place as the one instance, so the scene's own gives way
    // to it and nothing appears on the screen.
    load("Farm");  // a scene with an overlay of its own
    EXPECT_EQ(overlays(), 1);
    EXPECT_TRUE(labels().empty()) << "still hidden: the scene's overlay went";

    EXPECT_TRUE(FPSDisplay::toggle(world()));
    frames(2);
    EXPECT_EQ(FPSDisplay::Instance, made);
    EXPECT_EQ(labels().size(), 1u);
    // Showing what is already shown must not make a second overlay.
    FPSDisplay::show(world());
    EXPECT_EQ(overlays(), 1);
}

}  // namespace
}  // namespace furrow::test
