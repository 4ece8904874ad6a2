// Registration of the animation module's types; Animator binds itself in animator.cpp.
#include "engine/anim/anim_types.h"

#include "engine/anim/animator.h"
#include "engine/core/registry.h"

namespace furrow {

void registerAnimTypes(Registry& reg) {
    FURROW_REGISTER(reg, Animator)
}

}  // namespace furrow
