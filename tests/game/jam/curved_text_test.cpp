// The arc-shaped caption: the circumference it bends on, where each glyph vertex goes, and the
// label's width kept to the arc each frame (with a radius or scale of zero made small instead).
#include "game/jam/curved_text.h"

#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/game/game_test_kit.h"

namespace furrow::test {
namespace {

// Every test gets a 300 by 80 caption that is already awake, while the fixture itself runs no
// frame. A test can therefore set the component's fields and call its methods directly, or run
// frames to see what it does on its own.
class CurvedTextTest : public GameTestKit {
protected:
    CurvedTextTest() {
        SceneObject& canvas = world().createObject("Canvas");
        canvas.addComponent<RectTransform>();
        canvas.addComponent<Canvas>();
        SceneObject& caption = world().createObject("Caption", &canvas);
        rect = &caption.addComponent<RectTransform>();
        rect->sizeDelta = {300, 80};
        label = &caption.addComponent<Text>();
        label->text = "Level No:  7";
        curved = &caption.addComponent<CurvedText>();
        world().wake(canvas);
    }

    // Borrowed pointers: the objects belong to the kit's world.
    RectTransform* rect = nullptr;
    Text* label = nullptr;
    CurvedText* curved = nullptr;
};

TEST_F(CurvedTextTest, TheCircumferenceFollowsRadiusAndScale) {
    // The default radius 0.5 and scale 100 give about 314.16. Radius 2 then gives about 1256.64,
    // and scale 10 about 125.66. No frame runs in between, so each result must come from the
    // current fields.
    EXPECT_EQ(curved->circumference(), 6.2831855f * 0.5f * 100.0f);
    curved->radius = 2.0f;
    EXPECT_EQ(curved->circumference(), 6.2831855f * 2.0f * 100.0f);
    curved->scaleFactor = 10.0f;
    EXPECT_EQ(curved->circumference(), 6.2831855f * 2.0f * 10.0f);
}

struct BendCase {
    const char* name;
    friend void PrintTo(const BendCase& c, std::ostream* os) { *os << c.name; }
    float turns;  // x as a fraction of the circumference
    float y;
    glm::vec2 expected;
};

class CurvedTextBendTest : public CurvedTextTest, public ::testing::WithParamInterface<BendCase> {};

TEST_P(CurvedTextBendTest, EachVertexGoesOntoTheCircleBelowTheOriginKeepingItsHeight) {
    curved->radius = 1.0f;  // 100 canvas units with the scale factor
    std::vector<UiVertex> mesh(1);
    // The circle's centre lies one radius below the origin, at (0, -100). A quarter turn is x =
    // 157.08, which lands at (100, -100). With y = 10 the vertex sits 110 from the centre, so a
    // quarter turn left lands at (-110, -100). The starting z of 3 shows that bending flattens the
    // vertex to 0.
    mesh[0].position = {GetParam().turns * curved->circumference(), GetParam().y, 3.0f};
    mesh[0].uv = {0.25f, 0.75f};
    mesh[0].glyph = 42;
    curved->modifyMesh(mesh);
    EXPECT_NEAR(mesh[0].position.x, GetParam().expected.x, 1e-3f);
    EXPECT_NEAR(mesh[0].position.y, GetParam().expected.y, 1e-3f);
    EXPECT_EQ(mesh[0].position.z, 0.0f);
    EXPECT_EQ(mesh[0].uv, glm::vec2(0.25f, 0.75f));
    EXPECT_EQ(mesh[0].glyph, 42);
}

INSTANTIATE_TEST_SUITE_P(
    Vertices, CurvedTextBendTest,
    ::testing::Values(BendCase{"TheOriginStays", 0.0f, 0.0f, {0, 0}},
                      BendCase{"AQuarterRightRunsClockwiseDown", 0.25f, 0.0f, {100, -100}},
                      BendCase{"AQuarterLeftKeepsItsHeightOutward", -0.25f, 10.0f, {-110, -100}},
                      BendCase{"HalfWayRoundIsTheBottom", 0.5f, 0.0f, {0, -200}},
                      BendCase{"AboveTheBaselineStaysAbove", 0.0f, 20.0f, {0, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurvedTextTest, TheLabelIsAsWideAsItsArcEachFrameAndKeepsItsHeight) {
    curved->radius = 9.0f;
    curved->wrapAngle = 30.0f;
    frames(1);
    // 30 of 360 degrees on a circle of radius 900 is about 471.24 units, replacing the fixture's
    // width of 300.
    EXPECT_NEAR(rect->rect().width, 6.2831855f * 900.0f * 30.0f / 360.0f, 1e-2f);
    EXPECT_EQ(rect->rect().height, 80.0f);
    EXPECT_FALSE(label->mesh().empty());
}

TEST_F(CurvedTextTest, AZeroRadiusOrScaleBecomesSmallAndTheMeshStaysFinite) {
    curved->radius = 0.0f;
    curved->scaleFactor = -5.0f;
    std::vector<UiVertex> mesh(1);
    mesh[0].position = {12.0f, 3.0f, 0.0f};
    curved->modifyMesh(mesh);
    // No frame has run yet, so the mesh call itself must cope with a circumference of zero. The
    // fields are raised to 0.001 only by the frame that follows.
    EXPECT_EQ(mesh[0].position, glm::vec3(12.0f, 3.0f, 0.0f)) << "left straight, no NaN";
    frames(1);
    EXPECT_EQ(curved->radius, 0.001f);
    EXPECT_EQ(curved->scaleFactor, 0.001f);
    for (const UiVertex& v : label->mesh()) {
        EXPECT_TRUE(std::isfinite(v.position.x));
        EXPECT_TRUE(std::isfinite(v.position.y));
    }
}

}  // namespace
}  // namespace furrow::test
