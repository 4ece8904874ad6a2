// Driving through the desktop window: keys, a gamepad and several fingers at once reach a vehicle
// on the ground through SDL's own event queue, as a player's would, in every steering scheme.
#include <vector>

#include "app/desktop/sdl_window.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "services/vehicle/driving_controls.h"
#include "services/vehicle/vehicle_controller.h"
#include "tests/app/desktop/desktop_fixture.h"

namespace furrow::test {
namespace {

const glm::vec4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};

// The tests push raw input, run frames and compare in(), the input that reached the vehicle, with
// what they expect. The pointers are set by drivingScene() and refer to components owned by the
// world.
class DrivingTest : public DesktopTest {
protected:
    // The steering scheme is set for the whole process rather than for a world, so each test
    // starts from a known one and TearDown puts the default back.
    void SetUp() override {
        DesktopTest::SetUp();
        setSteeringScheme(SteeringScheme::Wheel);
    }
    void TearDown() override {
        // The joystick is closed before its virtual device is detached, and both happen before the
        // base class drops the player. Tests without a gamepad skip the two steps.
        if (pad) SDL_JoystickClose(pad);
        if (padIndex >= 0) SDL_JoystickDetachVirtual(padIndex);
        setSteeringScheme(kDefaultSteeringScheme);
        DesktopTest::TearDown();
    }

    // Ground, a 3 t vehicle on it, and the on-screen controls: the lever (a slider), the gas
    // pedal, the steering wheel and the two steer buttons.
    void drivingScene() {
        Camera& cam = camera("Main Camera", {0, 6, -12}, {20, 0, 0});
        cam.clearFlags = "color";
        SceneObject& ground = world.createObject("Ground");
        ground.transform().setPosition({0.0f, -0.5f, 0.0f});
        // One unit thick and centred at y = -0.5, so the top face lies at y = 0.
        ground.addComponent<BoxCollider>().size = {200.0f, 1.0f, 200.0f};
        world.wake(ground);

        SceneObject& root = world.createObject("Tractor");
        Rigidbody& body = root.addComponent<Rigidbody>();
        body.mass = 3000.0f;
        // Turned off so that the explicit centre of mass applies. At 0.6 it lies below the middle
        // of the chassis box at 1.1, which makes the vehicle harder to tip over.
        body.automaticCenterOfMass = false;
        body.centerOfMass = {0.0f, 0.6f, 0.0f};
        SceneObject& chassis = world.createObject("Body", &root);
        chassis.transform().setLocalPosition({0.0f, 1.1f, 0.0f});
        // Spans y from 0.6 to 1.6, which leaves the box clear of the ground and the wheels to
        // carry the vehicle.
        chassis.addComponent<BoxCollider>().size = {2.0f, 1.0f, 4.0f};
        vehicle = &root.addComponent<VehicleController>();
        // A wheel is a bare child object that marks a position; the controller gets its handle,
        // not a pointer.
        auto wheel = [&](const char* name, glm::vec3 at) {
            SceneObject& w = world.createObject(name, &root);
            w.transform().setLocalPosition(at);
            return w.handle();
        };
        vehicle->frontLeftWheel = wheel("FL", {-0.9f, 0.5f, 1.4f});
        vehicle->frontRightWheel = wheel("FR", {0.9f, 0.5f, 1.4f});
        vehicle->rearLeftWheel = wheel("RL", {-0.9f, 0.5f, -1.4f});
        vehicle->rearRightWheel = wheel("RR", {0.9f, 0.5f, -1.4f});
        // Woken once the chassis and the four wheel handles are in place, so the controller does
        // not start half set up.
        world.wake(root);

        SceneObject& ui = canvas();
        // addComponent returns the new component, so object() steps back to the element to add the
        // next one beside the Image.
        lever = &element(ui, "Lever", {0, -40}, {40, 160})
                     .addComponent<Image>()
                     .object()
                     .addComponent<Slider>();
        lever->direction = SliderDirection::BottomToTop;
        // A starting value away from both ends, set without telling listeners. The finger test
        // later expects more than 0.7.
        lever->setValueWithoutNotify(0.2f);
        gas = &element(ui, "Gas", {190, -80}, {60, 80})
                   .addComponent<Image>()
                   .object()
                   .addComponent<PedalControl>();
        gas->kind = PedalKind::Accelerator;
        SceneObject& wheels = element(ui, "WheelGroup", {-170, -60}, {120, 120});
        steering = &element(wheels, "Wheel", {0, 0}, {120, 120})
                        .addComponent<Image>()
                        .object()
                        .addComponent<SteeringWheel>();
        // Shares its centre with the wheel group, so the two overlap. DrivingControls receives
        // both handles, one for the wheel and one for the buttons.
        SceneObject& buttons = element(ui, "ButtonGroup", {-170, -60}, {140, 60});
        // With 50 wide buttons at -40 and 40, Left spans -65 to -15 and Right 15 to 65, inside the
        // 140 wide group and with a gap between them.
        for (auto [name, kind, x] : {std::tuple{"Left", PedalKind::SteerLeft, -40.0f},
                                     std::tuple{"Right", PedalKind::SteerRight, 40.0f}})
            element(buttons, name, {x, 0}, {50, 50})
                .addComponent<Image>()
                .object()
                .addComponent<PedalControl>()
                .kind = kind;
        DrivingControls& controls = ui.addComponent<DrivingControls>();
        controls.wheelGroup = wheels.handle();
        controls.buttonGroup = buttons.handle();
        world.wake(ui);
        open();
        frames(30);  // settles on its springs
    }

