// Registry entries of the minimap.
#include "services/minimap/minimap_types.h"

#include "engine/core/registry.h"
#include "services/minimap/minimap.h"

namespace furrow {

void registerMinimapTypes(Registry& reg) {
    FURROW_REGISTER(reg, MinimapMarker, MinimapRenderer)
}

}  // namespace furrow
