#pragma once
// Registers the vehicle package (VehicleController, Trailer, ChaseCamera, DrivingControls,
// PedalControl, SteeringWheel, EngineSound, the VehicleSuspension record and the global
// "vehicle.steeringScheme") with the registry. Link furrow_svc_vehicle.

namespace furrow {
class Registry;
void registerVehicleTypes(Registry& registry);

// The process-wide steering scheme as the int scenes and scenarios read (0 wheel, 1 buttons,
// 2 tilt).
int steeringSchemeIndex();
}  // namespace furrow
