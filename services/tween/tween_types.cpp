// Registry entries of the tween service.
#include "services/tween/tween_types.h"

#include "engine/core/registry.h"
#include "services/tween/path_tween.h"

namespace furrow {

void registerTweenTypes(Registry& reg) {
    FURROW_REGISTER(reg, PathTween)
}

}  // namespace furrow
