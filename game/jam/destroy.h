#pragma once
// Destroy: the remover at the end of the jam yard's exit route. A vehicle that reaches it is
// destroyed with everything beneath it, so it no longer counts as in play.

#include "engine/core/behaviour.h"
#include "engine/core/contact.h"

namespace furrow {

class Destroy : public Behaviour {
public:
    void onCollisionEnter(const Contact& contact) override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Destroy>& type);
};

}  // namespace furrow
