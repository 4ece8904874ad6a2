// Registry entries of the vehicle package.
#include "services/vehicle/vehicle_types.h"

#include "engine/core/registry.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "services/vehicle/chase_camera.h"
#include "services/vehicle/driving_controls.h"
#include "services/vehicle/engine_sound.h"
#include "services/vehicle/trailer.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

namespace {

int schemeIndex() {
    return static_cast<int>(steeringScheme());
}

void registerSuspension(Registry& reg) {
    reg.record<VehicleSuspension>("VehicleSuspension")
        .field("restLength", &VehicleSuspension::restLength)
        .field("travel", &VehicleSuspension::travel)
        .field("stiffness", &VehicleSuspension::stiffness)
        .field("compressionDamping", &VehicleSuspension::compressionDamping)
        .field("relaxationDamping", &VehicleSuspension::relaxationDamping)
        .field("frictionSlip", &VehicleSuspension::frictionSlip)
        .field("rollInfluence", &VehicleSuspension::rollInfluence);
}

void registerController(Registry& reg) {
    using V = VehicleController;
    reg.component<V>("VehicleController")
        .field("canControl", &V::canControl)
        .field("maxEngineTorque", &V::maxEngineTorque)
        .field("maxEngineTorqueAtRPM", &V::maxEngineTorqueAtRPM)
        .field("maxEngineRPM", &V::maxEngineRPM)
        .field("minEngineRPM", &V::minEngineRPM)
        .field("automaticGears", &V::automaticGears)
        .field("gearRatios", &V::gearRatios)
        .field("reverseGearRatio", &V::reverseGearRatio)
        .field("finalDriveRatio", &V::finalDriveRatio)
        .field("drivetrainEfficiency", &V::drivetrainEfficiency)
        .field("wheelDrive", &V::wheelDrive)
        .field("biasedFrontShare", &V::biasedFrontShare)
        .field("tractionControl", &V::tractionControl)
        .field("maxSpeedKmh", &V::maxSpeedKmh)
        .field("maxReverseSpeedKmh", &V::maxReverseSpeedKmh)
        .field("throttleResponse", &V::throttleResponse)
        .field("brakeForce", &V::brakeForce)
        .field("handbrakeForce", &V::handbrakeForce)
        .field("coastDeceleration", &V::coastDeceleration)
        .field("idleBrake", &V::idleBrake)
        .field("steerAngle", &V::steerAngle)
        .field("highSpeedSteerAngle", &V::highSpeedSteerAngle)
        .field("steerSpeed", &V::steerSpeed)
        .field("frontLeftWheel", &V::frontLeftWheel)
        .field("frontRightWheel", &V::frontRightWheel)
        .field("rearLeftWheel", &V::rearLeftWheel)
        .field("rearRightWheel", &V::rearRightWheel)
        .field("frontWheelRadius", &V::frontWheelRadius)
        .field("rearWheelRadius", &V::rearWheelRadius)
        .field("suspension", &V::suspension)
        .field("hitchPoint", &V::hitchPoint)
        .property("direction", [](const V& v) { return v.direction(); })
        .property("engineRPM", [](const V& v) { return v.engineRPM(); })
        .property("throttleInput", [](const V& v) { return v.throttleInput(); })
        .property("brakeInput", [](const V& v) { return v.brakeInput(); })
        .property(
            "handbrakeInput", [](const V& v) { return v.handbrakeInput(); },
            [](V& v, float h) { v.setHandbrakeInput(h); })
        .property("speedKmh", [](const V& v) { return v.speedKmh(); })
        .property("forwardSpeedKmh", [](const V& v) { return v.forwardSpeedKmh(); })
        .property("currentGear", [](const V& v) { return v.currentGear(); })
        .property("steerInput", [](const V& v) { return v.steerInput(); })
        .property("isGrounded", [](const V& v) { return v.isGrounded(); })
        .property("steeringScheme", [](const V&) { return schemeIndex(); })
        .needs([](const V& v, Needs& n) {
            n.set(v.frontLeftWheel, "frontLeftWheel");
            n.set(v.frontRightWheel, "frontRightWheel");
            n.set(v.rearLeftWheel, "rearLeftWheel");
            n.set(v.rearRightWheel, "rearRightWheel");
            n.component<Rigidbody>(v.object().handle(), "(object)");
        });
}

void registerTrailer(Registry& reg) {
    reg.component<Trailer>("Trailer")
        .field("wheels", &Trailer::wheels)
        .field("wheelRadius", &Trailer::wheelRadius)
        .field("suspension", &Trailer::suspension)
        .field("hitchPoint", &Trailer::hitchPoint)
        .field("brakeForce", &Trailer::brakeForce)
        .field("followBrakes", &Trailer::followBrakes)
        .field("coastDeceleration", &Trailer::coastDeceleration)
        .property("isAttached", [](const Trailer& t) { return t.isAttached(); })
        .property("towingVehicle", [](const Trailer& t) { return t.towingVehicle(); })
        .property("wheelCount", [](const Trailer& t) { return t.wheelCount(); })
        .op("Detach", &Trailer::Detach)
        .needs([](const Trailer& t, Needs& n) {
            n.component<Rigidbody>(t.object().handle(), "(object)");
            n.component<Joint>(t.object().handle(), "(object)");
        });
}

void registerCamera(Registry& reg) {
    reg.component<ChaseCamera>("ChaseCamera")
        .field("target", &ChaseCamera::target)
        .field("distance", &ChaseCamera::distance)
        .field("height", &ChaseCamera::height)
        .field("heightOffset", &ChaseCamera::heightOffset)
        .field("pitchAngle", &ChaseCamera::pitchAngle)
        .field("followSharpness", &ChaseCamera::followSharpness)
        .field("turnSharpness", &ChaseCamera::turnSharpness)
        .field("snapDistance", &ChaseCamera::snapDistance)
        .op("Snap", &ChaseCamera::snap);
}

void registerControls(Registry& reg) {
    reg.component<PedalControl>("PedalControl")
        .field("kind", &PedalControl::kind)
        .field("pressed", &PedalControl::pressed)
        .property("heldByPointer", [](const PedalControl& p) { return p.heldByPointer(); });
    reg.component<SteeringWheel>("SteeringWheel")
        .field("maxSteeringAngle", &SteeringWheel::maxSteeringAngle)
        .field("returnSpeed", &SteeringWheel::returnSpeed)
        .property(
            "angle", [](const SteeringWheel& w) { return w.angle(); },
            [](SteeringWheel& w, float a) { w.setAngle(a); })
        .property("value", [](const SteeringWheel& w) { return w.value(); })
        .property("isHeld", [](const SteeringWheel& w) { return w.isHeld(); });
    using D = DrivingControls;
    reg.component<D>("DrivingControls")
        .field("accelerator", &D::accelerator)
        .field("brake", &D::brake)
        .field("reverse", &D::reverse)
        .field("handbrake", &D::handbrake)
        .field("steerLeft", &D::steerLeft)
        .field("steerRight", &D::steerRight)
        .field("steeringWheel", &D::steeringWheel)
        .field("wheelGroup", &D::wheelGroup)
        .field("buttonGroup", &D::buttonGroup)
        .field("tiltSensitivity", &D::tiltSensitivity)
        .field("tiltDeadZone", &D::tiltDeadZone)
        .property(
            "steeringScheme", [](const D&) { return schemeIndex(); },
            [](D& d, int index) { d.SetSteeringScheme(index); })
        .property("touchSteer", [](const D& d) { return d.touchSteer(); })
        .op("SetSteeringScheme", &D::SetSteeringScheme);
}

}  // namespace

void registerVehicleTypes(Registry& reg) {
    registerSuspension(reg);
    registerController(reg);
    registerTrailer(reg);
    registerCamera(reg);
    registerControls(reg);
    reg.bind<EngineSound>("EngineSound");
    reg.addGlobal("vehicle.steeringScheme", {[] { return Value(schemeIndex()); },
                                             [](const Value& v) {
                                                 int index = 0;
                                                 ValueTraits<int>::from(v, index,
                                                                        "vehicle.steeringScheme");
                                                 setSteeringSchemeIndex(index);
                                             }});
}

}  // namespace furrow
