#pragma once
// Crosspromo: a cross-promotion rotator. While its object is active it shows one promotion image
// at a time, stepping to the next every `nos` seconds; the position is shared by every Crosspromo
// of the run and survives scene loads, so a new visit goes on after the last image shown.

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace furrow {

class Crosspromo : public Behaviour {
public:
    // The promotion images, in display order (at least one).
    std::vector<Handle<SceneObject>> crosspromo;
    // Seconds each image stays on screen.
    float nos = 3.0f;

    // Index of the image shown last, shared by all Crosspromo rotators for the life of the run.
    static std::int32_t shownIndex() { return nmber; }

    // Starts a rotation cycle each time the rotator is enabled.
    void onEnable() override;
    // The rotation: one image step, a wait of `nos` seconds, then the next step, until the
    // object is deactivated or destroyed.
    Routine crosspromo1();

    bool wantsTicks() const override { return false; }

private:
    static std::int32_t nmber;
};

}  // namespace furrow
