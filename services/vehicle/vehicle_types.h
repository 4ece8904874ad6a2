#pragma once
// Registers the vehicle package (VehicleController, Trailer, ChaseCamera, DrivingControls,
// PedalControl, SteeringWheel, EngineSound, the VehicleSuspension record and the global
// "vehicle.steeringScheme") with the registry. Link furrow_svc_vehicle.

namespace furrow {
class Registry;
void registerVehicleTypes(Registry& registry);
}  // namespace furrow
