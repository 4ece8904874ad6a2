// The cross-promotion rotators: one image at a time in cyclic order, each for `nos` seconds; the
// class-wide position shared by rotators of one class, kept across deactivation and scene loads;
// an empty image list and missing dissolve effects handled without a crash.
#include <gmock/gmock.h>

#include <map>

#include "game/ads/crosspromo.h"
#include "game/ads/imgdissolve.h"
#include "game/ads/promo_rotation.h"
#include "promo_fixture.h"
#include "services/effects/ui_dissolve.h"

namespace furrow::test {
namespace {

using ::testing::Contains;
using ::testing::Field;
using ::testing::Not;

// The image a rotator shows after the one at `shown` in a list of `count` images.
int after(int shown, int count) {
    // In a list of three, 0 gives 1 and 2 wraps to 0. A position at or past the end also gives 0,
    // which matters when a longer list of the same class left the shared position at 3.
    return shown + 1 >= count ? 0 : shown + 1;
}

template <class R>
class RotatorTest : public PromoWorld {
protected:
    // /Promo (inactive, the rotator) with `images` children, each with a dissolve effect; an
    // imgdissolve lists the first `dissolvers` of them (all when -1).
    R& makeRotator(int images, int dissolvers = -1, SceneObject* parent = nullptr) {
        SceneObject& root = world().createObject("Promo", parent);
        // Made inactive before the rotator is added, so waking it shows nothing yet and a test can
        // read the shared position before its own rotator advances it.
        root.setActive(false);
        R& r = root.template addComponent<R>();
        r.nos = 2.0f;
        for (int i = 0; i < images; ++i) {
            SceneObject& image = world().createObject("Image" + std::to_string(i), &root);
            auto& dissolve = image.addComponent<UiDissolve>();
            r.crosspromo.push_back(image.handle());
            // The branch is discarded when R is Crosspromo, so that class needs no getDissolver.
            // With fewer dissolvers than images, the list is simply shorter; the images keep their
            // own UiDissolve.
            if constexpr (std::is_same_v<R, imgdissolve>)
                if (dissolvers < 0 || i < dissolvers) r.getDissolver.emplace_back(&dissolve);
        }
        world().wake(root);
        return r;
    }
    // The index of the one image on show, or -1 when none or several are.
    static int shown(const R& r) {
        int at = -1;
        for (std::size_t i = 0; i < r.crosspromo.size(); ++i) {
            if (!r.crosspromo[i]->activeSelf()) continue;
            // A second active image gives -2, while no active image leaves -1. Neither is a valid
            // index, so both fail a comparison with an expected image.
            if (at >= 0) return -2;
            at = static_cast<int>(i);
        }
        return at;
    }
};

using RotatorTypes = ::testing::Types<Crosspromo, imgdissolve>;
// Each TYPED_TEST below runs once for each of the two classes, against that class's own position.
TYPED_TEST_SUITE(RotatorTest, RotatorTypes);

TYPED_TEST(RotatorTest, ShowsOneImageAtATimeInCyclicOrderEachForNosSeconds) {
    TypeParam& r = this->makeRotator(3);
    // The position belongs to the class and not to this rotator, so the first image is worked out
    // from the current position instead of being taken as 0.
    int expected = after(TypeParam::shownIndex(), 3);
    r.object().setActive(true);
    // Seven steps through three images pass the wrap to the first image twice, whatever the
    // starting index.
    for (int step = 0; step < 7; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(this->shown(r), expected);
        EXPECT_EQ(TypeParam::shownIndex(), expected);
        // Fifteen frames of 0.125 s, one short of the 2 s in nos; the single frame below completes
        // it.
        this->seconds(1.875);
        EXPECT_EQ(this->shown(r), expected) << "changed before nos seconds";
        this->seconds(0.125);
        expected = after(expected, 3);
    }
}

TYPED_TEST(RotatorTest, ShowingTheRotatorAgainGoesOnAfterTheLastImageShown) {
    TypeParam& r = this->makeRotator(3);
    r.object().setActive(true);
    this->seconds(2.0);
    int last = TypeParam::shownIndex();
    r.object().setActive(false);
    // Ten seconds would be five changes. Five is not a multiple of three, so a rotator that went
    // on counting could not end on the same index by chance.
    this->seconds(10.0);
    EXPECT_EQ(TypeParam::shownIndex(), last) << "a hidden rotator went on counting";
    r.object().setActive(true);
    EXPECT_EQ(this->shown(r), after(last, 3));
}

TYPED_TEST(RotatorTest, TwoRotatorsOfOneClassShareOnePosition) {
    TypeParam& first = this->makeRotator(3);
    TypeParam& second = this->makeRotator(3);
    int start = TypeParam::shownIndex();
    first.object().setActive(true);
    second.object().setActive(true);
    // From a start of 0, the first rotator takes 1 and the second takes 2. After 2 s each advances
    // the shared position once more, through 0 to 1, which is four steps from the start.
    EXPECT_EQ(this->shown(first), after(start, 3));
    EXPECT_EQ(this->shown(second), after(after(start, 3), 3));
    this->seconds(2.0);
    EXPECT_EQ(TypeParam::shownIndex(), after(after(after(after(start, 3), 3), 3), 3));
}

using PlainRotatorTest = RotatorTest<Crosspromo>;

TEST_F(PlainRotatorTest, EachClassKeepsItsOwnPosition) {
    int dissolveAt = imgdissolve::shownIndex();
    int start = Crosspromo::shownIndex();
    // Four images here, so this test can leave the Crosspromo position at 3, beyond the lists of
    // three used elsewhere.
    makeRotator(4).object().setActive(true);
    EXPECT_EQ(Crosspromo::shownIndex(), after(start, 4));
    EXPECT_EQ(imgdissolve::shownIndex(), dissolveAt);
}

// Two scenes, built in code: "Menu" holds a rotator of three images, "Field" holds none.
class RotatorSceneLoadTest : public GameTestKit {
protected:
    RotatorSceneLoadTest()
        : GameTestKit({.frameSeconds = 0.1,
                       .scenes = {{"Menu", buildMenu}, {"Field", nullptr}},
                       .tags = {}}) {}

