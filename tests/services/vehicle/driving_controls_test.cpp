// The on-screen driving controls with real pointer input through the UI: pedals held by fingers
// or set by code, the steering wheel turned by a drag and springing back, the steering scheme
// chosen by index and the scheme's controls shown, and which controls the vehicles read.
#include "services/vehicle/driving_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/trigonometric.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "services/vehicle/vehicle_types.h"

namespace furrow::test {
namespace {

// Plays synthetic fingers and code writes against UI controls in a World and checks what the
// controls report. The fixture builds a bare canvas, and the tests hang elements and control
// components under it. Most then call wake() and feed frames through touches(), which writes the
// input state and steps the world once, so expectations see the result of a whole frame. The
// steering scheme is set by a free function that takes no World, so the fixture resets it both
// before and after each test.
class DrivingControlsTest : public ::testing::Test {
protected:
    DrivingControlsTest() {
        registerVehicleTypes(registry());
        setSteeringScheme(kDefaultSteeringScheme);
        world.screen().setLandscapeSize(1920, 1080);
        canvas_ = &world.createObject("RccKaCanvas");
        canvas_->addComponent<RectTransform>();
        canvas_->addComponent<Canvas>();
    }
    ~DrivingControlsTest() override { setSteeringScheme(kDefaultSteeringScheme); }

    // A UI element centred at `center` pixels from the screen centre, with a raycast target.
    SceneObject& element(const std::string& name, glm::vec2 center, glm::vec2 size,
                         SceneObject* parent = nullptr) {
        SceneObject& o = world.createObject(name, parent ? parent : canvas_);
        RectTransform& rt = o.addComponent<RectTransform>();
        rt.anchoredPosition = center;
        rt.sizeDelta = size;
        o.addComponent<Image>();
        return o;
    }
    PedalControl& pedal(const std::string& name, PedalKind kind, glm::vec2 center) {
        PedalControl& p = element(name, center, {160, 160}).addComponent<PedalControl>();
        p.kind = kind;
        return p;
    }
    void wake() { world.wake(*canvas_); }

    // Turns an offset from the screen centre into screen pixels: at({700, -300}) is (1660, 240).
    // The 960 and 540 are half the landscape size set in the constructor, so the two must change
    // together.
    static glm::vec2 at(glm::vec2 fromCenter) { return glm::vec2(960.0f, 540.0f) + fromCenter; }

    // One frame of these fingers; the pointer follows finger 0.
    void touches(std::vector<Touch> list) {
        Input& in = world.input();
        // The frame is opened before the touches are written and the world steps after them, so
        // the controls see exactly this list during the step.
        in.beginFrame();
        // This loop must run before the list is moved from below. A list without finger 0 leaves
        // the pointer unwritten for that frame.
        for (const Touch& t : list)
            if (t.fingerId == 0)
                in.setPointer(t.position,
                              t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled);
        in.setTouches(std::move(list));
        world.step(1.0 / 60.0);
    }
    void finger(int id, TouchPhase phase, glm::vec2 p) { touches({Touch{id, phase, p, {}}}); }
    // Frames with no finger down, each 1/60 s, so frames(6) is a tenth of a second.
    void frames(int n) {
        for (int i = 0; i < n; ++i) touches({});
    }

