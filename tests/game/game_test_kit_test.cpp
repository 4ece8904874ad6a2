// The kit the game tests stand on: a click by name reaches the button the player would press and
// nothing beside it, a trigger contact reaches both sides as physics delivers it, a body moved into
// a trigger is reported by physics itself, scenes built in code load by name, and a restart starts
// from a fresh store.
#include "tests/game/game_test_kit.h"

#include <gmock/gmock.h>

#include "engine/core/behaviour.h"
#include "engine/core/contact.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/prefs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace furrow::test {
namespace {

using ::testing::ElementsAre;

// Writes down every trigger contact its object hears, as "<other object>/<other body>".
class TriggerLog : public Behaviour {
public:
    std::vector<std::string> heard;
    void onTriggerEnter(const Contact& c) override {
        heard.push_back((c.other ? c.other->name() : "none") + "/" +
                        (c.otherBody ? c.otherBody->name() : "none"));
    }
};

class GameTestKitTest : public GameTestKit {
protected:
    // A 1:1 canvas with two buttons side by side; each counts its clicks.
    void makeButtons() {
        SceneObject& canvas = world().createObject("Canvas");
        canvas.addComponent<RectTransform>();
        canvas.addComponent<Canvas>();
        for (const char* name : {"Buy", "Back"}) {
            SceneObject& o = world().createObject(name, &canvas);
            RectTransform& rt = o.addComponent<RectTransform>();
            rt.anchoredPosition = {std::string(name) == "Buy" ? -200.0f : 200.0f, 0.0f};
            rt.sizeDelta = {200.0f, 80.0f};
            o.addComponent<Image>();
            o.addComponent<Button>().onClick.addListener(
                [this, name = std::string(name)](const Value&) { clicked.push_back(name); });
        }
        world().wake(canvas);
    }
    // A tractor (a body with its collider on a child) and a trigger volume, each logging.
    void makeTractorAndTrigger(glm::vec3 triggerAt) {
        SceneObject& tractor = world().createObject("Tractor");
        tractor.addComponent<Rigidbody>().useGravity = false;
        tractor.addComponent<TriggerLog>();
        SceneObject& hitch = world().createObject("Hitch", &tractor);
        hitch.addComponent<BoxCollider>();
        hitch.addComponent<TriggerLog>();
        SceneObject& zone = world().createObject("Zone");
        zone.transform().setPosition(triggerAt);
        zone.addComponent<BoxCollider>().isTrigger = true;
        zone.addComponent<TriggerLog>();
        world().wake(tractor);
        world().wake(zone);
    }
    std::vector<std::string>& heardBy(const char* name) {
        return find(name).requireComponent<TriggerLog>().heard;
    }

    std::vector<std::string> clicked;
};

TEST_F(GameTestKitTest, AClickByNameReachesThatButtonOnly) {
    makeButtons();
    frames(1);
    click("Back");
    EXPECT_THAT(clicked, ElementsAre("Back"));
    click("Buy");
    EXPECT_THAT(clicked, ElementsAre("Back", "Buy"));
}

TEST_F(GameTestKitTest, ATriggerContactReachesBothSidesAndTheBodyBehindTheCollider) {
    makeTractorAndTrigger({50, 0, 0});
    enterTrigger(find("Hitch"), find("Zone"));
    EXPECT_THAT(heardBy("Zone"), ElementsAre("Hitch/Tractor"));
    EXPECT_THAT(heardBy("Hitch"), ElementsAre("Zone/none"));
    EXPECT_THAT(heardBy("Tractor"), ElementsAre("Zone/none"));
}

TEST_F(GameTestKitTest, ABodyMovedIntoATriggerIsReportedByPhysics) {
    makeTractorAndTrigger({50, 0, 0});
    frames(2);
    EXPECT_THAT(heardBy("Zone"), ::testing::IsEmpty());
    teleportInto(find("Tractor"), find("Zone"));
    frames(2);
    EXPECT_THAT(heardBy("Zone"), ElementsAre("Hitch/Tractor"));
    EXPECT_THAT(heardBy("Tractor"), ElementsAre("Zone/none"));
}

class CodeSceneKitTest : public GameTestKit {
protected:
    CodeSceneKitTest()
        : GameTestKit({.frameSeconds = 0.25,
                       .scenes = {{"Barn", [](World& w) { w.createObject("Hay").setTag("Cargo"); }},
                                  {"Field", nullptr}},
                       .tags = {"Cargo"}}) {}
};

TEST_F(CodeSceneKitTest, ScenesBuiltInCodeLoadByNameAndSecondsCountFrames) {
    startScene("Barn");
    EXPECT_TRUE(find("Hay").compareTag("Cargo"));
    seconds(1.0);
    EXPECT_DOUBLE_EQ(world().time().time, 1.0);
    world().scenes().loadScene("Field");
    frames(1);
    EXPECT_EQ(world().find("Hay"), nullptr);
}

TEST_F(CodeSceneKitTest, ARestartIsAFreshGameWithAFreshStore) {
    startScene("Barn");
    prefs().setInt("Coins", 70);
    frames(3);
    restart();
    EXPECT_EQ(prefs().getInt("Coins"), 0);
    EXPECT_EQ(world().time().frameCount, 0);
    startScene("Barn");
    EXPECT_NE(world().find("Hay"), nullptr);
}

}  // namespace
}  // namespace furrow::test
