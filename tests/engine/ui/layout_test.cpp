// Layout of UI rectangles: anchors, pivots, offsets and nesting at several screen sizes and in
// portrait; the canvas scale against its reference resolution; rotation and scale of the
// Transform; objects without a RectTransform; what is under no canvas.
#include "engine/ui/rect_transform.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"

namespace furrow::test {
namespace {

// Checks the pixel rectangles that UI elements get from their anchors, pivots, sizes and parents,
// and the canvas scale those pixels depend on. Each layout test builds elements under a canvas,
// sets their anchors, wakes the world and reads screenRect() without playing a frame, so a change
// to the screen, a transform or a canvas must show at the next read. Screen pixels have their
// origin at the bottom left, and at 1920x1080 one canvas unit is one pixel.
struct ScreenSpec {
    const char* name;
    int width, height;  // in landscape
    Orientation orientation;
};

// Expected pixel rectangles of the same elements on each screen (canvas: reference 1920x1080,
// following the width).
struct LayoutCase {
    ScreenSpec screen;
    Rect centred;    // 200x100 at the centre
    Rect topRight;   // 100x100, pivot and anchors top-right, 10 in from both edges
    Rect stretched;  // anchors 0..1 with a 20 inset
    Rect nested;     // 20x10 at (5, 5) from the bottom-left corner of topRight
};

// The canvas scale is the screen width over 1920. At 1280 wide it is 2/3, so the centred 200
// becomes 133.3333 and starts at 640 - 66.6667 = 573.3333. Portrait is 1080 wide and 1920 high, so
// the scale is 0.5625: the width is 112.5, and the left edge is 540 - 56.25 = 483.75.
const LayoutCase kLayoutCases[] = {
    {{"full_hd", 1920, 1080, Orientation::Landscape},
     {860, 490, 200, 100},
     {1810, 970, 100, 100},
     {20, 20, 1880, 1040},
     {1815, 975, 20, 10}},
    {{"hd", 1280, 720, Orientation::Landscape},
     {573.3333f, 326.6667f, 133.3333f, 66.6667f},
     {1206.6667f, 646.6667f, 66.6667f, 66.6667f},
     {13.3333f, 13.3333f, 1253.3333f, 693.3333f},
     {1210, 650, 13.3333f, 6.6667f}},
    {{"portrait", 1920, 1080, Orientation::Portrait},
     {483.75f, 931.875f, 112.5f, 56.25f},
     {1018.125f, 1858.125f, 56.25f, 56.25f},
     {11.25f, 11.25f, 1057.5f, 1897.5f},
     {1020.9375f, 1860.9375f, 11.25f, 5.625f}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase; failures then show the screen's name instead of raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.screen.name;
}

void expectRect(const Rect& actual, const Rect& expected, const char* what) {
    constexpr float kTol = 1e-3f;
    EXPECT_NEAR(actual.x, expected.x, kTol) << what;
    EXPECT_NEAR(actual.y, expected.y, kTol) << what;
    EXPECT_NEAR(actual.width, expected.width, kTol) << what;
    EXPECT_NEAR(actual.height, expected.height, kTol) << what;
}

class LayoutTest : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, AnchorsPivotsAndOffsetsPlaceRectanglesInPixels) {
    const LayoutCase& c = GetParam();
    // The size is given in landscape even for the portrait case; the orientation set next swaps
    // width and height.
    world.screen().setLandscapeSize(c.screen.width, c.screen.height);
    world.screen().setOrientation(c.screen.orientation);
    SceneObject& canvas = makeCanvas();

    RectTransform& centred =
        makeElement(canvas, "Centred", {0, 0}, {200, 100}).requireComponent<RectTransform>();
    SceneObject& corner = makeElement(canvas, "TopRight", {-10, -10}, {100, 100});
    RectTransform& topRight = corner.requireComponent<RectTransform>();
    // With anchors and pivot in the corner, the offset of -10 moves the top-right corner itself:
    // on full HD the right edge is at 1910 and the left at 1810.
    topRight.anchorMin = topRight.anchorMax = topRight.pivot = {1, 1};
    // Between spread anchors the size is added to the anchored span: 1920 - 40 = 1880 wide, and
    // the centred pivot splits the 40 into 20 on each side.
    RectTransform& stretched =
        makeElement(canvas, "Stretched", {0, 0}, {-40, -40}).requireComponent<RectTransform>();
    stretched.anchorMin = {0, 0};
    stretched.anchorMax = {1, 1};
    RectTransform& nested =
        makeElement(corner, "Nested", {5, 5}, {20, 10}).requireComponent<RectTransform>();
    // Anchored to its parent's bottom-left corner, not the canvas's: 1810 + 5 = 1815 on full HD.
    nested.anchorMin = nested.anchorMax = nested.pivot = {0, 0};
    wakeAll();

