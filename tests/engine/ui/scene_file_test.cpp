// UI from a scene file, driven as the scenario runner drives it: the registered fields carry the
// layout, the widgets and their bindings, and the screen points the queries give land the clicks
// and slides where the player would put a finger.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/data/scene_loader.h"
#include "engine/ui/ui_query.h"
#include "tests/engine/ui/ui_fixture.h"

namespace furrow::test {
namespace {

// Paths such as "/Canvas/Music/Fill Area/Fill:RectTransform" name an object and, after the colon,
// the component wanted on it. The slider refers to objects declared further down, among its own
// children, so a reference can only be settled once the whole scene is known. Play's binding
// carries the fixed argument 4, while Music's gives none and passes on the slider's value.
const char* kMenuScene = R"({"format": "furrow-scene/1", "objects": [
  {"name": "Logic", "components": [{"type": "UiRecorder"}]},
  {"name": "Canvas", "components": [
      {"type": "RectTransform"},
      {"type": "Canvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 1}],
   "children": [
    {"name": "Play", "components": [
        {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
         "anchoredPosition": [-20, 20], "sizeDelta": [200, 60]},
        {"type": "Image", "color": [0.2, 0.6, 0.2, 1]},
        {"type": "Button", "onClick": [
            {"target": "/Logic", "component": "UiRecorder", "method": "SetLevel", "arg": 4}]}],
     "children": [
      {"name": "Caption", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "Text", "text": "Play", "fontSize": 32, "alignment": 4}]}]},
    {"name": "Jeep", "components": [
        {"type": "RectTransform", "sizeDelta": [200, 60]},
        {"type": "Image"},
        {"type": "Button", "interactable": false, "onClick": [
            {"target": "/Logic", "component": "UiRecorder", "method": "Hit"}]}]},
    {"name": "Music", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -200], "sizeDelta": [400, 20]},
        {"type": "Image"},
        {"type": "Slider", "value": 0.2, "minValue": 0, "maxValue": 1,
         "fillRect": "/Canvas/Music/Fill Area/Fill:RectTransform",
         "handleRect": "/Canvas/Music/Handle Slide Area/Handle:RectTransform",
         "onValueChanged": [{"target": "/Logic", "component": "UiRecorder",
                             "method": "SetVolume"}]}],
     "children": [
      {"name": "Fill Area", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
       "children": [{"name": "Fill", "components": [
          {"type": "RectTransform", "sizeDelta": [0, 0]}, {"type": "Image"}]}]},
      {"name": "Handle Slide Area", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
           "sizeDelta": [-20, 0]}],
       "children": [{"name": "Handle", "components": [
          {"type": "RectTransform", "sizeDelta": [20, 20]}, {"type": "Image"}]}]}]},
    {"name": "Hidden", "active": false, "components": [
        {"type": "RectTransform"}, {"type": "Image"}]}]}]})";