    // Sends one touch event. Fingers share a touch device and are told apart by id, so a finger
    // must keep its id from down to up.
    void finger(Uint32 type, SDL_FingerID id, glm::vec2 screenPoint) {
        glm::vec2 w = player->windowPointOf(screenPoint);
        glm::ivec2 size = player->window().size();
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        // SDL gives touches as fractions of the window. Half a pixel is added to aim at the
        // pixel's centre: 240 in a 480 wide window becomes 240.5 / 480, which scales back to pixel
        // 240 instead of falling on its edge.
        e.tfinger.x = (w.x + 0.5f) / static_cast<float>(size.x);
        e.tfinger.y = (w.y + 0.5f) / static_cast<float>(size.y);
        SDL_PushEvent(&e);
    }
    glm::vec2 centreOf(Component& c) { return c.getComponent<RectTransform>()->screenCenter(); }

    // Holds what the vehicle was last given, so frames have to run between pushing input and
    // reading this.
    const DriverInput& in() const { return vehicle->lastInput(); }

    VehicleController* vehicle = nullptr;
    Slider* lever = nullptr;
    PedalControl* gas = nullptr;
    SteeringWheel* steering = nullptr;
    SDL_Joystick* pad = nullptr;
    // Stays negative until a virtual pad is attached, which tells TearDown whether there is one to
    // detach.
    int padIndex = -1;
};

TEST_F(DrivingTest, KeysDriveSteerAndHoldTheHandbrakeInEveryScheme) {
    drivingScene();
    struct Row {
        SDL_Keycode drive, steer;
        float accelerator, reverse, steering;
    };
    // Arrows and letters are both covered, and each of the two drive directions is paired once
    // with left and once with right.
    const Row rows[] = {
        {SDLK_UP, SDLK_RIGHT, 1.0f, 0.0f, 1.0f},
        {SDLK_w, SDLK_a, 1.0f, 0.0f, -1.0f},
        {SDLK_DOWN, SDLK_LEFT, 0.0f, 1.0f, -1.0f},
        {SDLK_s, SDLK_d, 0.0f, 1.0f, 1.0f},
    };
    for (SteeringScheme scheme :
         {SteeringScheme::Wheel, SteeringScheme::Buttons, SteeringScheme::Tilt}) {
        setSteeringScheme(scheme);
        for (const Row& r : rows) {
            std::string what = std::string(SDL_GetKeyName(r.drive)) + "+" +
                               SDL_GetKeyName(r.steer) + " scheme " +
                               std::to_string(static_cast<int>(scheme));
            pushKey(r.drive, true);
            pushKey(r.steer, true);
            // A few frames let the events travel from the queue to the vehicle. The comparisons
            // are exact, so keys must by then read as full 0 or 1.
            frames(4);
            EXPECT_EQ(in().accelerator, r.accelerator) << what;
            EXPECT_EQ(in().reverse, r.reverse) << what;
            EXPECT_EQ(in().steer, r.steering) << what;
            // Both keys are let go before the next row, or a held Up would still be down when Down
            // is tried.
            pushKey(r.drive, false);
            pushKey(r.steer, false);
            frames(4);
            EXPECT_EQ(in().accelerator + in().reverse, 0.0f) << what;
            EXPECT_EQ(in().steer, 0.0f) << what;
        }
        pushKey(SDLK_SPACE, true);
        // The handbrake is given 20 frames to reach exactly 1, but has to be back at 0 within 4.
        frames(20);
        EXPECT_EQ(in().handbrake, 1.0f) << "Space held";
        pushKey(SDLK_SPACE, false);
        frames(4);
        EXPECT_EQ(in().handbrake, 0.0f) << "Space let go";
    }
}

TEST_F(DrivingTest, AGamepadsTriggersStickAndAButtonDrive) {
    drivingScene();
    // The offscreen window never has the keyboard focus, without which SDL holds pads still.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Declared as a game controller with SDL's own axis and button counts, so the SDL_CONTROLLER
    // constants below can serve as indices. The result is a device index, or negative on failure.
    padIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                         SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(padIndex, 0) << SDL_GetError();
    // The test needs its own handle, because the virtual axes and buttons are set through an open
    // joystick.
    pad = SDL_JoystickOpen(padIndex);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(padIndex));
    frames(2);  // the player opens the pad it was told of

