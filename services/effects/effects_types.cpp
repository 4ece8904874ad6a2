// Registry entries of the effects; each binds itself in its own .cpp.
#include "services/effects/effects_types.h"

#include "engine/core/registry.h"
#include "services/effects/screen_transition.h"
#include "services/effects/ui_dissolve.h"

namespace furrow {

void registerEffectsTypes(Registry& reg) {
    FURROW_REGISTER(reg, UiDissolve, ScreenTransition)
}

}  // namespace furrow
