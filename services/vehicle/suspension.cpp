// VehicleSuspension: its fields as a record in vehicle and trailer settings.
#include "services/vehicle/suspension.h"

#include "engine/core/registry.h"

namespace furrow {

void VehicleSuspension::bind(TypeBuilder<VehicleSuspension>& type) {
    type FURROW_FIELDS(VehicleSuspension, restLength, travel, stiffness, compressionDamping,
                       relaxationDamping, frictionSlip, rollInfluence);
}

}  // namespace furrow
