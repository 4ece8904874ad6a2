#pragma once
// Intertialshow: the ad countdown panel. Each time it is enabled it counts "3", "2", "1" in
// half-second steps on the label of its child 0, asks for an interstitial during the count and
// then hides its own object.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace furrow {

class Intertialshow : public Behaviour {
public:
    // The panel that work() shows (usually the countdown panel itself).
    Handle<SceneObject> loadingpanel;

    // Runs a countdown each time the panel is shown.
    void onEnable() override;
    // Shows loadingpanel and runs a countdown (for a control or an animation event).
    void work();
    // The countdown: 1.5 s in all; the interstitial is requested 1.0 s after the start.
    Routine adwait();

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Intertialshow>& type);
};

}  // namespace furrow
