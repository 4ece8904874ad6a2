// Text labels: layout gives one quad per visible glyph inside the label's rectangle, aligned and
// wrapped as set; the mesh is those quads as triangles until a mesh modifier on the object
// replaces them; fonts that cannot be read fall back to the default, and broken files are refused.
#include "engine/ui/text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/ui/font.h"
#include "tests/engine/ui/ui_fixture.h"

namespace furrow::test {
namespace {

// Bends the label's baseline onto a circle, as a caption on an arc does, and counts its calls.
class ArcCaption : public Behaviour, public MeshModifier {
public:
    float radius = 100.0f;
    int calls = 0;
    // The angle comes down to -x / radius. A vertex at x = 0 stays where it is. With radius 100,
    // one at x = 157.08 turns a quarter circle to the right and lands at (100 + y, -100). The
    // circle's centre is at (0, -radius), and y becomes the distance outside the circle. Vertices
    // are changed in place, so their count, colours and texture coordinates are kept.
    void modifyMesh(std::vector<UiVertex>& triangles) override {
        ++calls;
        float circumference = 6.2831855f * radius;
        for (UiVertex& v : triangles) {
            float angle = -(v.position.x / circumference) * 6.2831855f;
            glm::vec2 out(-std::sin(angle), std::cos(angle));
            glm::vec2 p = out * (radius + v.position.y) - glm::vec2(0, radius);
            v.position = {p.x, p.y, v.position.z};
        }
    }
};

// Keeps only the first triangle of every glyph.
class HalfGlyphs : public Behaviour, public MeshModifier {
public:
    // Set by a test to make the next rebuild throw.
    bool fail = false;
    void modifyMesh(std::vector<UiVertex>& triangles) override {
        // Thrown before the vertices are touched, as a modifier that cannot find its parts would
        // do.
        if (fail) throw SceneError(errc::kMissingChild, "no child 3");
        std::vector<UiVertex> kept;
        // Glyphs come as six vertices each. The bound i + 5 < size takes whole groups only, so the
        // copy of three never reads past the end.
        for (std::size_t i = 0; i + 5 < triangles.size(); i += 6)
            kept.insert(kept.end(), triangles.begin() + long(i), triangles.begin() + long(i) + 3);
        triangles = std::move(kept);
    }
};

class TextTest : public UiTest {
protected:
    // Creates the canvas on first use and leaves the label unwoken, so tests can set fields or add
    // modifiers before wakeAll(). The element is centred on the canvas centre.
    Text& makeLabel(const std::string& text, glm::vec2 size = {400, 100}, int fontSize = 20) {
        if (!canvas_) canvas_ = &makeCanvas();
        Text& t = makeElement(*canvas_, "Label", {0, 0}, size).addComponent<Text>();
        t.text = text;
        t.fontSize = fontSize;
        return t;
    }
    // Takes the lower bound of each axis separately, so the result is a corner of the box around
    // all the glyphs and need not belong to any one of them. A layout with no glyphs gives the
    // starting value 1e9 back.
    static glm::vec2 minOf(const TextLayout& l) {
        glm::vec2 lo(1e9f);
        for (const GlyphQuad& q : l.glyphs) lo = glm::min(lo, q.min);
        return lo;
    }
    static glm::vec2 maxOf(const TextLayout& l) {
        glm::vec2 hi(-1e9f);
        for (const GlyphQuad& q : l.glyphs) hi = glm::max(hi, q.max);
        return hi;
    }
    // Null until the first makeLabel() call; a test that uses it directly has to make a label
    // first.
    SceneObject* canvas_ = nullptr;
};

TEST_F(TextTest, EveryVisibleGlyphGetsAQuadInReadingOrder) {
    Text& t = makeLabel("Hi there");
    wakeAll();
    const TextLayout& l = t.layout();
    // Eight characters, one of them a space, leave seven quads. The space has no entry of its own,
    // so index 2 below is already the 't'.
    ASSERT_EQ(l.glyphs.size(), 7u) << "the space draws nothing";
    EXPECT_EQ(l.lineCount, 1);
    for (std::size_t i = 1; i < l.glyphs.size(); ++i)
        EXPECT_GT(l.glyphs[i].min.x, l.glyphs[i - 1].min.x);
    EXPECT_EQ(l.glyphs[2].codepoint, U't');
    EXPECT_GT(l.glyphs[2].min.x - l.glyphs[1].max.x, 4.0f) << "a gap where the space is";
    // 'H' stands on the baseline: its box is about the cap height of a 20-unit font.
    float capHeight = l.glyphs[0].max.y - l.glyphs[0].min.y;
    // 20 * 0.73 = 14.6 units, with one unit allowed either way.
    EXPECT_NEAR(capHeight, 20 * 0.73f, 1.0f);

    const std::vector<UiVertex>& mesh = t.mesh();
    // Seven quads at two triangles each make 42 vertices.
    ASSERT_EQ(mesh.size(), 42u);
    // Fixes the order of corners that code working on the triangles can count on: the first vertex
    // of a glyph is its minimum corner and the third is its maximum, with texture coordinate (1,
    // 1).
    EXPECT_EQ(mesh[0].position, glm::vec3(l.glyphs[0].min, 0.0f));
    EXPECT_EQ(mesh[2].position, glm::vec3(l.glyphs[0].max, 0.0f));
    EXPECT_EQ(mesh[2].uv, glm::vec2(1, 1));
    EXPECT_EQ(mesh[0].glyph, l.glyphs[0].glyph);
    EXPECT_EQ(mesh[0].color, t.color);
}

struct AlignCase {
    TextAnchor anchor;
    int column;  // 0 left, 1 centre, 2 right
    int row;     // 0 top, 1 middle, 2 bottom
};

TEST_F(TextTest, AlignmentPlacesTheLinesInTheRectangle) {
    Text& t = makeLabel("Wheat", {400, 200}, 40);
    wakeAll();
    const float kBearing = 6.0f;  // side bearings of the first and last glyph
    // The nine anchors are numbered row by row from the top left, so the remainder gives the
    // column and the quotient the row. Anchor 5, for example, is column 2 and row 1: right and
    // middle.
    for (int a = 0; a < 9; ++a) {
        AlignCase c{static_cast<TextAnchor>(a), a % 3, a / 3};
        t.alignment = c.anchor;
        // The new alignment shows in the very next layout() call, with no frame run in between.
        const TextLayout& l = t.layout();
        glm::vec2 lo = minOf(l), hi = maxOf(l);
        float width = l.lineWidths.at(0);
        // Coordinates start at the rectangle's centre, so the 400-unit width runs from -200 to
        // 200. Centred text starts half its width to the left of zero, and right-aligned text its
        // full width before 200.
        float left = c.column == 0 ? -200.0f : c.column == 1 ? -width / 2 : 200.0f - width;
        EXPECT_NEAR(lo.x, left, kBearing) << "anchor " << a;
        EXPECT_LE(hi.x, left + width + kBearing) << "anchor " << a;
        // The top edge of the single line: at the rectangle's top, half a line above the middle,
        // or one line height above the bottom.
        float top = c.row == 0 ? 100.0f : c.row == 1 ? l.lineHeight / 2 : -100.0f + l.lineHeight;
        EXPECT_LE(hi.y, top) << "anchor " << a;
        // The ink begins a little below the top of its line, so it is only held to the upper 40
        // percent of the line height.
        EXPECT_GT(hi.y, top - l.lineHeight * 0.4f) << "anchor " << a;
    }
}

TEST_F(TextTest, LongTextWrapsAtSpacesToTheWidth) {
    Text& t = makeLabel("haul the trailer to the barn before dark", {200, 300});
    wakeAll();
    const TextLayout& wrapped = t.layout();
    EXPECT_GE(wrapped.lineCount, 3);
    for (float w : wrapped.lineWidths) EXPECT_LE(w, 200.0f);
    // The eight words have 33 letters between them, and spaces get no quad whether or not a line
    // breaks there.
    EXPECT_EQ(wrapped.glyphs.size(), 33u) << "wrapping drops no letters";
    int lastLine = wrapped.glyphs.back().line;
    // Glyphs carry a line index counted from zero.
    EXPECT_EQ(lastLine, wrapped.lineCount - 1);

    t.horizontalOverflow = HorizontalWrap::Overflow;
    EXPECT_EQ(t.layout().lineCount, 1);
    // The preferred width is the width without wrapping, so it matches the one long line.
    EXPECT_NEAR(t.layout().lineWidths[0], t.preferredWidth(), 1e-3f);

    // Horizontal overflow is still on, so width cannot break these lines and the three come from
    // the newlines alone.
    t.text = "one\ntwo\nthree";
    EXPECT_EQ(t.layout().lineCount, 3) << "newlines break lines";
    t.verticalOverflow = VerticalWrap::Truncate;
    // Room for two and a half lines: the third would only fit in part, so truncation drops it
    // entirely.
    t.object().requireComponent<RectTransform>().sizeDelta = {200, t.layout().lineHeight * 2.5f};
    EXPECT_EQ(t.layout().lineCount, 2) << "only whole lines that fit";
}

TEST_F(TextTest, AWordLongerThanTheLineIsBrokenInside) {
    Text& t = makeLabel("tractortractortractor", {60, 300});
    wakeAll();
    EXPECT_GE(t.layout().lineCount, 3);
    // Three times seven letters with no space to break at, and not one is lost or replaced by a
    // hyphen.
    EXPECT_EQ(t.layout().glyphs.size(), 21u);
}

TEST_F(TextTest, SizesScaleWithTheFontSize) {
    Text& t = makeLabel("Coins 170", {1000, 200}, 14);
    wakeAll();
    float small = t.preferredWidth();
    t.fontSize = 28;
    // The box is wide enough that wrapping plays no part; doubling the size must double the width
    // to within one percent.
    EXPECT_NEAR(t.preferredWidth(), 2 * small, 0.01f * small);
    EXPECT_NEAR(t.preferredHeight(), 2 * 14 * 1.164f, 0.5f) << "DejaVu's line height";
}

TEST_F(TextTest, ChangesToTextColourOrRectangleRebuildTheMesh) {
    Text& t = makeLabel("50");
    wakeAll();
    // Six vertices for each glyph: 12 for "50" and 18 for "170".
    EXPECT_EQ(t.mesh().size(), 12u);
    t.text = "170";
    EXPECT_EQ(t.mesh().size(), 18u);
    t.color = {1, 0, 0, 1};
    EXPECT_EQ(t.mesh()[0].color, glm::vec4(1, 0, 0, 1));
    float before = t.mesh()[0].position.x;
    t.alignment = TextAnchor::UpperRight;
    EXPECT_GT(t.mesh()[0].position.x, before);
    RectTransform& rt = t.object().requireComponent<RectTransform>();
    float right = maxOf(t.layout()).x;
    // Written straight into the field with no setter called, so the label has to notice the new
    // rectangle by itself. It grows about its centre, and right-aligned text follows the right
    // edge.
    rt.sizeDelta.x += 100;
    EXPECT_NEAR(maxOf(t.layout()).x, right + 50, 1e-3f) << "the rectangle grew 50 each side";
}

TEST_F(TextTest, AMeshModifierReplacesTheLaidOutTriangles) {
    Text& t = makeLabel("LEVEL 12", {600, 100}, 40);
    t.alignment = TextAnchor::MiddleCenter;
    ArcCaption& arc = t.object().addComponent<ArcCaption>();
    wakeAll();
    // Built from the layout, which the modifier does not alter, so it serves as the unbent
    // reference.
    std::vector<UiVertex> flat = glyphTriangles(t.layout(), t.drawColor());
    const std::vector<UiVertex>& bent = t.mesh();
    ASSERT_EQ(bent.size(), flat.size());
    // Waking and the first mesh() call together run the modifier once, and asking again in the
    // same frame gives back the mesh already built.
    EXPECT_EQ(arc.calls, 1);
    t.mesh();
    EXPECT_EQ(arc.calls, 1) << "built once a frame";
    // Every vertex lies at its height above the baseline from the circle's centre.
    for (std::size_t i = 0; i < bent.size(); ++i) {
        // Adding the radius to y moves the origin to the circle's centre, so the length can be
        // compared directly with the radius plus the flat height.
        glm::vec2 p(bent[i].position.x, bent[i].position.y + arc.radius);
        EXPECT_NEAR(glm::length(p), arc.radius + flat[i].position.y, 1e-2f);
        EXPECT_EQ(bent[i].uv, flat[i].uv) << "texture coordinates stay";
    }

    // Disabling the modifier is enough to get the flat mesh at the next call; the label does not
    // have to be marked dirty by hand.
    arc.setEnabled(false);
    EXPECT_EQ(t.mesh().size(), flat.size());
    EXPECT_EQ(t.mesh()[0].position, flat[0].position) << "disabled modifiers change nothing";
}

TEST_F(TextTest, AModifierMayChangeTheVertexCountAndAFailingOneIsSkipped) {
    Text& t = makeLabel("farm");
    HalfGlyphs& half = t.object().addComponent<HalfGlyphs>();
    wakeAll();
    // Four letters give 24 vertices, of which the modifier keeps three in every six.
    EXPECT_EQ(t.mesh().size(), 12u);
    half.fail = true;
    // The flag belongs to the modifier, so the label is told to rebuild; otherwise the 12-vertex
    // mesh from above could simply be returned again.
    t.setVerticesDirty();
    EXPECT_EQ(t.mesh().size(), 24u) << "the laid-out mesh stands when the modifier throws";
    // The exception does not leave mesh(); its code is recorded among the world's errors.
    EXPECT_EQ(errorCodes(), std::vector<std::string>{errc::kMissingChild});
}

TEST_F(TextTest, AFontThatCannotBeReadFallsBackToTheDefaultOnce) {
    Text& t = makeLabel("Go");
    // Both labels ask for the same unreadable path. Each falls back and still draws its two
    // letters, but the path is reported once, not once for each label.
    t.font.path = "fonts/missing.ttf";
    Text& other = makeElement(*canvas_, "Other", {0, 0}, {100, 100}).addComponent<Text>();
    other.font.path = "fonts/missing.ttf";
    other.text = "Go";
    wakeAll();
    EXPECT_EQ(t.layout().glyphs.size(), 2u);
    EXPECT_EQ(other.layout().glyphs.size(), 2u);
    EXPECT_EQ(t.resolvedFont()->path(), defaultFontPath());
    EXPECT_EQ(errorCodes(), std::vector<std::string>{ui_errc::kFontMissing});
}

TEST(FontLoad, BrokenFilesAreRefusedWithTheirName) {
    std::string dir = ::testing::TempDir();
    std::ifstream real(defaultFontPath(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    // Makes sure the real font was read; if it had not been, the truncated case would be no
    // different from the empty one.
    ASSERT_GT(bytes.size(), 1000u);
    struct Broken {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty.ttf", ""},
        {"text.ttf", "this is not a font at all, only words"},
        {"truncated.ttf", bytes.substr(0, 600)},
    };
    for (const Broken& b : cases) {
        std::string path = dir + "/" + b.name;
        // The temporary stream closes here, so the content is on disk before load() opens the
        // file.
        std::ofstream(path, std::ios::binary) << b.content;
        std::string error;
        EXPECT_EQ(Font::load(path, &error), nullptr) << b.name;
        // A refusal has to name the file as well as return null.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        std::remove(path.c_str());
    }
    std::string error;
    EXPECT_EQ(Font::load(dir + "/absent.ttf", &error), nullptr);
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
    // The real font loads through the same call, which shows the refusals above come from the
    // files and not from a loader that turns everything away.
    EXPECT_NE(Font::load(defaultFontPath(), &error), nullptr);
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
    EXPECT_EQ(decodeUtf8("ok"), U"ok");
    EXPECT_EQ(decodeUtf8("caf\xC3\xA9"), U"caf\u00E9");
    EXPECT_EQ(decodeUtf8("\xF0\x9F\x9A\x9C"), U"\U0001F69C");
    // C3 announces one more byte and the string ends, so the incomplete sequence becomes a single
    // replacement.
    EXPECT_EQ(decodeUtf8("a\xC3"), U"a\uFFFD") << "cut short";
    // These two bytes would spell '/' (U+002F), which fits in one byte. The longer spelling is
    // refused, with one replacement for each byte.
    EXPECT_EQ(decodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD") << "overlong";
    // Decoded plainly this would be U+D800, which is not valid in UTF-8; all three bytes are
    // replaced one by one.
    EXPECT_EQ(decodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD") << "a surrogate";
    // FF cannot begin a sequence, so it alone is replaced and decoding goes on with the next byte.
    EXPECT_EQ(decodeUtf8("\xFFz"), U"\uFFFDz");
}

}  // namespace
}  // namespace furrow::test
