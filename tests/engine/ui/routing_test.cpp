// Pointer routing through the UI: clicks reach what the player sees on top, unusable widgets
// catch presses and do nothing, each finger is routed on its own, drags begin past the threshold,
// and behaviours get the pointer events of their own object.
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"

namespace furrow::test {
namespace {

// Drives pointers through the UI and checks which widgets answer. A test builds a canvas with
// widgets, binds their events to a UiRecorder, wakes the world and then presses, moves and
// releases; the recorder's calls, logged as text such as "SetLevel 3" in the order they ran, are
// the result. Positions passed to at() are offsets from the screen centre. Objects made after
// wakeAll() must be woken on their own, and a finger must be reported in each frame it stays down,
// or its press is cancelled.
TEST_F(UiTest, ClickRunsTheSceneBindingsAndTheListeners) {
    UiRecorder& logic = makeRecorder();
    SceneObject& canvas = makeCanvas();
    Button& play = makeButton(canvas, "Play", {0, 0});
    bind(play.onClick, logic, "Hit");
    bind(play.onClick, logic, "SetLevel", Value(3));
    int heard = 0;
    play.onClick.addListener([&](const Value&) { ++heard; });
    wakeAll();

    click(at({0, 0}));
    // Scene bindings run in the order they were bound, and the argument stored with the binding
    // reaches the method.
    EXPECT_EQ(logic.calls, (std::vector<std::string>{"Hit", "SetLevel 3"}));
    EXPECT_EQ(heard, 1);
    click(at({90, 30}));
    EXPECT_EQ(logic.count("Hit"), 2) << "anywhere on the button";
    click(at({110, 0}));
    EXPECT_EQ(logic.count("Hit"), 2) << "just off its right edge";
}

TEST_F(UiTest, ClickNeedsTheReleaseOverTheButtonThatTookThePress) {
    UiRecorder& logic = makeRecorder();
    SceneObject& canvas = makeCanvas();
    Button& a = makeButton(canvas, "A", {-300, 0});
    Button& b = makeButton(canvas, "B", {300, 0});
    bind(a.onClick, logic, "Hit");
    bind(b.onClick, logic, "SetLevel", Value(2));
    wakeAll();

    press(at({-300, 0}));
    release(at({0, 300}));
    // Second try: the pointer ends over B, which never took the press, so B must stay as silent as
    // A.
    press(at({-300, 0}));
    moveTo(at({300, 0}));
    release(at({300, 0}));
    EXPECT_TRUE(logic.calls.empty()) << "released off the button, or over another one";

    // The pointer travels far past the drag threshold, but nothing here takes drags, so the press
    // stays with A and coming back still makes a click.
    // DraggingAwayFromAButtonEndsItsPressWithoutAClick shows the opposite case.
    press(at({-300, 0}));
    moveTo(at({0, 0}));
    moveTo(at({-290, 10}));
    release(at({-290, 10}));
    EXPECT_EQ(logic.calls, std::vector<std::string>{"Hit"}) << "slid off and back on";
}

TEST_F(UiTest, UnusableButtonDoesNothingAndStillCatchesThePress) {
    UiRecorder& logic = makeRecorder();
    SceneObject& canvas = makeCanvas();
    canvas.addComponent<Image>();  // a full-screen backdrop that takes clicks
    EventTrigger& backdrop = canvas.addComponent<EventTrigger>();
    bind(backdrop.pointerClick, logic, "SetLevel", Value(9));
    Button& behind = makeButton(canvas, "Behind", {0, 0});
    // Built after Behind at the same place, so it is the one on top and the one the press lands
    // on.
    Button& locked = makeButton(canvas, "Locked", {0, 0});
    bind(behind.onClick, logic, "Hit");
    bind(locked.onClick, logic, "SetLevel", Value(5));
    locked.interactable = false;
    wakeAll();

    press(at({0, 0}));
    EXPECT_FALSE(locked.isPressed()) << "an unusable button does not go down";
    release(at({0, 0}));
    // The canvas is also the locked button's parent, so this shows that the click neither falls
    // through to what lies behind nor climbs to the ancestor's trigger.
    EXPECT_TRUE(logic.calls.empty()) << "neither the button behind nor the backdrop got it";
    EXPECT_EQ(locked.state(), SelectableState::Disabled);
    EXPECT_EQ(locked.getComponent<Image>()->drawColor(), locked.disabledColor);
    EXPECT_TRUE(ui().isPointerOverUi(at({0, 0})));

    click(at({500, 300}));
    EXPECT_EQ(logic.calls, std::vector<std::string>{"SetLevel 9"}) << "the backdrop elsewhere";

    // No wake or extra frame is needed: the flag is read when the next press arrives.
    locked.interactable = true;
    click(at({0, 0}));
    EXPECT_EQ(logic.count("SetLevel 5"), 1) << "usable again";
    EXPECT_EQ(logic.count("Hit"), 0);
}

// Two overlapping buttons, "first" built before "second"; which one a click at their shared
// centre reaches once the case's change is made.
struct OverlapCase {
    const char* name;
    // Runs after both buttons are awake, so each case changes a live UI. The lambdas must capture
    // nothing to convert to this plain function pointer.
    void (*arrange)(SceneObject& firstCanvas, SceneObject& secondCanvas, Button& first,
                    Button& second);
    // When false, both canvas arguments of arrange are the same object.
    bool separateCanvases;
    const char* expected;  // "first", "second" or "none"
};

const OverlapCase kOverlapCases[] = {
    {"later_sibling_is_on_top", [](SceneObject&, SceneObject&, Button&, Button&) {}, false,
     "second"},
    {"higher_canvas_order_wins_over_creation",
     [](SceneObject& a, SceneObject&, Button&, Button&) {
         // Canvas B is built later and would win a tie, so the higher order has to outweigh
         // creation.
         a.requireComponent<Canvas>().sortingOrder = 5;
     },
     true, "first"},
    {"moved_to_the_back_by_sibling_index",
     [](SceneObject&, SceneObject&, Button&, Button& second) {
         // Later siblings are drawn on top, so index 0 puts Second behind First.
         second.object().setSiblingIndex(0);
     },
     false, "first"},
    {"non_raycast_graphic_lets_the_click_through",
     [](SceneObject&, SceneObject&, Button&, Button& second) {
         // Second is still drawn on top here; it only stops catching pointers.
         second.getComponent<Image>()->raycastTarget = false;
     },
     false, "first"},
    {"inactive_element_lets_the_click_through",
     [](SceneObject&, SceneObject&, Button&, Button& second) { second.object().setActive(false); },
     false, "first"},
    {"canvas_group_that_does_not_block",
     [](SceneObject&, SceneObject&, Button&, Button& second) {
         second.object().addComponent<CanvasGroup>().blocksRaycasts = false;
     },
     false, "first"},
    {"canvas_group_that_is_not_interactable_still_blocks",
     [](SceneObject&, SceneObject&, Button&, Button& second) {
         // Unlike the case before, the group still catches the press, but its button may not act
         // on it: the click is spent and First does not get it either.
         second.object().addComponent<CanvasGroup>().interactable = false;
     },
     false, "none"},
    {"disabled_canvas_on_top_shows_nothing",
     [](SceneObject&, SceneObject& b, Button&, Button&) {
         b.requireComponent<Canvas>().setEnabled(false);
     },
     true, "first"},
};

// Makes a failing case print its name instead of its bytes.
void PrintTo(const OverlapCase& c, std::ostream* os) {
    *os << c.name;
}

class OverlapTest : public UiTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapTest, TheClickReachesWhatIsDrawnOnTop) {
    const OverlapCase& c = GetParam();
    UiRecorder& logic = makeRecorder();
    SceneObject& canvasA = makeCanvas("A");
    // With one shared canvas the two buttons are siblings, and their order decides; with two, the
    // canvases' order does.
    SceneObject& canvasB = c.separateCanvases ? makeCanvas("B") : canvasA;
    Button& first = makeButton(canvasA, "First", {0, 0});
    Button& second = makeButton(canvasB, "Second", {50, 0});
    bind(first.onClick, logic, "SetLevel", Value(1));
    bind(second.onClick, logic, "SetLevel", Value(2));
    wakeAll();
    c.arrange(canvasA, canvasB, first, second);

