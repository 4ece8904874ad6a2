#pragma once
// The on-screen driving controls: pedals (accelerator, brake, reverse, handbrake and the two steer
// buttons), the on-screen steering wheel, and the DrivingControls canvas that holds them. Also the
// steering scheme, one setting for the whole run that says how touch devices steer: with the
// on-screen wheel, with the steer buttons, or by tilting the device. Keyboard arrows/WASD and the
// gamepad steer in every scheme.
//
// Vehicles read the controls of the active DrivingControls (the one enabled last that is still
// active and enabled); when the canvas is hidden, no on-screen input reaches any vehicle.

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/ui/pointer_events.h"

namespace furrow {

class World;

// ---- the steering scheme ----

enum class SteeringScheme { Wheel = 0, Buttons = 1, Tilt = 2 };

// The scheme a run starts with, until the menu picks one.
inline constexpr SteeringScheme kDefaultSteeringScheme = SteeringScheme::Wheel;

// The current scheme; one setting for the whole process, read by every vehicle.
SteeringScheme steeringScheme();
void setSteeringScheme(SteeringScheme scheme);
// Sets the scheme by its index (0 wheel, 1 buttons, 2 tilt). Any other index changes nothing and
// returns false.
bool setSteeringSchemeIndex(int index);

// ---- pedals ----

enum class PedalKind {
    Accelerator = 0,
    Brake = 1,
    Reverse = 2,
    Handbrake = 3,
    SteerLeft = 4,
    SteerRight = 5,
};

// An on-screen pedal or button. A pointer going down on it presses it and the pointer's release
// lets it go; code may set `pressed` directly (the drive lever does), and that flag stays until
// code or a pointer changes it. The object needs a raycast-target graphic (an Image) to be hit.
class PedalControl final : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    PedalKind kind = PedalKind::Accelerator;
    bool pressed = false;

    // Whether a finger or the mouse holds it now.
    bool heldByPointer() const { return !holders_.empty(); }

    void onPointerDown(const PointerEvent& event) override;
    void onPointerUp(const PointerEvent& event) override;
    // A hidden pedal loses the fingers on it (their release would never arrive); a flag set by
    // code stays.
    void onDisable() override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<PedalControl>& type);

private:
    std::vector<int> holders_;  // pointer ids holding it
};

// ---- the on-screen steering wheel ----

// A wheel the player turns by dragging around its centre; it springs back to straight ahead when
// let go. Its object's rotation about z shows the turn (its pivot should be its centre).
class SteeringWheel final : public Component,
                            public PointerDownHandler,
                            public DragHandler,
                            public PointerUpHandler {
public:
    float maxSteeringAngle = 270.0f;  // degrees the wheel turns each way at full lock
    float returnSpeed = 540.0f;       // degrees per second back to centre once let go

    // Degrees turned, clockwise (to the right) positive, within +-maxSteeringAngle.
    float angle() const { return angle_; }
    // The steering it gives: -1 (full left) .. 1 (full right).
    float value() const;
    bool isHeld() const { return held_; }
    // Turns it from code (tests, tutorials); clamped to the lock.
    void setAngle(float degrees);

    void onPointerDown(const PointerEvent& event) override;
    void onDrag(const PointerEvent& event) override;
    void onPointerUp(const PointerEvent& event) override;
    bool dragsWithoutThreshold() const override { return true; }
    void onDisable() override;
    void update() override;

    static void bind(TypeBuilder<SteeringWheel>& type);

private:
    // The pointer's angle about the wheel's screen centre, degrees counter-clockwise; false when
    // the wheel is not placed on a canvas or the pointer sits on the centre.
    bool pointerAngle(glm::vec2 position, float& degrees) const;
    void showAngle();

    float angle_ = 0.0f;
    float lastPointerAngle_ = 0.0f;
    bool held_ = false;
    bool tracking_ = false;  // lastPointerAngle_ is valid
    int pointerId_ = 0;
};

// ---- the driving controls canvas ----

class DrivingControls final : public Component {
public:
    // Left empty, a pedal reference is filled at wake with the first pedal of that kind beneath.
    Handle<PedalControl> accelerator;
    Handle<PedalControl> brake;
    Handle<PedalControl> reverse;
    Handle<PedalControl> handbrake;
    Handle<PedalControl> steerLeft;
    Handle<PedalControl> steerRight;
    Handle<SteeringWheel> steeringWheel;
    // Shown only in their scheme: the wheel's group in the wheel scheme, the steer buttons' group
    // in the buttons scheme (neither for tilt).
    Handle<SceneObject> wheelGroup;
    Handle<SceneObject> buttonGroup;
    float tiltSensitivity = 2.0f;  // steering per unit of device tilt
    float tiltDeadZone = 0.05f;    // tilt below this steers nothing

    // Whether the pedal of that kind is pressed (false when there is none).
    bool pedalPressed(PedalKind kind) const;
    // Steering from the current scheme's control: the wheel's value, the steer buttons (-1, 0,
    // 1) or the device tilt; -1..1.
    float touchSteer() const;

    // Sets the steering scheme by index (0 wheel, 1 buttons, 2 tilt; others change nothing).
    void SetSteeringScheme(int index);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    // Keeps the scheme groups in step with the steering scheme.
    void update() override;

    static void bind(TypeBuilder<DrivingControls>& type);

private:
    void showScheme(SteeringScheme scheme);
    bool shown_ = false;
    SteeringScheme shownScheme_ = kDefaultSteeringScheme;
};

// Steering from device tilt with a dead zone and a sensitivity; -1..1.
float tiltSteer(float tilt, float sensitivity, float deadZone);

// The World's enabled driving controls.
class DrivingControlsHub {
public:
    explicit DrivingControlsHub(World& world);

    void add(DrivingControls& controls);
    void remove(DrivingControls& controls);
    // The controls enabled last that are still active and enabled; nullptr when none.
    DrivingControls* active() const;

private:
    std::vector<Handle<DrivingControls>> enabled_;
};

}  // namespace furrow
