#pragma once
// The cross-promotion rotator that Crosspromo and imgdissolve both are: while its object is
// active it shows one promotion image at a time, stepping to the next every `nos` seconds. The
// position is shared by every rotator of one class and survives scene loads, so a new visit goes
// on after the last image shown. A rotator class with dissolve effects plays the next image's
// dissolve as it shows it.

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace furrow {

class Needs;
class UiDissolve;

// Stable codes of the rotators' scene-data problems, reported through the World.
namespace promo_errc {
inline constexpr const char* kNoImages = "promo.no-images";                  // empty image list
inline constexpr const char* kMissingDissolver = "promo.missing-dissolver";  // image lacks one
}  // namespace promo_errc

class PromoRotator : public Behaviour {
public:
    // The promotion images, in display order (at least one).
    std::vector<Handle<SceneObject>> crosspromo;
    // Seconds each image stays on screen.
    float nos = 3.0f;

    // Starts a rotation cycle each time the rotator is enabled.
    void onEnable() override;
    // The rotation: one image step, a wait of `nos` seconds, then the next step, until the object
    // is deactivated or destroyed. An empty image list is reported once and leaves the rotator
    // idle.
    Routine crosspromo1();

    bool wantsTicks() const override { return false; }

    // What every rotator needs from its scene beyond its images: a time per image above 0.
    static void timeNeeds(const PromoRotator& rotator, Needs& n);

protected:
    PromoRotator() = default;

private:
    // The position of this rotator's class, moved on by every rotator of the class.
    virtual std::int32_t& classPosition() = 0;
    // One dissolve effect per image, played as its image shows; nullptr for none.
    virtual const std::vector<Handle<UiDissolve>>* dissolvers() const { return nullptr; }
    // Moves the class position on (wrapping to 0 at the list's end), hides every image, plays
    // the next image's dissolve and shows that image. An image without its dissolve is shown
    // plainly and the gap is reported.
    void showNext();
};

}  // namespace furrow
