// The engine services behaviours reach: opening links, the seeded random source, pointer and key
// input edges, and the screen's orientation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "tests/engine/core/core_fixture.h"

namespace furrow::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// ---- links ----

struct UrlCase {
    const char* name;
    // A std::string and not a C string, so that NulInside can carry a zero byte. Its length of 22
    // is the 20 characters of the link, the zero byte and the "x"; without the length, the text
    // would end at 20.
    std::string url;
    bool accepted;
};

class OpenUrlTest : public CoreTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(OpenUrlTest, OnlyWebLinksWithAHostAndNoBlanksOrControlCharactersOpen) {
    const UrlCase& c = GetParam();
    std::vector<std::string> launched;
    // Stands in for the system's own launcher, so no browser opens during the test. It records
    // what it is given and reports success, leaving acceptance to the check on the link alone.
    world.platform().setUrlLauncher([&](const std::string& url) {
        launched.push_back(url);
        return true;
    });

    bool opened = world.platform().openUrl(c.url);

    EXPECT_EQ(opened, c.accepted);
    // The static check and openUrl must agree on each link, so that code which asks beforehand
    // gets the same answer as code which just opens.
    EXPECT_EQ(Platform::isSafeUrl(c.url), c.accepted);
    if (c.accepted) {
        EXPECT_THAT(world.platform().openedUrls(), ElementsAre(c.url));
        EXPECT_THAT(launched, ElementsAre(c.url));
    } else {
        EXPECT_TRUE(world.platform().openedUrls().empty());
        EXPECT_TRUE(launched.empty()) << "a refused link never reaches the system";
        EXPECT_FALSE(logs.lines().empty()) << "a refused link is logged";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, OpenUrlTest,
    ::testing::Values(
        UrlCase{"StoreLink", "https://play.google.com/store/apps/details?id=com.farm.furrow", true},
        UrlCase{"PlainHttp", "http://example.com/privacy", true},
        UrlCase{"Script", "javascript:alert(1)", false},
        UrlCase{"LocalFile", "file:///etc/passwd", false},
        UrlCase{"OtherScheme", "ftp://example.com", false}, UrlCase{"Blank", "http://x y", false},
        UrlCase{"NoHost", "https://", false},
        UrlCase{"NoHostButPath", "https:///etc/passwd", false},
        UrlCase{"LeadingDash", "-https://example.com", false},
        UrlCase{"DashHostLooksLikeAnOption", "https://-n", false},
        UrlCase{"LeadingBlank", " https://example.com", false},
        UrlCase{"NewLine", "https://example.com/\nrm", false},
        UrlCase{"Tab", "https://example.com/\tx", false},
        UrlCase{"Escape", "https://example.com/\x1b[2J", false},
        UrlCase{"Delete", "https://example.com/\x7f", false},
        UrlCase{"NulInside", std::string("https://example.com/\0x", 22), false},
        UrlCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenUrl, AcceptedLinksAreRecordedInOrder) {
    World world;
    world.platform().openUrl("https://a.example");
    // Refused, so it must leave no trace in the list: the links before and after it end up side by
    // side.
    world.platform().openUrl("file:///x");
    world.platform().openUrl("http://b.example");
    EXPECT_THAT(world.platform().openedUrls(),
                ElementsAre("https://a.example", "http://b.example"));
}

// ---- random ----

TEST(RandomTest, TheSameSeedGivesTheSameDraws) {
    Random a(42), b(42), c(43);
    bool differs = false;
    // `a` and `b` make the same calls in the same order, which is what equal sequences depend on.
    // `c` has another seed, and a single differing draw in 200 is enough.
    for (int i = 0; i < 200; ++i) {
        int x = a.range(0, 1000);
        EXPECT_EQ(x, b.range(0, 1000));
        EXPECT_EQ(a.rangeFloat(-1.0f, 1.0f), b.rangeFloat(-1.0f, 1.0f));
        differs |= x != c.range(0, 1000);
    }
    EXPECT_TRUE(differs) << "another seed gives other draws";

    // By now `a` has made 400 draws. Reseeding must drop all of that state, so that its next value
    // equals the first one of a fresh generator.
    a.reseed(42);
    Random fresh(42);
    EXPECT_EQ(a.next(), fresh.next()) << "reseeding starts the sequence again";
}

TEST(RandomTest, DrawsAreTheSameOnEveryMachine) {
    // Seeded levels and daily rewards depend on these exact numbers; a change of generator or of
    // the mapping to a range shows here.
    Random r(7);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(r.range(0, 100));
    EXPECT_THAT(draws, ElementsAre(94, 74, 38, 64, 64, 21, 16, 96));
}

TEST(RandomTest, RangeStaysInsideItsBoundsAndReachesEveryValue) {
    Random r(2024);
    std::set<int> seen;
    // 49 values over 20000 draws come to about 408 each, so a value that is never seen points to
    // the mapping and not to chance. The fixed seed makes each run the same.
    for (int i = 0; i < 20000; ++i) {
        int x = r.range(0, 49);
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 49) << "the upper bound is exclusive";
        seen.insert(x);
    }
    EXPECT_EQ(seen.size(), 49u);

    for (int i = 0; i < 1000; ++i) {
        int x = r.range(-3, 3);
        ASSERT_GE(x, -3);
        ASSERT_LT(x, 3);
        float f = r.rangeFloat(2.0f, 5.0f);
        ASSERT_GE(f, 2.0f);
        // Inclusive, unlike the integer range above: a float draw may come out equal to its upper
        // bound.
        ASSERT_LE(f, 5.0f);
        float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    EXPECT_EQ(r.range(5, 5), 5) << "an empty range gives its minimum";
    // Bounds in the wrong order count as an empty range too, and give the first argument.
    EXPECT_EQ(r.range(5, 3), 5);
    EXPECT_EQ(r.range(INT_MIN, INT_MIN + 1), INT_MIN);
    // The span here is 4294967295, too large for an int, so working it out with signed subtraction
    // would overflow. The draw must still respect the exclusive upper bound.
    int wide = r.range(INT_MIN, INT_MAX);
    EXPECT_LT(wide, INT_MAX);
}

// ---- input ----

TEST(InputTest, PointerPressAndReleaseLastOneFrame) {
    struct Frame {
        bool held;
        bool pressed, released;
    };
    Input input;
    // Pressed and released follow from comparing `held` with the frame before: false to true is a
    // press, true to false a release. The last two rows show a press released in the very next
    // frame.
    const Frame frames[] = {{false, false, false}, {true, true, false},   {true, false, false},
                            {false, false, true},  {false, false, false}, {true, true, false},
                            {false, false, true}};
    int n = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE("frame " + std::to_string(n++));
        // Opens the frame before the new state is set, so that the state of the last frame is
        // there to compare with. `n` has already gone up in the trace above, so the first position
        // is 10.
        input.beginFrame();
        input.setPointer({10.0f * n, 20.0f}, f.held);
        EXPECT_EQ(input.pointerHeld(), f.held);
        EXPECT_EQ(input.pointerPressedThisFrame(), f.pressed);
        EXPECT_EQ(input.pointerReleasedThisFrame(), f.released);
        EXPECT_EQ(input.pointerPosition(), glm::vec2(10.0f * n, 20.0f));
    }
}

TEST(InputTest, KeyPressesLastOneFrameAndAxesStayInRange) {
    Input input;
    input.beginFrame();
    input.setKey("Space", true);
    EXPECT_TRUE(input.keyHeld("Space"));
    EXPECT_TRUE(input.keyPressedThisFrame("Space"));
    input.beginFrame();
    // Still down in the second frame: the key counts as held, but no longer as newly pressed.
    input.setKey("Space", true);
    EXPECT_TRUE(input.keyHeld("Space"));
    EXPECT_FALSE(input.keyPressedThisFrame("Space"));
    input.beginFrame();
    input.setKey("Space", false);
    EXPECT_FALSE(input.keyHeld("Space"));

    // Out of range on purpose: 3.0 is cut to 1.0, while -0.25 below passes unchanged. An axis that
    // was never set reads as 0.
    input.setAxis("Horizontal", 3.0f);
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 1.0f);
    input.setAxis("Horizontal", -0.25f);
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), -0.25f);
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 0.0f);
}