    static void buildMenu(World& w) {
        // The root stays active here, unlike in makeRotator, so loading the scene is enough to
        // start the rotator.
        SceneObject& root = w.createObject("Promo");
        auto& r = root.addComponent<Crosspromo>();
        for (int i = 0; i < 3; ++i)
            r.crosspromo.push_back(w.createObject("Image" + std::to_string(i), &root).handle());
    }
};

TEST_F(RotatorSceneLoadTest, ComingBackToTheSceneGoesOnAfterTheLastImageShown) {
    startScene("Menu");
    frames(1);
    int last = Crosspromo::shownIndex();
    world().scenes().loadScene("Field");
    frames(1);
    // With the old rotator gone, the index seen after the return can only come from the position
    // kept by the class.
    ASSERT_EQ(world().find("Promo"), nullptr);
    world().scenes().loadScene("Menu");
    frames(1);
    SceneObject* promo = world().find("Promo");
    ASSERT_NE(promo, nullptr);
    int expected = after(last, 3);
    EXPECT_EQ(Crosspromo::shownIndex(), expected);
    EXPECT_TRUE(promo->child(expected).activeSelf());
}

TYPED_TEST(RotatorTest, AnEmptyImageListLeavesTheRotatorIdleAndIsReported) {
    TypeParam& r = this->makeRotator(0);
    int before = TypeParam::shownIndex();
    EXPECT_THAT(this->needsOf(r), Contains(Field(&NeedIssue::field, "crosspromo")));
    r.object().setActive(true);
    // Long enough for five changes at 2 s each, yet the position must not move. The expected error
    // is the rotator's own kNoImages, with no kMissingEntry beside it.
    this->seconds(10.0);
    EXPECT_EQ(TypeParam::shownIndex(), before);
    EXPECT_THAT(this->errorCodes(), Contains(promo_errc::kNoImages));
    EXPECT_THAT(this->errorCodes(), Not(Contains(errc::kMissingEntry)));
}

using DissolveTest = RotatorTest<imgdissolve>;

TEST_F(DissolveTest, EachImageDissolvesInFromTheStartAsItIsShown) {
    imgdissolve& r = makeRotator(3);
    for (int step = 0; step < 4; ++step) {
        // The first image appears on activation, and each later one after a further nos seconds.
        if (step == 0)
            r.object().setActive(true);
        else
            seconds(2.0);
        int at = shown(r);
        // Stops on -1 or -2 before the value is cast to an unsigned index.
        ASSERT_GE(at, 0);
        const UiDissolve& d = *r.getDissolver[static_cast<std::size_t>(at)].get();
        EXPECT_TRUE(d.isPlaying());
        // Read in the same frame as the change, so the effect is playing but has not yet moved
        // from 0.
        EXPECT_FLOAT_EQ(d.amount(), 0.0f);
    }
}

TEST_F(DissolveTest, FewerDissolveEffectsThanImagesStillShowsEveryImage) {
    // Only the first image has an entry in getDissolver; the other two must be shown without one.
    imgdissolve& r = makeRotator(3, 1);
    EXPECT_THAT(needsOf(r), Contains(Field(&NeedIssue::field, "getDissolver")));
    r.object().setActive(true);
    std::map<int, int> seen;
    for (int step = 0; step < 6; ++step) {
        ++seen[shown(r)];
        seconds(2.0);
    }
    // Six turns over three images show each one twice, whichever comes first. A turn with no image
    // or several would add a key of -1 or -2 and break the equality.
    EXPECT_EQ(seen, (std::map<int, int>{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_THAT(errorCodes(), Contains(promo_errc::kMissingDissolver));
    EXPECT_THAT(errorCodes(), Not(Contains(errc::kMissingEntry)));
}

}  // namespace
}  // namespace furrow::test