    // Halfway between the centres at 0 and 50, so both buttons lie under the pointer.
    click(at({25, 0}));
    // "none" matches neither branch and leaves calls empty, so that case demands that nothing was
    // recorded.
    std::string expected = c.expected;
    std::vector<std::string> calls;
    if (expected == "first") calls = {"SetLevel 1"};
    if (expected == "second") calls = {"SetLevel 2"};
    EXPECT_EQ(logic.calls, calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlapTest, ::testing::ValuesIn(kOverlapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, PressOnALabelInsideAButtonClicksTheButton) {
    UiRecorder& logic = makeRecorder();
    SceneObject& canvas = makeCanvas();
    Button& play = makeButton(canvas, "Play", {0, 0});
    Text& caption = makeElement(play.object(), "Caption", {0, 0}, {180, 60}).addComponent<Text>();
    caption.text = "Play";
    bind(play.onClick, logic, "Hit");
    wakeAll();

    press(at({0, 0}));
    // The raycast returns the topmost graphic, which is the label; the press then climbs from it
    // to the button that handles it.
    EXPECT_EQ(ui().raycast(at({0, 0})), &caption) << "the label is on top";
    EXPECT_TRUE(play.isPressed());
    EXPECT_EQ(caption.drawColor(), caption.color) << "the button tints its own image only";
    EXPECT_EQ(play.getComponent<Image>()->drawColor(), play.pressedColor);
    release(at({0, 0}));
    EXPECT_EQ(logic.count("Hit"), 1);
    EXPECT_EQ(play.getComponent<Image>()->drawColor(), play.normalColor);
}

TEST_F(UiTest, EachFingerIsRoutedOnItsOwn) {
    UiRecorder& logic = makeRecorder();
    SceneObject& canvas = makeCanvas();
    Button& left = makeButton(canvas, "Left", {-400, 0});
    Button& right = makeButton(canvas, "Right", {400, 0});
    bind(left.onClick, logic, "SetLevel", Value(1));
    bind(right.onClick, logic, "SetLevel", Value(2));
    wakeAll();

    // Each entry is a finger id, its phase and its position.
    touchFrame({{0, TouchPhase::Began, at({-400, 0}), {}}});
    // Finger 0 is listed as Stationary because a finger missing from a frame counts as vanished
    // and would lose its press.
    touchFrame(
        {{0, TouchPhase::Stationary, at({-400, 0}), {}}, {1, TouchPhase::Began, at({400, 0}), {}}});
    EXPECT_TRUE(left.isPressed());
    EXPECT_TRUE(right.isPressed());
    touchFrame(
        {{0, TouchPhase::Ended, at({-400, 0}), {}}, {1, TouchPhase::Stationary, at({400, 0}), {}}});
    EXPECT_EQ(logic.calls, std::vector<std::string>{"SetLevel 1"});
    EXPECT_TRUE(right.isPressed()) << "the second finger still holds its button";
    touchFrame({{1, TouchPhase::Ended, at({400, 0}), {}}});
    EXPECT_EQ(logic.calls, (std::vector<std::string>{"SetLevel 1", "SetLevel 2"}));

    // Finger 1 goes down on the right and lifts over the left: no click for either.
    touchFrame(
        {{0, TouchPhase::Began, at({-400, 0}), {}}, {1, TouchPhase::Began, at({400, 0}), {}}});
    // Each finger ends over the button the other one pressed. If presses were not kept per finger,
    // this would look like two clicks.
    touchFrame(
        {{0, TouchPhase::Ended, at({400, 0}), {}}, {1, TouchPhase::Ended, at({-400, 0}), {}}});
    EXPECT_EQ(logic.calls.size(), 2u);
}

TEST_F(UiTest, TouchThatVanishesIsCancelledWithoutAClick) {
    UiRecorder& logic = makeRecorder();
    SceneObject& canvas = makeCanvas();
    Button& b = makeButton(canvas, "B", {0, 0});
    bind(b.onClick, logic, "Hit");
    wakeAll();
    press(at({0, 0}));
    // The finger is gone without an Ended phase, so nothing tells the UI that it was lifted over
    // the button.
    touchFrame({});
    EXPECT_FALSE(b.isPressed());
    EXPECT_TRUE(ui().pointers().empty());
    // One more frame, to show that no click arrives late.
    frame();
    EXPECT_TRUE(logic.calls.empty());
}

TEST_F(UiTest, TheMouseActsAsAPointerWhenNoFingerIsDown) {
    UiRecorder& logic = makeRecorder();
    SceneObject& canvas = makeCanvas();
    Button& b = makeButton(canvas, "B", {0, 0});
    bind(b.onClick, logic, "Hit");
    wakeAll();
    mouseFrame(at({0, 0}), true);
    EXPECT_TRUE(ui().isPointerOverUi(kMousePointerId));
    mouseFrame(at({0, 0}), false);
    // A second frame with the button up must not click again; only the change from held to
    // released does.
    mouseFrame(at({0, 0}), false);
    EXPECT_EQ(logic.count("Hit"), 1);
}

TEST_F(UiTest, IsPointerOverUiSeesOnlyRaycastTargets) {
    SceneObject& canvas = makeCanvas();
    makeButton(canvas, "B", {0, 0});
    makeImage(canvas, "Glass", {500, 0}, {200, 200}).raycastTarget = false;
    wakeAll();
    EXPECT_TRUE(ui().isPointerOverUi(at({0, 0})));
    EXPECT_FALSE(ui().isPointerOverUi(at({500, 0})));
    EXPECT_FALSE(ui().isPointerOverUi(at({-500, 0})));

    // From here the query goes by finger id instead of position, with two fingers whose presses
    // land in different places.
    press(at({0, 0}), 3);
    EXPECT_TRUE(ui().isPointerOverUi(3));
    release(at({0, 0}), 3);
    press(at({-500, 0}), 4);
    EXPECT_FALSE(ui().isPointerOverUi(4)) << "a press on the open screen is the game's";
    EXPECT_FALSE(ui().isPointerOverUi(3)) << "finger 3 is up";
}

// A panel whose EventTrigger binds drag and end of drag, like the drive lever.
class DragTest : public UiTest {
protected:
    // The base fixture is complete before members are initialised, so makeRecorder() can already
    // use its world; a reference member has to be bound here in any case.
    DragTest() : logic(makeRecorder()) {
        SceneObject& canvas = makeCanvas();
        panel = &makeImage(canvas, "Panel", {0, 0}, {600, 400}).object();
        trigger = &panel->addComponent<EventTrigger>();
        bind(trigger->drag, logic, "OnPointerDrag");
        bind(trigger->endDrag, logic, "onEndDrag");
        // Objects a test adds later are not covered by this and need world.wake().
        wakeAll();
    }
    UiRecorder& logic;
    SceneObject* panel = nullptr;
    EventTrigger* trigger = nullptr;
};

TEST_F(DragTest, DragBeginsPastTheThresholdAndEndsOnRelease) {
    std::vector<Value> seen;
    trigger->drag.addListener([&](const Value& v) { seen.push_back(v); });
    press(at({0, 0}));
    // The threshold lies between this step's 6 pixels and the 12 of the next, which starts the
    // drag.
    moveTo(at({6, 0}));
    EXPECT_TRUE(logic.calls.empty()) << "6 pixels is within the threshold";
    moveTo(at({12, 0}));
    EXPECT_EQ(logic.calls, std::vector<std::string>{"OnPointerDrag"});
    moveTo(at({12, 0}));
    EXPECT_EQ(logic.count("OnPointerDrag"), 1) << "no drag event while the finger rests";
    // The second drag event. The release at the same point adds no third, only the end of the
    // drag.
    moveTo(at({40, 5}));
    release(at({40, 5}));
    EXPECT_EQ(logic.calls,
              (std::vector<std::string>{"OnPointerDrag", "OnPointerDrag", "onEndDrag"}));
    EXPECT_FALSE(logic.pressing);

    ASSERT_EQ(seen.size(), 2u);
    const Value* position = seen[1].field("position");
    const Value* pressedAt = seen[1].field("pressPosition");
    ASSERT_TRUE(position && pressedAt);
    EXPECT_EQ(position->as<glm::vec2>(), at({40, 5}));
    EXPECT_EQ(pressedAt->as<glm::vec2>(), at({0, 0}));
    // Measured from the previous position (12, 0), not from the press: 40 - 12 = 28 and 5 - 0 = 5.
    EXPECT_EQ(seen[1].field("delta")->as<glm::vec2>(), glm::vec2(28, 5));
}

TEST_F(DragTest, ReleaseWithoutDraggingSendsNoEndOfDrag) {
    press(at({0, 0}));
    // Just over 4 pixels from the press, so no drag ever began and there is none to end.
    moveTo(at({3, 3}));
    release(at({3, 3}));
    EXPECT_TRUE(logic.calls.empty());
}

TEST_F(DragTest, DraggingAwayFromAButtonEndsItsPressWithoutAClick) {
    // A button on the dragged panel: the drag belongs to the panel, the press to the button.
    Button& b = makeButton(*panel, "B", {0, 0});
    bind(b.onClick, logic, "Hit");
    // The fixture woke the scene before this button existed.
    world.wake(b.object());
    press(at({0, 0}));
    EXPECT_TRUE(b.isPressed());
    // 30 pixels is past the threshold, so the panel's drag starts and takes the press away from
    // the button.
    moveTo(at({30, 0}));
    EXPECT_FALSE(b.isPressed()) << "the drag took the pointer";
    moveTo(at({0, 0}));
    // The pointer is back over the button, but its press is gone for good, so the release ends the
    // panel's drag and clicks nothing.
    release(at({0, 0}));
    EXPECT_EQ(logic.count("Hit"), 0);
    EXPECT_EQ(logic.count("onEndDrag"), 1);
}

TEST_F(UiTest, ABehaviourGetsThePointerEventsOfItsOwnObject) {
    SceneObject& canvas = makeCanvas();
    SceneObject& lever = makeElement(canvas, "Lever", {0, 0}, {100, 300});
    lever.addComponent<Image>();
    // No binding is involved here: the recorder sits on the lever itself and gets the pointer
    // events directly.
    UiRecorder& handler = lever.addComponent<UiRecorder>();
    // The knob has an image to catch the press but nothing to handle it, so the event goes up to
    // its parent.
    SceneObject& knob = makeElement(lever, "Knob", {0, 100}, {80, 80});
    knob.addComponent<Image>();
    wakeAll();

    press(at({0, 100}));
    EXPECT_TRUE(handler.pressing) << "the press on the knob went up to the lever";
    EXPECT_EQ(handler.downs, std::vector<glm::vec2>{at({0, 100})});
    // The lever reaches 150 below its centre, so -300 is well outside it.
    moveTo(at({0, -300}));
    release(at({0, -300}));
    EXPECT_FALSE(handler.pressing) << "released off the lever, the up still reaches it";
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"down", "up"}));
}