    World world;
    SceneObject* canvas_ = nullptr;
};

TEST_F(DrivingControlsTest, PedalIsPressedWhileAFingerHoldsIt) {
    PedalControl& gas = pedal("Gas", PedalKind::Accelerator, {700, -300});
    wake();
    finger(0, TouchPhase::Began, at({700, -300}));
    EXPECT_TRUE(gas.pressed);
    EXPECT_TRUE(gas.heldByPointer());
    // The screen centre is 700 pixels left of the pedal's centre, far outside its 80 pixel half
    // width.
    finger(0, TouchPhase::Moved, at({0, 0}));
    EXPECT_TRUE(gas.pressed) << "sliding off keeps it held";
    finger(0, TouchPhase::Ended, at({0, 0}));
    EXPECT_FALSE(gas.pressed);

    touches({Touch{0, TouchPhase::Began, at({700, -300}), {}}});
    // The second finger lands 20 pixels off centre each way, still on the same pedal. Lifting the
    // first one must not release it, so the pedal has to keep track of its fingers separately.
    touches({Touch{0, TouchPhase::Stationary, at({700, -300}), {}},
             Touch{1, TouchPhase::Began, at({720, -280}), {}}});
    touches({Touch{0, TouchPhase::Ended, at({700, -300}), {}},
             Touch{1, TouchPhase::Stationary, at({720, -280}), {}}});
    EXPECT_TRUE(gas.pressed) << "the second finger still holds it";
    touches({Touch{1, TouchPhase::Ended, at({720, -280}), {}}});
    EXPECT_FALSE(gas.pressed);
}

TEST_F(DrivingControlsTest, CodeSetsAPedalAndHidingItLetsGoOnlyOfFingers) {
    PedalControl& brake = pedal("brake", PedalKind::Brake, {500, -300});
    PedalControl& gas = pedal("Gas", PedalKind::Accelerator, {700, -300});
    wake();
    brake.pressed = true;  // the drive lever at neutral
    // Frames without any touch must not clear a flag that no finger set.
    frames(5);
    EXPECT_TRUE(brake.pressed);
    finger(0, TouchPhase::Began, at({700, -300}));
    ASSERT_TRUE(gas.pressed);
    // No frame runs between this and the checks, so hiding itself has to release the finger's
    // pedal.
    canvas_->setActive(false);
    EXPECT_FALSE(gas.pressed) << "the finger's release would never reach a hidden pedal";
    EXPECT_TRUE(brake.pressed) << "the code's flag stays";
}

TEST_F(DrivingControlsTest, SteeringWheelTurnsWithADragAndSpringsBack) {
    SceneObject& w = element("Wheel", {-600, -200}, {300, 300});
    SteeringWheel& wheel = w.addComponent<SteeringWheel>();
    wake();
    glm::vec2 c = at({-600, -200});
    // The grab at the rim's top is the reference: the wheel turns by how far the finger moves
    // round the centre from here, not to where it points.
    finger(0, TouchPhase::Began, c + glm::vec2(0, 120));
    // Nine steps of 10 degrees: the first puts the finger at 80 degrees, the last at 0, directly
    // right of the centre.
    for (int deg = 10; deg <= 90; deg += 10) {
        float a = glm::radians(90.0f - static_cast<float>(deg));  // clockwise from the top
        finger(0, TouchPhase::Moved, c + 120.0f * glm::vec2(std::cos(a), std::sin(a)));
    }
    EXPECT_TRUE(wheel.isHeld());
    EXPECT_NEAR(wheel.angle(), 90.0f, 0.5f);
    // A quarter turn against a lock of 270 degrees gives a value of about 0.333.
    EXPECT_NEAR(wheel.value(), 90.0f / 270.0f, 0.01f);
    // Positive z rotation is anticlockwise, so 90 degrees clockwise reads back as 270.
    EXPECT_NEAR(w.transform().localEulerAngles().z, 270.0f, 0.5f) << "drawn turned clockwise";
    // Half a second without movement: the spring may act only after the finger lifts.
    for (int i = 0; i < 30; ++i) finger(0, TouchPhase::Stationary, c + glm::vec2(120, 0));
    EXPECT_NEAR(wheel.angle(), 90.0f, 0.5f) << "held where the finger is";
    finger(0, TouchPhase::Ended, c + glm::vec2(120, 0));
    frames(6);
    EXPECT_GT(wheel.angle(), 0.0f) << "springs back over time";
    // With the six frames above this makes 0.6 s. The checks below are exact, so the wheel must
    // land on zero and not merely creep towards it.
    frames(30);
    EXPECT_EQ(wheel.angle(), 0.0f);
    EXPECT_EQ(wheel.value(), 0.0f);
}

TEST_F(DrivingControlsTest, SteeringWheelStopsAtItsLock) {
    SceneObject& w = element("Wheel", {-600, -200}, {300, 300});
    SteeringWheel& wheel = w.addComponent<SteeringWheel>();
    wake();
    glm::vec2 c = at({-600, -200});
    finger(0, TouchPhase::Began, c + glm::vec2(0, 120));
    // Steps of 20 degrees stay well under half a turn, so the direction of each is unambiguous
    // even where the finger's angle wraps round. The sum runs far past the lock, and the exact
    // comparisons below need a clamp.
    for (int deg = 0; deg >= -720; deg -= 20) {  // two turns anticlockwise
        float a = glm::radians(90.0f - static_cast<float>(deg));
        finger(0, TouchPhase::Moved, c + 120.0f * glm::vec2(std::cos(a), std::sin(a)));
    }
    EXPECT_EQ(wheel.angle(), -wheel.maxSteeringAngle);
    EXPECT_EQ(wheel.value(), -1.0f);
}

TEST_F(DrivingControlsTest, SchemeIsChosenByIndexAndShowsItsControls) {
    SceneObject& wheelGroup = element("WheelGroup", {-600, -200}, {300, 300});
    SceneObject& buttonGroup = element("Buttons", {-600, -200}, {300, 300});
    DrivingControls& controls = canvas_->addComponent<DrivingControls>();
    // The groups are assigned before wake(), and the right one must already show with no frame
    // stepped.
    controls.wheelGroup = wheelGroup.handle();
    controls.buttonGroup = buttonGroup.handle();
    wake();
    EXPECT_TRUE(wheelGroup.activeSelf());
    EXPECT_FALSE(buttonGroup.activeSelf());

    // Called by its registered name with a boxed index. It takes effect at once, whereas the
    // global set further down needs a frame to reach the groups.
    callOperation(controls, "SetSteeringScheme", Value(1));
    EXPECT_EQ(steeringScheme(), SteeringScheme::Buttons);
    EXPECT_FALSE(wheelGroup.activeSelf());
    EXPECT_TRUE(buttonGroup.activeSelf());
    controls.SetSteeringScheme(5);
    EXPECT_EQ(steeringScheme(), SteeringScheme::Buttons) << "an unknown index changes nothing";
    EXPECT_TRUE(buttonGroup.activeSelf());

    // The menu may set it with no controls in its scene; the controls follow on their next frame.
    const Registry::Global* global = registry().global("vehicle.steeringScheme");
    ASSERT_NE(global, nullptr);
    global->set(Value(2));
    EXPECT_EQ(global->get(), Value(2));
    frames(1);
    EXPECT_FALSE(wheelGroup.activeSelf());
    EXPECT_FALSE(buttonGroup.activeSelf()) << "tilting shows neither";
    EXPECT_EQ(readMember(controls, "steeringScheme"), Value(2));
    EXPECT_FALSE(setSteeringSchemeIndex(-1));
    EXPECT_EQ(steeringScheme(), SteeringScheme::Tilt);
}

TEST_F(DrivingControlsTest, VehiclesReadTheControlsEnabledLast) {
    auto makeControls = [this](const std::string& name) -> DrivingControls& {
        SceneObject& o = world.createObject(name);
        SceneObject& gas = world.createObject("Gas", &o);
        gas.addComponent<PedalControl>().kind = PedalKind::Accelerator;
        SceneObject& odd = world.createObject("Odd", &o);
        // A kind outside the enum must neither break the wake nor end up in the accelerator slot.
        odd.addComponent<PedalControl>().kind = static_cast<PedalKind>(17);  // bad scene data
        DrivingControls& c = o.addComponent<DrivingControls>();
        world.wake(o);
        return c;
    };
    DrivingControls& first = makeControls("First");
    // Made second and so enabled last, which puts it ahead of the first in the hub.
    DrivingControls& second = makeControls("Second");
    DrivingControlsHub& hub = world.service<DrivingControlsHub>();
    ASSERT_TRUE(first.accelerator) << "empty slots are filled from the pedals beneath";
    EXPECT_EQ(first.accelerator->object().parent(), &first.object());
    EXPECT_EQ(hub.active(), &second);
    // Disabling the active controls hands over to the ones still enabled, and enabling them again
    // puts them back in front.
    second.object().setActive(false);
    EXPECT_EQ(hub.active(), &first);
    second.object().setActive(true);
    EXPECT_EQ(hub.active(), &second);
    // The press goes to the controls that are not active: pedalPressed() answers from its own
    // pedals, not from the hub's choice.
    first.accelerator->pressed = true;
    EXPECT_FALSE(second.pedalPressed(PedalKind::Accelerator));
    EXPECT_TRUE(first.pedalPressed(PedalKind::Accelerator));
    EXPECT_FALSE(first.pedalPressed(PedalKind::Handbrake)) << "no handbrake pedal";
}

TEST(TiltSteerTest, DeadZoneAndSensitivity) {
    EXPECT_EQ(tiltSteer(0.04f, 2.0f, 0.05f), 0.0f);
    // The expected value equals (0.3 - 0.05) / (1 - 0.05) * 2, so steering grows from zero at the
    // edge of the dead zone instead of jumping. By the same sum 0.9 gives about 1.79, which is
    // held to 1, and a NaN reading steers straight.
    EXPECT_NEAR(tiltSteer(0.3f, 2.0f, 0.05f), 0.5263f, 1e-3f);
    EXPECT_NEAR(tiltSteer(-0.3f, 2.0f, 0.05f), -0.5263f, 1e-3f);
    EXPECT_EQ(tiltSteer(0.9f, 2.0f, 0.05f), 1.0f);
    EXPECT_EQ(tiltSteer(std::nanf(""), 2.0f, 0.05f), 0.0f);
}

}  // namespace
}  // namespace furrow::test