    expectRect(centred.screenRect(), c.centred, "centred");
    expectRect(topRight.screenRect(), c.topRight, "top right");
    expectRect(stretched.screenRect(), c.stretched, "stretched");
    expectRect(nested.screenRect(), c.nested, "nested");
    glm::vec2 mid = centred.screenCenter();
    EXPECT_NEAR(mid.x, world.screen().width() / 2.0f, 1e-3f);
    EXPECT_NEAR(mid.y, world.screen().height() / 2.0f, 1e-3f);
}

// The last argument names each test after its screen; GoogleTest accepts only letters, digits and
// underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Screens, LayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.screen.name); });

TEST_F(UiTest, TurningTheScreenRelaysOutAtOnce) {
    SceneObject& canvas = makeCanvas();
    RectTransform& corner =
        makeElement(canvas, "Corner", {0, 0}, {100, 100}).requireComponent<RectTransform>();
    corner.anchorMin = corner.anchorMax = corner.pivot = {1, 1};
    wakeAll();
    EXPECT_EQ(corner.screenRect(), (Rect{1820, 980, 100, 100}));
    world.screen().setOrientation(Orientation::Portrait);
    // The scale drops to 0.5625, so the 100-unit square is 56.25 pixels wide and still touches the
    // new top-right corner.
    expectRect(corner.screenRect(), {1080 - 56.25f, 1920 - 56.25f, 56.25f, 56.25f}, "portrait");
}

struct ScaleCase {
    const char* name;
    glm::vec2 screen;
    CanvasScaleMode mode;
    glm::vec2 reference;
    float match;
    float factor;
    float expected;
};

TEST(CanvasScale, FollowsTheScreenAgainstTheReferenceResolution) {
    // A match of 0 follows the width, 1 the height, and values between blend the two ratios as
    // powers: halfway between 2 and 1 is the square root of 2, not 1.5. A zero reference or a zero
    // factor falls back to a scale of 1.
    const ScaleCase cases[] = {
        {"same size", {1920, 1080}, CanvasScaleMode::ScaleWithScreenSize, {1920, 1080}, 0.3f, 1, 1},
        {"twice as wide, by width",
         {3840, 1080},
         CanvasScaleMode::ScaleWithScreenSize,
         {1920, 1080},
         0.0f,
         1,
         2},
        {"twice as wide, by height",
         {3840, 1080},
         CanvasScaleMode::ScaleWithScreenSize,
         {1920, 1080},
         1.0f,
         1,
         1},
        {"twice as wide, halfway",
         {3840, 1080},
         CanvasScaleMode::ScaleWithScreenSize,
         {1920, 1080},
         0.5f,
         1,
         std::sqrt(2.0f)},
        {"portrait reference",
         {1080, 1920},
         CanvasScaleMode::ScaleWithScreenSize,
         {1080, 1920},
         0.5f,
         1,
         1},
        {"constant", {1280, 720}, CanvasScaleMode::ConstantPixelSize, {1920, 1080}, 0, 2.5f, 2.5f},
        {"zero reference", {1280, 720}, CanvasScaleMode::ScaleWithScreenSize, {0, 0}, 0, 1, 1},
        {"zero factor", {1280, 720}, CanvasScaleMode::ConstantPixelSize, {0, 0}, 0, 0, 1},
    };
    for (const ScaleCase& c : cases)
        EXPECT_NEAR(canvasScaleFor(c.screen, c.mode, c.reference, c.match, c.factor), c.expected,
                    1e-5f)
            << c.name;
}

TEST_F(UiTest, TransformScaleAndRotationTurnTheRectangleAndItsHitArea) {
    SceneObject& canvas = makeCanvas();
    SceneObject& bar = makeElement(canvas, "Bar", {0, 0}, {200, 40});
    bar.addComponent<Image>();
    wakeAll();
    RectTransform& rt = bar.requireComponent<RectTransform>();

    bar.transform().setLocalEulerAngles({0, 0, 90});
    // The 200x40 bar turns about its centre at (960, 540), so it now spans 940 to 980 across and
    // 440 to 640 up.
    expectRect(rt.screenRect(), {940, 440, 40, 200}, "turned a quarter");
    EXPECT_TRUE(ui().isPointerOverUi(at({0, 90}))) << "inside the turned bar";
    EXPECT_FALSE(ui().isPointerOverUi(at({90, 0}))) << "where the bar was before turning";
    auto corners = rt.worldCorners();
    // Corners keep their order while turning: index 0, at (-100, -20) from the pivot, goes to (20,
    // -100), which is (980, 440) on screen.
    EXPECT_NEAR(corners[0].x, 980, 1e-3f) << "the bottom-left corner turned to the bottom-right";
    EXPECT_NEAR(corners[0].y, 440, 1e-3f);

    bar.transform().setLocalEulerAngles({0, 0, 0});
    bar.transform().setLocalScale({2, 0.5f, 1});
    // 200 x 2 = 400 wide and 40 x 0.5 = 20 high, around the same centre.
    expectRect(rt.screenRect(), {760, 530, 400, 20}, "scaled about the pivot");
    bar.transform().setLocalScale({0, 1, 1});
    EXPECT_FALSE(ui().isPointerOverUi(at({0, 0}))) << "a squashed element cannot be hit";
}

TEST_F(UiTest, ObjectWithoutRectTransformPassesItsParentsRectangleOn) {
    SceneObject& canvas = makeCanvas();
    SceneObject& panel = makeElement(canvas, "Panel", {100, 0}, {400, 300});
    // Created without a RectTransform, so Inner's anchors must stretch over the panel instead.
    SceneObject& group = world.createObject("Group", &panel);
    RectTransform& inner =
        makeElement(group, "Inner", {0, 0}, {0, 0}).requireComponent<RectTransform>();
    inner.anchorMin = {0, 0};
    inner.anchorMax = {1, 1};
    wakeAll();
    EXPECT_EQ(inner.screenRect(), panel.requireComponent<RectTransform>().screenRect());
    EXPECT_EQ(inner.screenRect(), (Rect{860, 390, 400, 300}));
}

TEST_F(UiTest, ElementsUnderNoShownCanvasHaveNoPlacement) {
    SceneObject& loose = world.createObject("Loose");
    RectTransform& rt = loose.addComponent<RectTransform>();
    SceneObject& canvas = makeCanvas();
    RectTransform& inside =
        makeElement(canvas, "Inside", {0, 0}, {10, 10}).requireComponent<RectTransform>();
    wakeAll();
    EXPECT_FALSE(rt.placement().has_value());
    // Without a placement screenRect() gives an empty rectangle, so callers that must tell the two
    // apart need placement().
    EXPECT_EQ(rt.screenRect(), Rect{});
    ASSERT_TRUE(inside.placement().has_value());
    canvas.requireComponent<Canvas>().setEnabled(false);
    EXPECT_FALSE(inside.placement().has_value()) << "a disabled canvas shows nothing";
}

TEST_F(UiTest, SetSizeKeepsAnchorsAndGivesTheAskedSize) {
    SceneObject& canvas = makeCanvas();
    RectTransform& rt =
        makeElement(canvas, "Strip", {0, 0}, {0, 0}).requireComponent<RectTransform>();
    rt.anchorMin = {0.25f, 0.5f};
    rt.anchorMax = {0.75f, 0.5f};
    wakeAll();
    // The anchors already span half of 1920, that is 960, so the stored size has to become 300 -
    // 960 = -660 for the rectangle to be 300 wide; storing 300 itself would give 1260.
    rt.setSize({300, 50});
    EXPECT_EQ(rt.rect().size(), glm::vec2(300, 50));
    EXPECT_EQ(rt.anchorMin, glm::vec2(0.25f, 0.5f));
}

}  // namespace
}  // namespace furrow::test
