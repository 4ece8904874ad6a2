// Sliders: dragging sets the value from the pointer and notifies, code can set it with or without
// notifying, whole numbers round, every direction maps the track both ways, the fill and handle
// show the value, and an unusable slider ignores the finger.
#include "engine/ui/slider.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_query.h"
#include "tests/engine/ui/ui_fixture.h"

namespace furrow::test {
namespace {

// A slider built the usual way: a background, a fill area with its fill, and a handle slide area
// (inset by half the handle) with its handle. Horizontal sliders are 400x20, vertical 20x400.
class SliderTest : public UiTest {
protected:
    // Returns the slider before it is woken, so a test can still set its range, bindings and flags
    // and then call wakeAll(). The fill and handle are created first because the slider's fields
    // refer to their rectangles.
    Slider& makeSlider(SliderDirection direction = SliderDirection::LeftToRight,
                       glm::vec2 center = {0, 0}) {
        bool vertical =
            direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
        glm::vec2 size = vertical ? glm::vec2(20, 400) : glm::vec2(400, 20);
        // The slide area is stretched, so its size is the parent's plus this inset: 400 - 20 = 380
        // along the direction of travel. With a 20-unit handle centred on the value, the handle's
        // outer edge meets the end of the track at either extreme.
        glm::vec2 inset = vertical ? glm::vec2(0, -20) : glm::vec2(-20, 0);
        SceneObject& root = makeElement(canvas(), "Slider", center, size);
        root.addComponent<Image>();
        SceneObject& fillArea = stretched(root, "Fill Area", {0, 0});
        SceneObject& fill = stretched(fillArea, "Fill", {0, 0});
        fill.addComponent<Image>();
        SceneObject& slideArea = stretched(root, "Handle Slide Area", inset);
        SceneObject& handle = makeElement(slideArea, "Handle", {0, 0}, {20, 20});
        handle.addComponent<Image>();
        Slider& s = root.addComponent<Slider>();
        s.direction = direction;
        s.fillRect = fill.requireComponent<RectTransform>();
        s.handleRect = handle.requireComponent<RectTransform>();
        return s;
    }

    // Created on first use and then shared, so everything a test builds through this lies on one
    // canvas and can overlap.
    SceneObject& canvas() {
        if (!canvas_) canvas_ = &makeCanvas();
        return *canvas_;
    }

