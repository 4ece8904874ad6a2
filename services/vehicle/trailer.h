#pragma once
// Trailer: a towed body on its own raycast wheels. It sits on the trailer's root, which carries a
// Rigidbody and a Joint (a HingeJoint about the vertical axis makes a hitch that swings; give it a
// swingLimit of some 25 degrees so that the trailer pitches and rolls on its own wheels rather
// than with the tractor's body, which would press its axle into the ground or lift a wheel).
// Hitching sets the joint's connected body to the towing vehicle's Rigidbody and enables this
// component, which switches the joint on if it is off; attach() does all of it (and can first place
// the trailer's tongue on the vehicle's hitch point). A parked trailer keeps its joint off: a joint
// with no connected body would pin it to the world.
//
// Enabled and hitched, the trailer rolls freely and brakes with its towing vehicle. Disabled it is
// parked: its wheels still carry it, held by the parking brake. Its wheels never rest on the body
// it is jointed to.

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "services/vehicle/suspension.h"
#include "services/vehicle/vehicle_system.h"

namespace furrow {

class VehicleController;

namespace vehicle_detail {
class WheelSet;
}

class Trailer final : public Behaviour, public WheeledBody {
public:
    Trailer();
    ~Trailer() override;

    // ---- scene fields ----
    std::vector<Handle<SceneObject>> wheels;  // child objects placed at the wheel centres
    float wheelRadius = 0.5f;
    VehicleSuspension suspension;
    glm::vec3 hitchPoint{0.0f, 0.6f, 2.5f};  // the tongue, in the trailer's local coordinates
    float brakeForce = 4000.0f;              // newtons per wheel: parking brake, full braking
    bool followBrakes = true;                // brakes as hard as the towing vehicle does
    float coastDeceleration = 0.2f;          // m/s^2 of rolling resistance

    // The vehicle the joint ties this trailer to (none while the joint is off, unconnected or
    // tied to something that is not a vehicle).
    Handle<VehicleController> towingVehicle() const;
    bool isAttached() const;

    // Hitches to the vehicle: with snapToHitch the trailer is first moved (with everything on it)
    // so that its tongue meets the vehicle's hitch point, facing the way the vehicle faces. Then
    // the joint is enabled and connected at the tongue, the trailer's body made dynamic and this
    // component enabled. Throws SceneError (scene.missing-component) when the trailer has no
    // Joint or the vehicle no Rigidbody.
    void attach(VehicleController& vehicle, bool snapToHitch = true);
    // Lets go: the joint is switched off and this component disabled (the trailer parks).
    void detach();
    // detach(), for scene bindings.
    void Detach() { detach(); }

    int wheelCount() const;
    // A wheel as it was in the last tick; throws SceneError (scene.missing-entry) past the wheels.
    const WheelReadout& wheel(int index) const;

    void awake() override;
    void onEnable() override;
    void onDestroy() override;
    void stepWheels(double dt) override;
    void placeWheelVisuals() override;

    static void bind(TypeBuilder<Trailer>& type);

private:
    void buildWheels();
    std::unique_ptr<vehicle_detail::WheelSet> wheels_;
};

}  // namespace furrow
