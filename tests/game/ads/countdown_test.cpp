// The ad countdown panel: "3", "2", "1" in half-second steps, one interstitial at 1.0 s, hidden at
// 1.5 s; a new run on every showing; work() on a hidden panel that is its own loadingpanel.
#include "game/ads/intertialshow.h"

#include <gmock/gmock.h>

#include "engine/ui/text.h"
#include "promo_fixture.h"

namespace furrow::test {
namespace {

using ::testing::Contains;
using ::testing::Field;

// Runs an Intertialshow panel through its countdown and compares the label, the number of
// interstitial requests and the panel's active flag at chosen times. PromoWorld's frames last
// 0.125 s and the times used are multiples of that, so no check falls inside a frame. The panel is
// woken while inactive, which leaves the start of a run to the test, by activating it or by
// calling work().
class CountdownTest : public PromoWorld {
protected:
    // /AdCountdownPanel (inactive, Intertialshow with loadingpanel = itself), child 0 "Count"
    // carrying the label.
    Intertialshow& makePanel(bool withLabel = true) {
        SceneObject& root = world().createObject("AdCountdownPanel");
        root.setActive(false);
        if (withLabel) world().createObject("Count", &root).addComponent<Text>().text = "-";
        auto& show = root.addComponent<Intertialshow>();
        show.loadingpanel = root.handle();
        world().wake(root);
        return show;
    }
    std::string label(const Intertialshow& p) const {
        return p.object().child(0).requireComponent<Text>().text;
    }
};

TEST_F(CountdownTest, ShowingThePanelCountsDownAsksForOneInterstitialAndHidesIt) {
    Intertialshow& panel = makePanel();
    panel.object().setActive(true);
    struct Moment {
        double at;
        const char* text;
        int interstitials;
        bool shown;
    };
    const Moment moments[] = {{0.0, "3", 0, true},   {0.375, "3", 0, true}, {0.5, "2", 0, true},
                              {0.875, "2", 0, true}, {1.0, "1", 1, true},   {1.375, "1", 1, true},
                              {1.5, "1", 1, false},  {3.0, "1", 1, false}};
    double now = 0.0;
    for (const Moment& m : moments) {
        // seconds() takes a duration, so each row advances by the gap since the one before: 0.375
        // s to the second row, then 0.125 s to reach 0.5.
        seconds(m.at - now);
        now = m.at;
        SCOPED_TRACE(m.at);
        EXPECT_EQ(label(panel), m.text);
        EXPECT_EQ(interstitials(), m.interstitials);
        EXPECT_EQ(panel.object().activeSelf(), m.shown);
    }
}

TEST_F(CountdownTest, EveryShowingStartsAFreshRun) {
    Intertialshow& panel = makePanel();
    panel.object().setActive(true);
    seconds(1.5);
    ASSERT_FALSE(panel.object().activeSelf());
    panel.object().setActive(true);
    EXPECT_EQ(label(panel), "3");
    seconds(1.0);
    // The request log keeps the first run's interstitial, so the second run brings the total to 2.
    EXPECT_EQ(interstitials(), 2);
    seconds(0.5);
    EXPECT_FALSE(panel.object().activeSelf());
}

TEST_F(CountdownTest, WorkOnAHiddenPanelThatIsItsOwnLoadingPanelRunsTwoCountdowns) {
    Intertialshow& panel = makePanel();
    panel.work();
    EXPECT_TRUE(panel.object().activeSelf());
    seconds(1.0);
    // Activating the panel starts one run and work() adds its own; each asks once at 1.0 s.
    EXPECT_EQ(interstitials(), 2);
    seconds(0.5);
    EXPECT_FALSE(panel.object().activeSelf());
    EXPECT_TRUE(world().caughtErrors().empty());
}

TEST_F(CountdownTest, APanelWithoutItsLabelIsReportedNotUndefined) {
    Intertialshow& panel = makePanel(false);
    // The missing label shows up twice: in the needs check before anything runs, and as a recorded
    // error once the panel is shown.
    EXPECT_THAT(needsOf(panel), Contains(Field(&NeedIssue::code, "scene.need-child")));
    panel.object().setActive(true);
    seconds(2.0);
    EXPECT_THAT(errorCodes(), Contains(errc::kMissingChild));
}

}  // namespace
}  // namespace furrow::test