    // sizeDelta is set again after stretching because its meaning changes with the anchors: it is
    // now the difference from the parent's size. Setting it last makes the inset hold whatever the
    // stretch left there.
    SceneObject& stretched(SceneObject& parent, const std::string& name, glm::vec2 sizeDelta) {
        SceneObject& o = makeElement(parent, name, {0, 0}, sizeDelta);
        o.requireComponent<RectTransform>().stretchToParent();
        o.requireComponent<RectTransform>().sizeDelta = sizeDelta;
        return o;
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The fallback
    // point lets a failed test run on without reading an empty optional.
    glm::vec2 pointFor(Slider& s, float v) {
        std::optional<glm::vec2> p = sliderScreenPointFor(Value(ComponentRef{s.id()}), v, world);
        EXPECT_TRUE(p.has_value());
        return p.value_or(glm::vec2(-1.0f));
    }

    // Slides as the scenario runner does: from the point of the current value to the target's.
    void slide(Slider& s, float to) { drag(pointFor(s, s.value()), pointFor(s, to), 6); }

private:
    // Null until canvas() is first called. It is private, so test bodies have to go through
    // canvas() and cannot meet the null.
    SceneObject* canvas_ = nullptr;
};

TEST_F(SliderTest, DraggingSetsTheValueAndNotifiesBindingsAndListeners) {
    UiRecorder& logic = makeRecorder();
    Slider& s = makeSlider();
    bind(s.onValueChanged, logic, "SetVolume");
    std::vector<float> heard;
    s.onValueChanged.addListener([&](const Value& v) { heard.push_back(float(v.number())); });
    wakeAll();
    // Sets the starting point silently, so the lists hold only what the drag itself announces.
    s.setValueWithoutNotify(0.25f);

    slide(s, 0.75f);
    EXPECT_NEAR(s.value(), 0.75f, 1e-4f);
    ASSERT_FALSE(logic.volumes.empty());
    EXPECT_NEAR(logic.volumes.back(), 0.75f, 1e-4f);
    // The scene-style binding and the code listener hang on the same event, so they must have been
    // called equally often.
    EXPECT_EQ(heard.size(), logic.volumes.size());
    // Strictly rising also rules out repeats: a step announced twice would give two equal
    // neighbours.
    for (std::size_t i = 1; i < heard.size(); ++i)
        EXPECT_GT(heard[i], heard[i - 1]) << "each step of the drag announced once, rising";
}

TEST_F(SliderTest, PressOnTheTrackJumpsThereAndGrabbingTheHandleKeepsItsPlace) {
    Slider& s = makeSlider();
    wakeAll();
    s.setValueWithoutNotify(0.5f);
    // The point for 0.9 is 0.4 * 380 = 152 pixels from the handle's centre, far outside its
    // 10-pixel half width, so this counts as a press on the track.
    press(pointFor(s, 0.9f));
    EXPECT_NEAR(s.value(), 0.9f, 1e-4f) << "a press on the track away from the handle";
    release(pointFor(s, 0.9f));

    // Grab the handle 6 pixels right of its centre, then move 38 pixels: a tenth of the track.
    s.setValueWithoutNotify(0.5f);
    // 6 pixels is inside the handle's half width of 10. Were the value taken straight from the
    // pointer, it would jump by 6 / 380 to about 0.516.
    glm::vec2 grab = pointFor(s, 0.5f) + glm::vec2(6, 0);
    press(grab);
    EXPECT_FLOAT_EQ(s.value(), 0.5f) << "off-centre on the handle: no jump";
    moveTo(grab + glm::vec2(38, 0));
    // 0.5 + 38 / 380 = 0.6. If the grab offset were lost, the result would be 0.5 + 44 / 380,
    // about 0.616, which the tolerance rejects.
    EXPECT_NEAR(s.value(), 0.6f, 1e-4f) << "the handle follows at once, keeping the grab point";
    release(grab + glm::vec2(38, 0));
}

// The count runs through the whole test, so each expected number includes the notifications before
// it.
TEST_F(SliderTest, SettingFromCodeNotifiesOnlyWhenAskedAndOnlyOnAChange) {
    Slider& s = makeSlider();
    int heard = 0;
    s.onValueChanged.addListener([&](const Value&) { ++heard; });
    wakeAll();
    s.setValueWithoutNotify(0.4f);
    EXPECT_EQ(heard, 0);
    EXPECT_FLOAT_EQ(s.value(), 0.4f);
    s.setValue(0.4f);
    EXPECT_EQ(heard, 0) << "no change, no notification";
    s.setValue(0.6f);
    EXPECT_EQ(heard, 1);
    // The clamped value 1.0 differs from the 0.6 before it, so it still counts as a change and is
    // announced.
    s.setValue(7.0f);
    EXPECT_FLOAT_EQ(s.value(), 1.0f) << "clamped to the range";
    EXPECT_EQ(heard, 2);
    // The same pair of setters called by registered name: 0.3 is silent and 0.35 is announced,
    // which takes the count from 2 to 3.
    callOperation(s, "SetValueWithoutNotify", Value(0.3));
    callOperation(s, "SetValue", Value(0.35));
    EXPECT_EQ(heard, 3);
    writeMember(s, "value", Value(0.8));
    EXPECT_EQ(heard, 3) << "writing the field is no change by the player";
    // The field stores a float, so the double 0.8 comes back as the nearest float and has to be
    // compared with 0.8f.
    EXPECT_EQ(readMember(s, "value"), Value(0.8f));
}

TEST_F(SliderTest, WholeNumbersRoundWhatTheFingerPicks) {
    UiRecorder& logic = makeRecorder();
    Slider& s = makeSlider();
    s.maxValue = 10.0f;
    s.wholeNumbers = true;
    bind(s.onValueChanged, logic, "SetVolume");
    wakeAll();
    // The finger stops at 3.4 / 10 of the track and the value settles on the nearest whole number.
    // The second slide starts from the point for 3, where the handle now rests.
    slide(s, 3.4f);
    EXPECT_EQ(s.value(), 3.0f);
    slide(s, 6.6f);
    EXPECT_EQ(s.value(), 7.0f);
    for (float v : logic.volumes) EXPECT_EQ(v, std::round(v)) << "only whole numbers announced";
    // Rounding applies to values set from code as well as to those from a drag.
    s.setValue(4.49f);
    EXPECT_EQ(s.value(), 4.0f);
}

struct DirectionCase {
    const char* name;
    SliderDirection direction;
    // Index into a screen vector: 0 for x, 1 for y. The other axis is 1 - axis.
    int axis;
    bool increasing;  // the screen coordinate grows with the value
};

// Found by GoogleTest through argument-dependent lookup, so a failure prints the case's name
// instead of the struct's raw bytes.
void PrintTo(const DirectionCase& c, std::ostream* os) {
    *os << c.name;
}

// Combines the slider helpers with GetParam(), so one test body runs for each direction.
class SliderDirectionTest : public SliderTest,
                            public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(SliderDirectionTest, TrackPointsAndPointerValuesAgree) {
    const DirectionCase& c = GetParam();
    // The slider sits away from the canvas centre, so a point worked out without its position
    // would miss it.
    Slider& s = makeSlider(c.direction, {100, -50});
    wakeAll();
    glm::vec2 low = pointFor(s, 0.2f), high = pointFor(s, 0.8f);
    EXPECT_EQ(high[c.axis] > low[c.axis], c.increasing);
    // From 0.2 to 0.8 is 0.6 * 380 = 228 pixels, whichever way the slider runs.
    EXPECT_NEAR(std::abs(high[c.axis] - low[c.axis]), 0.6f * 380.0f, 1e-2f)
        << "the handle travels the track less the handle's own size";

    // Takes in both ends of the range as well as a point between them. The handle is read straight
    // after the release, without running a frame.
    for (float v : {0.0f, 0.3f, 1.0f}) {
        press(pointFor(s, v));
        EXPECT_NEAR(s.value(), v, 1e-4f);
        release(pointFor(s, v));
        glm::vec2 handle = s.handleRect->screenCenter();
        EXPECT_NEAR(handle.x, pointFor(s, v).x, 1e-3f) << "the handle shows the value";
        EXPECT_NEAR(handle.y, pointFor(s, v).y, 1e-3f);
    }
    s.setValueWithoutNotify(0.3f);
    frame();
    Rect track = s.object().requireComponent<RectTransform>().screenRect();
    Rect filled = s.fillRect->screenRect();
    // The fill area spans the whole 400-unit track, not the 380 units the handle travels, so 0.3
    // should give a fill 120 units long.
    float share = filled.size()[c.axis] / track.size()[c.axis];
    EXPECT_NEAR(share, 0.3f, 1e-4f) << "the fill covers the value's share of the track";
    // When values grow with the coordinate, the fill shares the track's lower edge. In the
    // reversed directions it hangs from the upper edge, so its lower edge is 0.7 * 400 = 280 units
    // away.
    EXPECT_EQ(std::abs(filled.min()[c.axis] - track.min()[c.axis]) < 1e-3f, c.increasing)
        << "the fill grows from the track's start";
    // Across the direction of travel the fill keeps the track's full thickness.
    EXPECT_NEAR(filled.size()[1 - c.axis], track.size()[1 - c.axis], 1e-3f);
}

// The last argument turns each case's name into the test's suffix. GoogleTest requires these to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Directions, SliderDirectionTest,
    ::testing::Values(DirectionCase{"left_to_right", SliderDirection::LeftToRight, 0, true},
                      DirectionCase{"right_to_left", SliderDirection::RightToLeft, 0, false},
                      DirectionCase{"bottom_to_top", SliderDirection::BottomToTop, 1, true},
                      DirectionCase{"top_to_bottom", SliderDirection::TopToBottom, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SliderTest, FilledFillImageShowsTheValueAsItsFillAmount) {
    Slider& s = makeSlider();
    s.minValue = 0.0f;
    s.maxValue = 100.0f;
    Image* fill = s.fillRect->getComponent<Image>();
    // With a filled image the slider drives fillAmount instead of the fill's anchors: 40 of 100
    // gives 0.4 and the rectangle is left alone.
    fill->type = ImageType::Filled;
    wakeAll();
    s.setValue(40.0f);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.4f);
    EXPECT_EQ(s.fillRect->anchorMax, glm::vec2(1.0f)) << "the fill rectangle stays whole";
}

TEST_F(SliderTest, UnusableSliderIgnoresTheFingerAndStillCatchesIt) {
    UiRecorder& logic = makeRecorder();
    // Made before the slider and larger than it, so the button lies underneath wherever the slider
    // is touched. A press let through would show up as a Hit.
    Button& behind = makeButton(canvas(), "Behind", {0, 0}, {600, 100});
    bind(behind.onClick, logic, "Hit");
    Slider& s = makeSlider();
    bind(s.onValueChanged, logic, "SetVolume");
    s.interactable = false;
    wakeAll();
    s.setValueWithoutNotify(0.5f);
    slide(s, 0.9f);
    click(pointFor(s, 0.1f));
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    EXPECT_TRUE(logic.calls.empty());
}

TEST_F(SliderTest, SceneDataMayGiveTheValueBeforeTheRange) {
    Slider& s = makeSlider();
    // 50 is far above the default maximum of 1. The field has to keep it as written, because
    // clamping here would leave 1 once the range grows to 100.
    writeMember(s, "value", Value(50));
    writeMember(s, "maxValue", Value(100));
    wakeAll();
    EXPECT_FLOAT_EQ(s.value(), 50.0f);
    // The handle's anchor is the value's share of the range, 50 / 100.
    EXPECT_NEAR(s.handleRect->anchorMin.x, 0.5f, 1e-6f);
}

TEST_F(SliderTest, AListenerMaySetTheValueAgainInsideItsNotification) {
    Slider& s = makeSlider();
    std::vector<float> heard;
    // Springs back one step at a time, as a lever let go does.
    s.onValueChanged.addListener([&](const Value& v) {
        heard.push_back(float(v.number()));
        // From 0.55 the values heard are 0.55, 0.45, 0.35, 0.25 and 0.2. The last step would reach
        // 0.15, but the floor stops it at 0.2, where the condition fails and the chain ends after
        // five calls.
        if (s.value() > 0.2f) s.setValue(std::max(0.2f, s.value() - 0.1f));
    });
    wakeAll();
    s.setValue(0.55f);
    EXPECT_FLOAT_EQ(s.value(), 0.2f);
    EXPECT_EQ(heard.size(), 5u);
    // A chain of five that settles is within what the slider allows and is not reported as a loop.
    EXPECT_TRUE(errorCodes().empty());
}

TEST_F(SliderTest, AListenerThatNeverSettlesIsStoppedAndReported) {
    Slider& s = makeSlider();
    // Each call flips between 0.9 and 0.1, so the value does change every time and the rule of no
    // notification without a change cannot end the chain.
    s.onValueChanged.addListener([&](const Value&) { s.setValue(s.value() > 0.5f ? 0.1f : 0.9f); });
    wakeAll();
    s.setValue(0.9f);
    // The whole chain leaves a single error, not one for each round.
    EXPECT_EQ(errorCodes(), std::vector<std::string>{ui_errc::kNotifyLoop});
}

}  // namespace
}  // namespace furrow::test