    struct Row {
        const char* what;
        Sint16 stickX, stickY, rightTrigger, leftTrigger;
        bool a;
        float accelerator, reverse, steering, handbrake;
    };
    // A trigger's raw axis rests at its minimum and reads 0 there.
    const Sint16 up = SDL_JOYSTICK_AXIS_MIN, down = SDL_JOYSTICK_AXIS_MAX;
    // The stick's y axis is negative when pushed forward, hence -32768 for full accelerator. The
    // last row checks that letting go returns the four inputs to 0.
    const Row rows[] = {
        {"right trigger", 0, 0, down, up, false, 1.0f, 0.0f, 0.0f, 0.0f},
        {"stick forward and right", 32767, -32768, up, up, false, 1.0f, 0.0f, 1.0f, 0.0f},
        {"left trigger, stick left", -32768, 0, up, down, false, 0.0f, 1.0f, -1.0f, 0.0f},
        {"A", 0, 0, up, up, true, 0.0f, 0.0f, 0.0f, 1.0f},
        {"nothing", 0, 0, up, up, false, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Row& r : rows) {
        // All five controls are written for each row, so nothing is left over from the row before.
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, r.stickX);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, r.stickY);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, r.rightTrigger);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, r.leftTrigger);
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, r.a ? 1 : 0);
        frames(4);
        // Axis values are scaled from integers and get a small tolerance; the handbrake comes from
        // a button and is compared exactly.
        EXPECT_NEAR(in().accelerator, r.accelerator, 1e-3f) << r.what;
        EXPECT_NEAR(in().reverse, r.reverse, 1e-3f) << r.what;
        EXPECT_NEAR(in().steer, r.steering, 1e-3f) << r.what;
        EXPECT_EQ(in().handbrake, r.handbrake) << r.what;
    }
}

TEST_F(DrivingTest, ThreeFingersWorkTheLeverThePedalAndTheWheelTogether) {
    drivingScene();
    glm::vec2 leverAt = centreOf(*lever), gasAt = centreOf(*gas), wheelAt = centreOf(*steering);
    finger(SDL_FINGERDOWN, 11, leverAt);
    finger(SDL_FINGERDOWN, 12, gasAt);
    // Held 50 pixels above the hub, within the wheel's 60 pixel radius. The turn is measured
    // around the centre, where a finger would have no direction.
    finger(SDL_FINGERDOWN, 13, wheelAt + glm::vec2(0.0f, 50.0f));
    frames(2);
    ASSERT_TRUE(gas->pressed);
    ASSERT_TRUE(steering->isHeld());
    // The lever slides up while the wheel turns a quarter clockwise, in the same frames.
    for (int step = 1; step <= 9; ++step) {
        // Goes from 80 degrees at step 1 to 0 at step 9, which takes the finger from above the hub
        // to its right: a quarter turn clockwise.
        float a = glm::radians(90.0f - 10.0f * static_cast<float>(step));
        finger(SDL_FINGERMOTION, 11, leverAt + glm::vec2(0.0f, 7.0f * static_cast<float>(step)));
        finger(SDL_FINGERMOTION, 13, wheelAt + 50.0f * glm::vec2(std::cos(a), std::sin(a)));
        // A frame for each step makes the wheel follow nine turns of 10 degrees instead of one
        // jump.
        frames(1);
    }
    frames(10);
    // The finger ends 9 * 7 = 63 pixels above the middle of a 160 high lever, (80 + 63) / 160 or
    // about 0.89 of its height, well past the limit.
    EXPECT_GT(lever->value(), 0.7f);
    EXPECT_NEAR(steering->angle(), 90.0f, 3.0f);
    EXPECT_TRUE(gas->pressed) << "the middle finger never moved";
    EXPECT_EQ(in().accelerator, 1.0f);
    EXPECT_NEAR(in().steer, steering->value(), 1e-4f);
    EXPECT_GT(in().steer, 0.3f);

    finger(SDL_FINGERUP, 12, gasAt);
    frames(3);
    EXPECT_FALSE(gas->pressed);
    EXPECT_TRUE(steering->isHeld()) << "lifting one finger leaves the others";
    EXPECT_EQ(in().accelerator, 0.0f);
    // The fingers lift where their last motion left them, 50 to the right and 63 up, so the
    // release itself does not move a control.
    finger(SDL_FINGERUP, 13, wheelAt + glm::vec2(50.0f, 0.0f));
    finger(SDL_FINGERUP, 11, leverAt + glm::vec2(0.0f, 63.0f));
    // One second of game time for the wheel to return; the angle must then be exactly 0, not
    // merely close.
    frames(60);
    EXPECT_EQ(steering->angle(), 0.0f) << "the wheel springs back once let go";
}

}  // namespace
}  // namespace furrow::test
