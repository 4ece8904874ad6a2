#pragma once
// Player: the level scripts on each drivable tractor of the driving scene. The set-up activates
// only the selected tractor, so in play one Player reacts to the level's triggers.

#include "engine/core/behaviour.h"

namespace furrow {

class Player final : public Behaviour {
public:
    bool wantsTicks() const override { return false; }
};

}  // namespace furrow
