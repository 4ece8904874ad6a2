// The trailer: free-rolling raycast wheels, a hitch through the engine's joint, parking brake.
#include "services/vehicle/trailer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "services/vehicle/vehicle_controller.h"
#include "services/vehicle/vehicle_math.h"
#include "services/vehicle/wheel_set.h"

namespace furrow {

// Runs a towed body whose wheels only roll and brake, never drive or steer. awake() registers it
// with the VehicleSystem and builds the wheel set, and stepWheels() then turns the state of the
// joint and of this component into one brake force for every wheel. attach() and detach() change
// that state: the joint's connected body decides which vehicle tows, and the enabled flag decides
// between following its brakes and parking.
void Trailer::bind(TypeBuilder<Trailer>& type) {
    type FURROW_FIELDS(Trailer, wheels, wheelRadius, suspension, hitchPoint, brakeForce,
                       followBrakes, coastDeceleration);
    type.property("isAttached", [](const Trailer& t) { return t.isAttached(); })
        .property("towingVehicle", [](const Trailer& t) { return t.towingVehicle(); })
        .property("wheelCount", [](const Trailer& t) { return t.wheelCount(); });
    type FURROW_OPS(Trailer, Detach);
    type.needs([](const Trailer& t, Needs& n) {
        n.component<Rigidbody>(t.object().handle(), "(object)");
        n.component<Joint>(t.object().handle(), "(object)");
    });
}

// Defaulted here because unique_ptr needs the full WheelSet type to destroy it, and the header
// only declares it.
Trailer::Trailer() = default;
Trailer::~Trailer() = default;

Handle<VehicleController> Trailer::towingVehicle() const {
    Joint* joint = getComponent<Joint>();
    if (!joint || !joint->isActiveAndEnabled()) return none;
    Rigidbody* body = joint->connectedBody.get();
    return body ? Handle<VehicleController>(body->getComponent<VehicleController>()) : none;
}

bool Trailer::isAttached() const {
    Joint* joint = getComponent<Joint>();
    return towingVehicle().alive() && joint && joint->isConnected();
}

void Trailer::attach(VehicleController& vehicle, bool snapToHitch) {
    // Both components are fetched before anything changes, so a missing one throws with the
    // trailer still where it was.
    Joint& joint = requireComponent<Joint>();
    Rigidbody& towBody = vehicle.requireComponent<Rigidbody>();
    if (snapToHitch) {
        glm::quat rotation = vehicle.transform().rotation();
        // The tongue's offset from the trailer's origin once turned and scaled. With no rotation,
        // unit scale, hitchPoint (0, 0.6, 2.5) and a vehicle hitch at (0, 0.6, -3), the trailer
        // lands at (0, 0, -5.5).
        glm::vec3 tongue = rotation * (hitchPoint * transform().lossyScale());
        teleport(object(), vehicle.hitchWorldPoint() - tongue, rotation);
    }
    joint.anchor = hitchPoint;
    joint.connectedBody = Handle<Rigidbody>(&towBody);
    joint.setEnabled(true);
    if (Rigidbody* own = getComponent<Rigidbody>()) own->isKinematic = false;
    setEnabled(true);
}

void Trailer::detach() {
    if (Joint* joint = getComponent<Joint>()) {
        joint->connectedBody = none;
        joint->setEnabled(false);
    }
    setEnabled(false);
}

int Trailer::wheelCount() const {
    return wheels_ ? wheels_->count() : 0;
}

const WheelReadout& Trailer::wheel(int index) const {
    if (index < 0 || index >= wheelCount())
        throwMissingEntry(*this, "wheels", index, static_cast<std::size_t>(wheelCount()));
    return wheels_->readout(index);
}

void Trailer::onEnable() {
    // Hitching sets the joint's connected body and enables the trailer: the joint comes on with it.
    Joint* joint = getComponent<Joint>();
    if (joint && joint->connectedBody.alive() && !joint->enabled()) joint->setEnabled(true);
}

void Trailer::awake() {
    // Registration lasts until onDestroy(), not until the component is disabled, so that a parked
    // trailer can still be stepped with its brake on.
    world().service<VehicleSystem>().add(*this);
    buildWheels();
    requireComponent<Rigidbody>();
}

void Trailer::onDestroy() {
    if (auto* system = world().findService<VehicleSystem>()) system->remove(*this);
}

void Trailer::buildWheels() {
    std::vector<vehicle_detail::WheelDef> defs;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        SceneObject* w = wheels[i].get();
        if (!w || !w->isDescendantOf(object())) {
            world().reportError(vehicle_errc::kMissingWheel,
                                describe() + ": wheels[" + std::to_string(i) + "]" +
                                    (w ? " is not beneath the trailer" : " is not set"));
            // A skipped entry closes the gap: with wheels[1] unset, wheel(1) reads the wheel made
            // from wheels[2].
            continue;
        }
        // A trailer's wheels all sit behind the hitch; none of them steers.
        defs.push_back(vehicle_detail::wheelDefOf(object(), *w, wheelRadius, false));
    }
    wheels_ = std::make_unique<vehicle_detail::WheelSet>(std::move(defs));
}

void Trailer::stepWheels(double dt) {
    Rigidbody* body = getComponent<Rigidbody>();
    if (!body || !wheels_ || !(dt > 0.0)) return;
    float full = std::max(0.0f, finiteOr(brakeForce, 0.0f));
    float mass = std::isfinite(body->mass) && body->mass > 0.0f ? body->mass : 0.0f;
    // Rolling resistance is a force for the whole body, split between the wheels: 0.2 m/s^2 at
    // 2000 kg over four wheels is 100 N each. The max with 1 avoids dividing by zero when there
    // are no wheels.
    float coast = std::max(0.0f, finiteOr(coastDeceleration, 0.0f)) * mass /
                  static_cast<float>(std::max(1, wheels_->count()));
    VehicleController* tow = towingVehicle().get();
    float brake = 0.0f;
    if (!isActiveAndEnabled())
        brake = full;  // parked
    else if (followBrakes && tow)
        brake = tow->brakeInput() * full;
    std::vector<vehicle_detail::WheelCommand> commands(static_cast<std::size_t>(wheels_->count()));
    for (auto& c : commands) c.brakeForce = brake + coast;
    // Only a hitched, enabled trailer is woken, when its vehicle has throttle or moves faster than
    // 0.5 km/h; a parked one may stay asleep.
    bool wake =
        isActiveAndEnabled() && tow && (tow->throttleInput() > 0.0f || tow->speedKmh() > 0.5f);
    wheels_->step(*body, suspension, commands, dt, wake, true);
}

void Trailer::placeWheelVisuals() {
    if (wheels_) wheels_->placeVisuals(transform());
}

}  // namespace furrow