TEST(InputTest, ATouchPastTheCountThrowsInsteadOfReadingGarbage) {
    Input input;
    // One touch makes 0 the sole valid index. Both 1, just past the end, and -1 must throw and not
    // reach outside the list.
    input.setTouches({Touch{1, TouchPhase::Began, {5.0f, 5.0f}, {}}});
    EXPECT_EQ(input.touch(0).fingerId, 1);
    EXPECT_THROW(input.touch(1), std::out_of_range);
    EXPECT_THROW(input.touch(-1), std::out_of_range);
}

// ---- screen ----

TEST(ScreenTest, TurningTheScreenSwapsWidthAndHeight) {
    Screen screen;
    // The size is given as it is in landscape, whatever way the screen is turned. Portrait swaps
    // the two numbers, and turning back must restore them exactly.
    screen.setLandscapeSize(1920, 1080);
    EXPECT_EQ(screen.width(), 1920);
    EXPECT_EQ(screen.height(), 1080);
    screen.setOrientation(Orientation::Portrait);
    EXPECT_EQ(screen.width(), 1080);
    EXPECT_EQ(screen.height(), 1920);
    screen.setOrientation(Orientation::Landscape);
    EXPECT_EQ(screen.width(), 1920);
    EXPECT_EQ(screen.height(), 1080);
}

}  // namespace
}  // namespace furrow::test