TEST_F(UiTest, ThePressedUsableWidgetIsSelectedUntilAPressLandsElsewhere) {
    UiRecorder& logic = makeRecorder();
    SceneObject& canvas = makeCanvas();
    Button& b = makeButton(canvas, "B", {0, 0});
    EventTrigger& t = b.object().addComponent<EventTrigger>();
    bind(t.updateSelected, logic, "Hit");
    wakeAll();

    click(at({0, 0}));
    EXPECT_EQ(ui().selected(), &b.object());
    frame();
    frame();
    // One call in the frame of the release and one in each of the two frames after it.
    EXPECT_EQ(logic.count("Hit"), 3) << "once a frame from the release on";
    // Lands on the open screen, and a press that hits no usable widget clears the selection.
    click(at({-800, 400}));
    EXPECT_EQ(ui().selected(), nullptr);
    // Read after the click, so a call made during the click's own frames does not count against
    // the check.
    int before = logic.count("Hit");
    frame();
    EXPECT_EQ(logic.count("Hit"), before);
}

TEST_F(UiTest, ToggleFlipsOnClickAndShowsItsMark) {
    SceneObject& canvas = makeCanvas();
    SceneObject& box = makeElement(canvas, "Box", {0, 0}, {60, 60});
    box.addComponent<Image>();
    // A child of the box and centred on it, so while shown it lies on top at the very point being
    // clicked.
    Image& mark = makeImage(box, "Mark", {0, 0}, {40, 40});
    Toggle& toggle = box.addComponent<Toggle>();
    toggle.graphic = &mark;
    std::vector<Value> heard;
    toggle.onValueChanged.addListener([&](const Value& v) { heard.push_back(v); });
    wakeAll();
    // A new toggle starts on, so the first click turns it off.
    ASSERT_TRUE(toggle.isOn());
    EXPECT_TRUE(mark.enabled());

    click(at({0, 0}));
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FALSE(mark.enabled()) << "the mark hides while off";
    EXPECT_EQ(ui().raycast(at({0, 0})), box.getComponent<Image>())
        << "a hidden mark catches nothing";
    click(at({0, 0}));
    // Listeners get the new value, once for each flip.
    EXPECT_EQ(heard, (std::vector<Value>{Value(false), Value(true)}));

    // Changes the state without calling listeners, which is why heard still holds two values at
    // the end.
    toggle.setIsOnWithoutNotify(false);
    toggle.interactable = false;
    click(at({0, 0}));
    EXPECT_FALSE(toggle.isOn()) << "unusable";
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(UiTest, ErrorInAClickBindingIsCaughtAndTheOtherCallsRun) {
    UiRecorder& logic = makeRecorder();
    SceneObject& canvas = makeCanvas();
    Button& b = makeButton(canvas, "B", {0, 0});
    // Bound first on purpose: Hit can only be recorded if the list goes on after the failing call.
    bind(b.onClick, logic, "NoSuchMethod");
    bind(b.onClick, logic, "Hit");
    wakeAll();
    click(at({0, 0}));
    EXPECT_EQ(logic.count("Hit"), 1);
    // One click, one error: it is recorded with the world instead of escaping from the click.
    EXPECT_EQ(errorCodes(), std::vector<std::string>{errc::kUnknownMethod});
}

}  // namespace
}  // namespace furrow::test
