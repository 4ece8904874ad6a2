// The render scale while frames come late and once they have time to spare again: a step per
// window of frames, between the floor and the scale chosen for the driver, and a longer wait after
// a step up that did not hold.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/desktop/render_scale_governor.h"

namespace furrow::test {
namespace {

constexpr double kPeriod = 1.0 / 60.0;

// Feeds `frames` frames of `seconds` each; the scales it stepped to, in order.
std::vector<float> feed(RenderScaleGovernor& g, double seconds, int frames) {
    std::vector<float> steps;
    for (int i = 0; i < frames; ++i)
        if (std::optional<float> s = g.add(seconds)) steps.push_back(*s);
    return steps;
}

void expectSteps(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "step " << i;
}

TEST(RenderScaleGovernorTest, LateFramesStepDownAWindowAtATimeToTheFloorAndNoFurther) {
    RenderScaleGovernor g(0.75f, 0.5f, kPeriod);
    constexpr int w = RenderScaleGovernor::kWindow;
    expectSteps(feed(g, 0.016, w - 1), {});  // nothing until a window is full
    expectSteps(feed(g, 0.016, 1), {0.70f});
    expectSteps(feed(g, 0.020, 6 * w), {0.65f, 0.60f, 0.55f, 0.50f});
    EXPECT_FLOAT_EQ(g.scale(), 0.5f);
    EXPECT_STREQ(g.reason(), "30 of the last 30 frames took over 15.0 ms");
}

TEST(RenderScaleGovernorTest, AFewSlowFramesOrFramesNeitherTightNorRoomyChangeNothing) {
    constexpr int w = RenderScaleGovernor::kWindow;
    struct Case {
        const char* what;
        std::vector<double> window;  // one window, fed again and again
    };
    std::vector<Case> cases = {
        {"two stutters a window", {}},
        {"steady at 12 ms", std::vector<double>(w, 0.012)},
        {"a clock that went back, and NaN", {}},
    };
    cases[0].window.assign(w, 0.008);
    cases[0].window[3] = cases[0].window[17] = 0.040;
    cases[0].window[5] = 0.013;  // past the room the slowest tenth may take: no step up either
    cases[0].window[9] = 0.013;
    cases[0].window[21] = 0.013;
    cases[2].window.assign(w, 0.012);
    cases[2].window[0] = -1.0;
    cases[2].window[1] = std::nan("");
    for (const Case& c : cases) {
        RenderScaleGovernor g(0.75f, 0.5f, kPeriod);
        feed(g, 0.020, w);  // down to 0.70, where it may go either way
        for (int i = 0; i < 20; ++i)
            for (double s : c.window) EXPECT_FALSE(g.add(s)) << c.what;
        EXPECT_FLOAT_EQ(g.scale(), 0.70f) << c.what;
    }
}

TEST(RenderScaleGovernorTest, TimeToSpareStepsBackUpToTheCeilingAndAStepThatDidNotHoldWaitsLonger) {
    constexpr int w = RenderScaleGovernor::kWindow;
    constexpr int wait = RenderScaleGovernor::kFirstWait;
    RenderScaleGovernor g(0.75f, 0.5f, kPeriod);
    feed(g, 0.020, 3 * w);  // 0.60
    EXPECT_FLOAT_EQ(g.scale(), 0.60f);
    expectSteps(feed(g, 0.008, wait * w - 1), {});
    expectSteps(feed(g, 0.008, 1), {0.65f});
    // Tight again at once: back down, and the next step up waits twice as long.
    expectSteps(feed(g, 0.016, w), {0.60f});
    expectSteps(feed(g, 0.008, 2 * wait * w - 1), {});
    expectSteps(feed(g, 0.008, 1), {0.65f});
    EXPECT_STREQ(g.reason(), "frames took under 11.7 ms for 240 frames");
    // This one holds; so do the next, up to the scale chosen for the driver and no further.
    expectSteps(feed(g, 0.008, 2 * 2 * wait * w), {0.70f, 0.75f});
    expectSteps(feed(g, 0.008, 10 * wait * w), {});
    EXPECT_FLOAT_EQ(g.scale(), 0.75f);
}

TEST(RenderScaleGovernorTest, AFloorAboveTheCeilingKeepsTheCeiling) {
    RenderScaleGovernor g(0.4f, 0.5f, kPeriod);
    expectSteps(feed(g, 0.030, 10 * RenderScaleGovernor::kWindow), {});
    EXPECT_FLOAT_EQ(g.scale(), 0.4f);
}

}  // namespace
}  // namespace furrow::test
