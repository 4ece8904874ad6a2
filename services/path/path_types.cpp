// Registry entries of the path service.
#include "services/path/path_types.h"

#include "engine/core/registry.h"
#include "services/path/path_follower.h"

namespace furrow {

void registerPathTypes(Registry& reg) {
    FURROW_REGISTER(reg, PathFollower)
}

}  // namespace furrow
