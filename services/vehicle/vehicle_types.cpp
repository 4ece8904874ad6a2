// Registry entries of the vehicle package; each type binds itself in its own .cpp.
#include "services/vehicle/vehicle_types.h"

#include "engine/core/registry.h"
#include "services/vehicle/chase_camera.h"
#include "services/vehicle/driving_controls.h"
#include "services/vehicle/engine_sound.h"
#include "services/vehicle/suspension.h"
#include "services/vehicle/trailer.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

// The cast exposes the enumerators' numeric values to scenes and scenarios, so reordering the
// scheme enum would change what their stored numbers mean.
int steeringSchemeIndex() {
    return static_cast<int>(steeringScheme());
}

void registerVehicleTypes(Registry& reg) {
    FURROW_REGISTER(reg, VehicleSuspension, VehicleController, Trailer, ChaseCamera, PedalControl,
                    SteeringWheel, DrivingControls)
    FURROW_REGISTER(reg, EngineSound)
    reg.addGlobal("vehicle.steeringScheme", {[] { return Value(steeringSchemeIndex()); },
                                             [](const Value& v) {
                                                 // Writing the global converts the value to an int
                                                 // first and then goes through
                                                 // setSteeringSchemeIndex(), so scene data uses the
                                                 // same numbers that the getter above returns.
                                                 // Neither lambda captures anything: the scheme is
                                                 // shared by the whole process, not held per registry
                                                 // or World.
                                                 int index = 0;
                                                 ValueTraits<int>::from(v, index,
                                                                        "vehicle.steeringScheme");
                                                 setSteeringSchemeIndex(index);
                                             }});
}

}  // namespace furrow
