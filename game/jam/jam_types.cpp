#include "game/jam/jam_types.h"

#include "engine/core/registry.h"

namespace furrow {

void registerJamTypes(Registry& /*registry*/) {}

}  // namespace furrow
