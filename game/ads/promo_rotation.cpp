// The rotation shared by the cross-promotion rotators.
#include "game/ads/promo_rotation.h"

#include <string>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/effects/ui_dissolve.h"

namespace furrow {

// Steps through promotion images on a timer. Enabling the object starts crosspromo1(), which calls
// showNext() and then waits; showNext() moves the position owned by the concrete class and swaps
// the visible image.
void PromoRotator::timeNeeds(const PromoRotator& r, Needs& n) {
    // Written as a negated comparison so that a NaN is reported as well as zero and negative
    // times.
    if (!(r.nos > 0.0f))
        n.problem("scene.need-value", "nos", "seconds above 0", std::to_string(r.nos));
}

void PromoRotator::onEnable() {
    startRoutine(crosspromo1());
}

Routine PromoRotator::crosspromo1() {
    while (!crosspromo.empty()) {
        showNext();
        co_await waitSeconds(nos);
    }
    world().reportError(
        promo_errc::kNoImages,
        describe() + ": the image list crosspromo is empty, so there is nothing to rotate");
}

namespace {

void playDissolve(const Behaviour& owner, const std::vector<Handle<UiDissolve>>& dissolvers,
                  std::int32_t index) {
    // The cast relies on showNext() having wrapped the index to 0 or above.
    auto at = static_cast<std::size_t>(index);
    if (at < dissolvers.size()) {
        if (UiDissolve* d = dissolvers[at].get()) {
            d->Play();
            return;
        }
    }
    owner.world().reportError(promo_errc::kMissingDissolver,
                              owner.describe() + ": image " + std::to_string(index) +
                                  " has no dissolve effect in getDissolver (it holds " +
                                  std::to_string(dissolvers.size()) +
                                  "); the image is shown without one");
}

}  // namespace

void PromoRotator::showNext() {
    std::int32_t& counter = classPosition();
    const auto count = static_cast<std::int64_t>(crosspromo.size());
    // Widened to 64 bits so that adding 1 cannot overflow the 32-bit counter.
    std::int64_t next = static_cast<std::int64_t>(counter) + 1;
    // With three images, 1 goes to 2 and 2 goes back to 0. The test is >= because the position is
    // shared: a rotator with a longer list may have left it past this list's end.
    if (next >= count || next < 0) next = 0;
    counter = static_cast<std::int32_t>(next);
    for (const Handle<SceneObject>& image : crosspromo)
        if (SceneObject* o = image.get()) o->setActive(false);
    if (const std::vector<Handle<UiDissolve>>* effects = dissolvers())
        playDissolve(*this, *effects, counter);
    // An image whose handle is empty leaves nothing shown for its turn, as the others are already
    // hidden.
    if (SceneObject* shown = crosspromo[static_cast<std::size_t>(counter)].get())
        shown->setActive(true);
}

}  // namespace furrow
