#include "game/frontend/frontend_types.h"

#include "engine/core/registry.h"

namespace furrow {

void registerFrontendTypes(Registry& /*registry*/) {}

}  // namespace furrow
