#pragma once
// Border: the edge of the jam yard. A vehicle that runs into it stops taking swipes and is handed
// to the path follower on it, which drives it along the exit route.

#include "engine/core/behaviour.h"
#include "engine/core/contact.h"

namespace furrow {

class Border : public Behaviour {
public:
    void onCollisionEnter(const Contact& contact) override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Border>& type);
};

}  // namespace furrow