// Loads the scene through a real file, so each test covers parsing, reference lookup and waking as
// well as the widgets themselves.
class UiSceneFileTest : public UiTest {
protected:
    void SetUp() override {
        // The process id and the fixture's address go into the name, so test processes running
        // side by side do not write or delete each other's files.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("ui_scene_" + std::to_string(::getpid()) + "_" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir_ / "scenes");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the source below reads the file.
        std::ofstream(dir_ / "scenes" / "menu.json") << kMenuScene;
        JsonSceneSource source(dir_.string());
        SceneEntry entry{"Menu", "scenes/menu.json"};
        auto prepared = source.prepare(entry);
        source.instantiate(world, entry, *prepared);
        // Waking comes after instantiation, when every object exists, and before any test body
        // runs.
        wakeAll();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Throws with the path in the message, so a mistyped or unloaded object fails the test by name
    // instead of crashing on a null pointer.
    SceneObject& object(const std::string& path) {
        SceneObject* o = world.find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // Holds the object's id, not a pointer. The path is looked up at once, so the object must be
    // findable at the time of the call.
    Value ref(const std::string& path) { return Value(ObjectRef{object(path).id()}); }
    // Joins the messages the world has caught, one to a line, for use as failure text.
    std::string errors() const {
        std::string out;
        for (const CaughtError& e : world.caughtErrors()) out += e.message + "\n";
        return out;
    }

    std::filesystem::path dir_;
};

TEST_F(UiSceneFileTest, ClicksLandOnTheElementsTheSceneLaysOut) {
    // Errors from loading or waking end the test here, since the clicks below would mean little on
    // a half-built scene.
    ASSERT_TRUE(world.caughtErrors().empty()) << errors();
    UiRecorder& logic = object("/Logic").requireComponent<UiRecorder>();

    // The canvas follows the height of a 720-unit reference: 1.5 pixels per unit on 1080.
    std::optional<glm::vec2> play = uiScreenPointOf(ref("/Canvas/Play"), world);
    ASSERT_TRUE(play.has_value());
    // The button is anchored and pivoted at the bottom right corner. Its 20-unit margin becomes 30
    // pixels and half its 200-unit width becomes 150, so the centre is at x = 1740. Likewise y is
    // 30 pixels of margin plus half of 90, which is 75.
    EXPECT_NEAR(play->x, 1920 - 30 - 150, 1e-3f);
    EXPECT_NEAR(play->y, 30 + 45, 1e-3f);
    click(*play);
    // Comparing the whole list shows that one click made exactly one call, with the argument
    // written in the scene.
    EXPECT_EQ(logic.calls, std::vector<std::string>{"SetLevel 4"});
    EXPECT_EQ(readMember(object("/Canvas/Play/Caption").requireComponent<Text>(), "text"),
              Value("Play"));

    // A button that is not interactable still has a point on the screen, so this click really
    // reaches it and the missing call is the button's own doing.
    click(*uiScreenPointOf(ref("/Canvas/Jeep"), world));
    EXPECT_EQ(logic.count("Hit"), 0) << "the jeep button is not usable yet";
    writeMember(object("/Canvas/Jeep").requireComponent<Button>(), "interactable", Value(true));
    click(*uiScreenPointOf(ref("/Canvas/Jeep"), world));
    EXPECT_EQ(logic.count("Hit"), 1);
}

TEST_F(UiSceneFileTest, SlidingMovesTheSliderAsAFingerWould) {
    // The slider is named here by its component and below by its object; the query takes either
    // form.
    Value music = Value(ComponentRef{object("/Canvas/Music").requireComponent<Slider>().id()});
    Slider& slider = object("/Canvas/Music").requireComponent<Slider>();
    UiRecorder& logic = object("/Logic").requireComponent<UiRecorder>();
    std::optional<glm::vec2> from = sliderScreenPointFor(music, 0.2, world);
    // The slide area is 400 - 20 = 380 units, or 570 pixels at this scale, so going from 0.2 to
    // 0.7 moves the finger 285 pixels to the right.
    std::optional<glm::vec2> to = sliderScreenPointFor(ref("/Canvas/Music"), 0.7, world);
    ASSERT_TRUE(from && to);
    RectTransform& handle =
        object("/Canvas/Music/Handle Slide Area/Handle").requireComponent<RectTransform>();
    EXPECT_NEAR(from->x, handle.screenCenter().x, 1e-3f) << "the slide starts on the handle";
    drag(*from, *to, 6);
    EXPECT_NEAR(slider.value(), 0.7f, 1e-4f);
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(logic.volumes.empty());
    EXPECT_NEAR(logic.volumes.back(), 0.7f, 1e-4f);
}

TEST_F(UiSceneFileTest, ScenariosReadAndWriteTheWidgetsByName) {
    Component& caption = object("/Canvas/Play/Caption").requireComponent<Text>();
    Component& jeep = object("/Canvas/Jeep").requireComponent<Button>();
    Component& music = object("/Canvas/Music").requireComponent<Slider>();
    Component& image = object("/Canvas/Play").requireComponent<Image>();
    // One row for each member: the value expected first, then the value to write. Rows run in
    // order on the same objects, so a later row sees what earlier ones wrote. That is why
    // normalizedValue is expected at 0.9, just after value was set to 0.9 on a range of 0 to 1.
    // The minValue row follows it because raising the minimum would change the normalized value.
    struct Member {
        Component* on;
        const char* name;
        Value read;
        Value written;
    } members[] = {
        {&caption, "text", Value("Play"), Value("Go")},
        {&caption, "fontSize", Value(32), Value(40)},
        {&caption, "alignment", Value(4), Value(0)},
        {&caption, "color", Value(glm::vec4(0.196f, 0.196f, 0.196f, 1)), Value(glm::vec4(1))},
        {&jeep, "interactable", Value(false), Value(true)},
        {&jeep, "enabled", Value(true), Value(false)},
        {&music, "value", Value(0.2f), Value(0.9f)},
        {&music, "normalizedValue", Value(0.9f), Value(0.5f)},
        {&music, "minValue", Value(0), Value(0.1f)},
        {&image, "color", Value(glm::vec4(0.2f, 0.6f, 0.2f, 1)), Value(glm::vec4(0, 0, 0, 1))},
        {&image, "raycastTarget", Value(true), Value(false)},
    };
    // Reading before and after each write shows both that the scene or default value arrived and
    // that the write took hold.
    for (const Member& m : members) {
        EXPECT_EQ(readMember(*m.on, m.name), m.read) << m.on->describe() << "." << m.name;
        writeMember(*m.on, m.name, m.written);
        EXPECT_EQ(readMember(*m.on, m.name), m.written) << m.on->describe() << "." << m.name;
    }
    // The write by name in the table has to reach the component's own state, not just what
    // readMember gives back.
    EXPECT_FALSE(jeep.enabled());
    // These ask the registry about types rather than instances; the scene holds no EventTrigger at
    // all.
    EXPECT_EQ(registry().find("Slider")->operation("SetValue")->arg, Kind::Float);
    EXPECT_EQ(registry().find("EventTrigger")->field("endDrag")->type.kind, Kind::Event);
}

TEST_F(UiSceneFileTest, QueriesGiveNoPointForWhatIsNotOnTheScreen) {
    // Reached through its parent, because the scene declares it inactive and the test needs its id
    // whatever a lookup by path does with such objects.
    SceneObject* hidden = object("/Canvas").findChild("Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(uiScreenPointOf(Value(ObjectRef{hidden->id()}), world).has_value()) << "inactive";
    EXPECT_FALSE(uiScreenPointOf(ref("/Logic"), world).has_value()) << "under no canvas";
    EXPECT_FALSE(uiScreenPointOf(Value(3), world).has_value()) << "not a reference";
    EXPECT_FALSE(uiScreenPointOf(Value(ObjectRef{0}), world).has_value()) << "none";
    // Play is visible and has a rectangle, so the only thing lacking is the Slider component.
    EXPECT_FALSE(sliderScreenPointFor(ref("/Canvas/Play"), 0.5, world).has_value())
        << "no slider there";
    // Both references are taken while the canvas is still active, so the checks below test the
    // queries and not the lookup by path.
    Value play = ref("/Canvas/Play"), music = ref("/Canvas/Music");
    // Play and Music stay active themselves; switching off an ancestor is enough to take their
    // points away.
    object("/Canvas").setActive(false);
    EXPECT_FALSE(uiScreenPointOf(play, world).has_value());
    EXPECT_FALSE(sliderScreenPointFor(music, 0.5, world).has_value());
}

}  // namespace
}  // namespace furrow::test
