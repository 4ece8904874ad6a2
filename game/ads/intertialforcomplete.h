#pragma once
// Intertialforcomplete: a marker behaviour of the level-complete ad placement; it has no logic.

#include "engine/core/behaviour.h"

namespace furrow {

class Intertialforcomplete : public Behaviour {
public:
    bool wantsTicks() const override { return false; }
};

}  // namespace furrow
