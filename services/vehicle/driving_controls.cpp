// The on-screen driving controls: pedals, the steering wheel, the controls canvas and the
// process-wide steering scheme.
#include "services/vehicle/driving_controls.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <glm/trigonometric.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "services/vehicle/vehicle_math.h"
#include "services/vehicle/vehicle_types.h"

namespace furrow {

// Pointer events set pedal flags and turn the wheel, and DrivingControls reduces them to
// pedalPressed and a single touchSteer value chosen by the steering scheme. The scheme is one
// variable shared by the whole process, so a canvas compares it with the one it last showed in
// update and switches its groups when they differ. Canvases enter the World's hub when enabled and
// leave it when disabled, and the hub's active() picks the newest usable one.
void PedalControl::bind(TypeBuilder<PedalControl>& type) {
    type FURROW_FIELDS(PedalControl, kind, pressed);
    type.range("kind", PedalKind::Accelerator, PedalKind::SteerRight);
    type.property("heldByPointer", [](const PedalControl& p) { return p.heldByPointer(); });
}

void SteeringWheel::bind(TypeBuilder<SteeringWheel>& type) {
    type FURROW_FIELDS(SteeringWheel, maxSteeringAngle, returnSpeed);
    type.property(
            "angle", [](const SteeringWheel& w) { return w.angle(); },
            [](SteeringWheel& w, float a) { w.setAngle(a); })
        .property("value", [](const SteeringWheel& w) { return w.value(); })
        .property("isHeld", [](const SteeringWheel& w) { return w.isHeld(); });
}

void DrivingControls::bind(TypeBuilder<DrivingControls>& type) {
    using D = DrivingControls;
    type FURROW_FIELDS(D, accelerator, brake, reverse, handbrake, steerLeft, steerRight,
                       steeringWheel, wheelGroup, buttonGroup, tiltSensitivity, tiltDeadZone);
    // This property reads and writes the process-wide scheme, so setting it on one canvas changes
    // it for the others too.
    type.property(
            "steeringScheme", [](const D&) { return steeringSchemeIndex(); },
            [](D& d, int index) { d.SetSteeringScheme(index); })
        .property("touchSteer", [](const D& d) { return d.touchSteer(); });
    type FURROW_OPS(D, SetSteeringScheme);
}

namespace {

SteeringScheme gScheme = kDefaultSteeringScheme;

// An empty or dead handle is skipped, and setActive is called only when the state really changes.
void setShown(const Handle<SceneObject>& object, bool shown) {
    if (SceneObject* o = object.get(); o && o->activeSelf() != shown) o->setActive(shown);
}

}  // namespace

// ---- the steering scheme ----

SteeringScheme steeringScheme() {
    return gScheme;
}

void setSteeringScheme(SteeringScheme scheme) {
    // Going through the index check drops an enum value that was cast from a number outside 0..2.
    setSteeringSchemeIndex(static_cast<int>(scheme));
}

bool setSteeringSchemeIndex(int index) {
    if (index < 0 || index > 2) return false;
    gScheme = static_cast<SteeringScheme>(index);
    return true;
}

float tiltSteer(float tilt, float sensitivity, float deadZone) {
    tilt = finiteOr(tilt, 0.0f);
    // The cap at 0.99 keeps the divisor below from reaching zero.
    deadZone = std::clamp(finiteOr(deadZone, 0.0f), 0.0f, 0.99f);
    float magnitude = std::fabs(tilt);
    if (magnitude <= deadZone) return 0.0f;
    // Subtracting the dead zone makes steering grow from 0 at its edge instead of jumping. With
    // sensitivity 2 and dead zone 0.05, a tilt of 0.24 gives 0.19 / 0.95 * 2 = 0.4.
    float steer = (magnitude - deadZone) / (1.0f - deadZone) * finiteOr(sensitivity, 1.0f);
    return std::clamp(std::copysign(steer, tilt), -1.0f, 1.0f);
}

// ---- pedals ----

void PedalControl::onPointerDown(const PointerEvent& event) {
    // A pointer is listed once even if its press arrives twice, so a single release is enough to
    // remove it.
    if (std::find(holders_.begin(), holders_.end(), event.pointerId) == holders_.end())
        holders_.push_back(event.pointerId);
    pressed = true;
}

void PedalControl::onPointerUp(const PointerEvent& event) {
    auto it = std::find(holders_.begin(), holders_.end(), event.pointerId);
    // A release from a pointer that is not holding the pedal must not clear a flag set by code.
    if (it == holders_.end()) return;
    holders_.erase(it);
    // With two fingers on the pedal, it stays pressed until the second one lifts.
    if (holders_.empty()) pressed = false;
}

void PedalControl::onDisable() {
    if (holders_.empty()) return;
    holders_.clear();
    pressed = false;
}

// ---- the steering wheel ----

float SteeringWheel::value() const {
    float lock = std::fabs(finiteOr(maxSteeringAngle, 0.0f));
    // A wheel with practically no travel steers nothing, which also avoids dividing by zero.
    if (lock < 1e-3f) return 0.0f;
    return std::clamp(angle_ / lock, -1.0f, 1.0f);
}

void SteeringWheel::setAngle(float degrees) {
    float lock = std::fabs(finiteOr(maxSteeringAngle, 0.0f));
    angle_ = std::clamp(finiteOr(degrees, 0.0f), -lock, lock);
    showAngle();
}

bool SteeringWheel::pointerAngle(glm::vec2 position, float& degrees) const {
    auto placement = placementOf(object());
    if (!placement) return false;
    glm::vec2 d = position - placement->screenCenter();
    // This close to the centre the direction is undefined or swings wildly with tiny movements.
    if (glm::length(d) < 1.0f) return false;
    degrees = glm::degrees(std::atan2(d.y, d.x));
    return true;
}

void SteeringWheel::onPointerDown(const PointerEvent& event) {
    if (held_) return;  // one hand on the wheel at a time
    held_ = true;
    pointerId_ = event.pointerId;
    // A press on the centre gives no angle, so tracking_ stays false and the first usable drag
    // only sets the reference, without turning the wheel.
    tracking_ = pointerAngle(event.position, lastPointerAngle_);
}

// Turns are summed from the change between successive events, so the wheel can go well past half a
// turn. A pointer moving from 170 to -170 degrees has gone 20 counter-clockwise, which lowers
// angle_ by 20. A drag event on the centre is ignored and keeps the last reference.
void SteeringWheel::onDrag(const PointerEvent& event) {
    if (!held_ || event.pointerId != pointerId_) return;
    float now = 0.0f;
    if (!pointerAngle(event.position, now)) return;
    // Counter-clockwise on the screen is a turn to the left.
    if (tracking_) setAngle(angle_ - wrapDegrees(now - lastPointerAngle_));
    // The reference moves on even when setAngle stops at the lock, so dragging back turns the
    // wheel at once instead of first undoing the excess.
    lastPointerAngle_ = now;
    tracking_ = true;
}

void SteeringWheel::onPointerUp(const PointerEvent& event) {
    // Other pointers lifting do not release the wheel.
    if (held_ && event.pointerId == pointerId_) held_ = tracking_ = false;
}

void SteeringWheel::onDisable() {
    // Letting go here means a wheel shown again can be grabbed by a new pointer; it is centred at
    // once, without the spring.
    held_ = tracking_ = false;
    setAngle(0.0f);
}

void SteeringWheel::update() {
    if (held_ || angle_ == 0.0f) return;
    // At 540 degrees per second and 60 frames per second the step is 9 degrees, so full lock at
    // 270 takes half a second to return.
    float step =
        std::fabs(finiteOr(returnSpeed, 0.0f)) * static_cast<float>(world().time().deltaTime);
    // The last step lands exactly on 0 rather than swinging past it, which lets the early return
    // above end the motion.
    if (std::fabs(angle_) <= step)
        angle_ = 0.0f;
    else
        angle_ -= std::copysign(step, angle_);
    showAngle();
}

void SteeringWheel::showAngle() {
    glm::vec3 e = transform().localEulerAngles();
    // angle_ counts clockwise while a positive turn about z is counter-clockwise, hence the minus
    // sign. x and y keep their values.
    transform().setLocalEulerAngles({e.x, e.y, -angle_});
}

// ---- the driving controls canvas ----

bool DrivingControls::pedalPressed(PedalKind kind) const {
    const Handle<PedalControl>* ref = nullptr;
    switch (kind) {
        case PedalKind::Accelerator:
            ref = &accelerator;
            break;
        case PedalKind::Brake:
            ref = &brake;
            break;
        case PedalKind::Reverse:
            ref = &reverse;
            break;
        case PedalKind::Handbrake:
            ref = &handbrake;
            break;
        case PedalKind::SteerLeft:
            ref = &steerLeft;
            break;
        case PedalKind::SteerRight:
            ref = &steerRight;
            break;
    }
    // A kind outside the enum leaves ref null and reads as not pressed.
    PedalControl* pedal = ref ? ref->get() : nullptr;
    return pedal && pedal->pressed;
}

float DrivingControls::touchSteer() const {
    switch (steeringScheme()) {
        case SteeringScheme::Wheel: {
            SteeringWheel* wheel = steeringWheel.get();
            // A hidden or disabled wheel gives 0.
            return wheel && wheel->isActiveAndEnabled() ? wheel->value() : 0.0f;
        }
        case SteeringScheme::Buttons:
            // Both buttons held together cancel out to 0.
            return (pedalPressed(PedalKind::SteerRight) ? 1.0f : 0.0f) -
                   (pedalPressed(PedalKind::SteerLeft) ? 1.0f : 0.0f);
        case SteeringScheme::Tilt:
            return tiltSteer(world().input().tilt(), tiltSensitivity, tiltDeadZone);
    }
    return 0.0f;
}

void DrivingControls::SetSteeringScheme(int index) {
    if (setSteeringSchemeIndex(index)) showScheme(steeringScheme());
}

void DrivingControls::awake() {
    // The order must match the values of PedalKind, because the kind is used as the index.
    Handle<PedalControl>* byKind[] = {&accelerator, &brake,     &reverse,
                                      &handbrake,   &steerLeft, &steerRight};
    for (PedalControl* pedal : object().getComponentsInChildren<PedalControl>(true)) {
        int kind = static_cast<int>(pedal->kind);
        if (kind < 0 || kind >= static_cast<int>(std::size(byKind))) continue;  // bad scene data
        Handle<PedalControl>& slot = *byKind[kind];
        // Only an empty slot is filled, so a reference set beforehand wins over the search, and
        // the first pedal found wins over later ones.
        if (!slot) slot = Handle<PedalControl>(pedal);
    }
    if (!steeringWheel)
        if (auto wheels = object().getComponentsInChildren<SteeringWheel>(true); !wheels.empty())
            steeringWheel = Handle<SteeringWheel>(wheels.front());
}

void DrivingControls::onEnable() {
    world().service<DrivingControlsHub>().add(*this);
    // The groups are set right away, since the scheme may have changed while this canvas was
    // disabled.
    showScheme(steeringScheme());
}

void DrivingControls::onDisable() {
    // A missing hub is accepted here, as there is then nothing to leave.
    if (auto* hub = world().findService<DrivingControlsHub>()) hub->remove(*this);
}

void DrivingControls::update() {
    if (!shown_ || shownScheme_ != steeringScheme()) showScheme(steeringScheme());
}

void DrivingControls::showScheme(SteeringScheme scheme) {
    setShown(wheelGroup, scheme == SteeringScheme::Wheel);
    setShown(buttonGroup, scheme == SteeringScheme::Buttons);
    shownScheme_ = scheme;
    shown_ = true;
}

// ---- the hub ----

DrivingControlsHub::DrivingControlsHub(World&) {}

void DrivingControlsHub::add(DrivingControls& controls) {
    // Removing first avoids a duplicate and moves controls that are enabled again to the end,
    // where active() looks first.
    remove(controls);
    enabled_.emplace_back(&controls);
}

// Entries whose controls no longer exist are swept out in the same pass, so the list does not
// gather dead handles.
void DrivingControlsHub::remove(DrivingControls& controls) {
    std::uint64_t id = controls.id();
    std::erase_if(enabled_,
                  [id](const Handle<DrivingControls>& h) { return !h.alive() || h.id() == id; });
}

DrivingControls* DrivingControlsHub::active() const {
    // The search runs from the newest entry back and passes over controls that are listed but not
    // usable now, so an older canvas can take over.
    for (auto it = enabled_.rbegin(); it != enabled_.rend(); ++it)
        if (DrivingControls* c = it->get(); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

}  // namespace furrow
