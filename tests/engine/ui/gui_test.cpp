// The GUI pass's labels: recorded for the frame they were drawn in, with the rectangle as given
// (origin top-left) and as screen pixels (origin bottom-left).
#include "engine/ui/gui.h"

#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"

namespace furrow::test {
namespace {

// Draws a frame counter label while `show` is set.
class Overlay : public Behaviour {
public:
    bool show = true;
    void onGui() override {
        if (!show) return;
        int w = screen().width(), h = screen().height();
        GuiStyle style;
        style.fontSize = h * 2 / 50;
        style.color = {1, 0, 0, 1};
        style.alignment = TextAnchor::MiddleLeft;
        Gui::label({100, 0, float(w), float(h)}, "(60 fps)", style);
        Gui::label({10, 20, 200, 30}, "frame " + std::to_string(time().frameCount));
    }
};

TEST_F(UiTest, GuiLabelsAreRecordedForTheFrameTheyWereDrawnIn) {
    Overlay& overlay = world.createObject("Overlay").addComponent<Overlay>();
    wakeAll();
    frame();
    const std::vector<GuiLabel>& labels = Gui::labels(world);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "(60 fps)");
    EXPECT_EQ(labels[0].style.fontSize, 43);
    EXPECT_EQ(labels[0].style.alignment, TextAnchor::MiddleLeft);
    EXPECT_EQ(labels[0].rect, (Rect{100, 0, 1920, 1080}));
    EXPECT_EQ(labels[1].rect, (Rect{10, 20, 200, 30}));
    EXPECT_EQ(labels[1].screenRect, (Rect{10, 1030, 200, 30})) << "20 down from the top";

    frame();
    ASSERT_EQ(Gui::labels(world).size(), 2u) << "the previous frame's labels are gone";
    EXPECT_EQ(Gui::labels(world)[1].text, "frame 2");
    overlay.show = false;
    frame();
    EXPECT_TRUE(Gui::labels(world).empty());
}

}  // namespace
}  // namespace furrow::test
