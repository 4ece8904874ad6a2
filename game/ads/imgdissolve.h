#pragma once
// imgdissolve: a cross-promotion rotator that dissolves each image in as it shows it. Its shared
// position is its own, separate from Crosspromo's, and survives scene loads the same way.

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace furrow {

class UiDissolve;

class imgdissolve : public Behaviour {
public:
    // The promotion images, in display order (at least one).
    std::vector<Handle<SceneObject>> crosspromo;
    // Seconds each image stays on screen.
    float nos = 3.0f;
    // One dissolve effect per image, in the same order as crosspromo.
    std::vector<Handle<UiDissolve>> getDissolver;

    // Index of the image shown last, shared by all imgdissolve rotators for the life of the run.
    static std::int32_t shownIndex() { return nmber; }

    // Starts a rotation cycle each time the rotator is enabled.
    void onEnable() override;
    // The rotation: one image step (dissolving the image in), a wait of `nos` seconds, then the
    // next step, until the object is deactivated or destroyed.
    Routine crosspromo1();

    bool wantsTicks() const override { return false; }

private:
    static std::int32_t nmber;
};

}  // namespace furrow
